#pragma once
// The least of the database conversion service that the file conversion helper needs: running
// conversions and finished results, and a conversion between the three storage forms.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <stop_token>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "chess/Uuid.h"
#include "database/ChessDatabase.h"

namespace velmora {

struct ActiveConversion {
    Uuid id;
    QString sourcePath;
    QString targetPath;
    DatabaseFormat sourceFormat = DatabaseFormat::standardPGN;
    DatabaseFormat targetFormat = DatabaseFormat::standardPGN;
    double progress = 0;
    QString status;
    QDateTime startTime;
};

struct ConversionResult {
    Uuid id;
    QString sourcePath;
    QString targetPath;
    DatabaseFormat targetFormat = DatabaseFormat::standardPGN;
    bool success = false;
    QString message;
};

class DatabaseConversionService : public QObject {
    Q_OBJECT
public:
    static DatabaseConversionService& shared();
    explicit DatabaseConversionService(QObject* parent = nullptr);

    // Converts one file; never throws: refusals and failures land in finishedConversions().
    void convertDatabase(const QString& sourcePath, DatabaseFormat targetFormat, bool overwrite);
    // Asks a running conversion to stop; it ends as a failed, cancelled conversion.
    void cancelConversion(const Uuid& id);

    static DatabaseFormat detectFormat(const QString& path);
    // Same folder and base name; ".vmrdb" for the binary form, ".pgn" otherwise.
    static QString targetPath(const QString& sourcePath, DatabaseFormat targetFormat);

    const std::vector<ActiveConversion>& activeConversions() const { return active_; }
    // Newest first.
    const std::deque<ConversionResult>& finishedConversions() const { return finished_; }

    // The conversion itself, run off the GUI thread; throws on failure, CancellationError once
    // `stop` is requested.
    using Converter = std::function<void(const QString& source, DatabaseFormat sourceFormat, const QString& target,
                                         DatabaseFormat targetFormat, std::stop_token stop)>;
    void setConverter(Converter converter) { converter_ = std::move(converter); }
    static void convertFiles(const QString& source, DatabaseFormat sourceFormat, const QString& target,
                             DatabaseFormat targetFormat, std::stop_token stop = {});

signals:
    void conversionsChanged();

private:
    QCoro::Task<void> run(ActiveConversion conversion);

    std::vector<ActiveConversion> active_;
    std::map<Uuid, std::stop_source> stops_;
    std::deque<ConversionResult> finished_;
    Converter converter_;
};

// Starts conversions from anywhere, for example from menu items.
namespace FileConversionUtility {
void convertFile(const QString& path, DatabaseFormat format);
// A menu item's represented object: a map with "sourceURL" (a path or file URL) and "targetFormat"
// (a DatabaseFormat). Anything else is ignored.
void performConversion(const QVariant& representedObject);
}  // namespace FileConversionUtility

}  // namespace velmora

Q_DECLARE_METATYPE(velmora::DatabaseFormat)
