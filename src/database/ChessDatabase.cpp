#include "database/ChessDatabase.h"

#include <QDir>
#include <QFileInfo>

#include "database/DatabaseService.h"

namespace velmora {

ChessDatabase::ChessDatabase(QString name, QString filePath) : name(std::move(name)), filePath(std::move(filePath))
{
    refreshCanonicalPath();
}

QString ChessDatabase::canonicalPath() const
{
    if (!resolvedFor_.isNull() && resolvedFor_ == filePath) return resolved_;
    if (filePath.isEmpty()) return QString();
    return QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
}

void ChessDatabase::refreshCanonicalPath()
{
    resolvedFor_ = filePath.isNull() ? QString(QLatin1String("")) : filePath;
    resolved_ = filePath.isEmpty() ? QString() : DatabaseService::standardizedResolvedPath(filePath);
}

bool isBinaryDatabasePath(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("vmrdb");
}

}  // namespace velmora
