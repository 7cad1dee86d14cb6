#include "database/ChessDatabase.h"

#include <QFileInfo>

namespace velmora {

bool isBinaryDatabasePath(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("vmrdb");
}

}  // namespace velmora
