#include "database/DatabaseConversionService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include "database/BackgroundJob.h"
#include "database/DatabaseError.h"
#include "database/DatabaseIndexer.h"
#include "database/DatabaseService.h"
#include "database/PGNRecordReader.h"
#include "database/VerbatimGames.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "pgn/PGNExporter.h"
#include "platform/AtomicFile.h"

namespace velmora {

DatabaseConversionService& DatabaseConversionService::shared()
{
    static DatabaseConversionService* instance = new DatabaseConversionService();
    return *instance;
}

DatabaseConversionService::DatabaseConversionService(QObject* parent) : QObject(parent), converter_(&convertFiles) {}

DatabaseFormat DatabaseConversionService::detectFormat(const QString& path)
{
    if (isBinaryDatabasePath(path)) return DatabaseFormat::compactBinary;
    if (QFileInfo::exists(DatabaseIndexer::indexFileURL(path))) return DatabaseFormat::indexedPGN;
    return DatabaseFormat::standardPGN;
}

QString DatabaseConversionService::targetPath(const QString& sourcePath, DatabaseFormat targetFormat)
{
    const QFileInfo info(sourcePath);
    const QString extension = targetFormat == DatabaseFormat::compactBinary ? QStringLiteral(".vmrdb") : QStringLiteral(".pgn");
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + extension;
}

void DatabaseConversionService::convertDatabase(const QString& sourcePath, DatabaseFormat targetFormat, bool overwrite)
{
    ActiveConversion c;
    c.id = Uuid::random();
    c.sourcePath = sourcePath;
    c.sourceFormat = detectFormat(sourcePath);
    c.targetFormat = targetFormat;
    c.targetPath = targetPath(sourcePath, targetFormat);
    c.status = QStringLiteral("Starting conversion...");
    c.startTime = QDateTime::currentDateTimeUtc();
    auto refuse = [&](const QString& message) {
        finished_.push_front({c.id, c.sourcePath, c.targetPath, targetFormat, false, message});
        emit conversionsChanged();
    };
    if (QFileInfo(c.targetPath).absoluteFilePath() == QFileInfo(sourcePath).absoluteFilePath())
        return refuse(QStringLiteral("Source and target are the same file"));
    if (QFileInfo::exists(c.targetPath) && !overwrite) return refuse(QStringLiteral("Target file already exists"));
    active_.push_back(c);
    emit conversionsChanged();
    run(c);
}

void DatabaseConversionService::cancelConversion(const Uuid& id)
{
    if (auto it = stops_.find(id); it != stops_.end()) it->second.request_stop();
}

QCoro::Task<void> DatabaseConversionService::run(ActiveConversion c)
{
    ConversionResult result{c.id, c.sourcePath, c.targetPath, c.targetFormat, false, {}};
    const std::stop_token stop = stops_[c.id].get_token();
    try {
        auto job = [converter = converter_, c, stop] {
            converter(c.sourcePath, c.sourceFormat, c.targetPath, c.targetFormat, stop);
        };
        auto task = runInBackground(std::move(job));
        co_await std::move(task);
        result.success = true;
        result.message = QStringLiteral("Conversion completed");
    } catch (const std::exception& e) {
        result.message = errorDescription(e);
    }
    stops_.erase(c.id);
    std::erase_if(active_, [&](const ActiveConversion& a) { return a.id == c.id; });
    finished_.push_front(result);
    emit conversionsChanged();
}

void DatabaseConversionService::convertFiles(const QString& source, DatabaseFormat sourceFormat, const QString& target,
                                             DatabaseFormat targetFormat, std::stop_token stop)
{
    std::vector<ChessGame> games;
    // Games whose moves the PGN reader dropped (too long) are copied from the source as they stand.
    std::unordered_map<Uuid, VerbatimGame> verbatim;
    if (sourceFormat == DatabaseFormat::compactBinary) {
        games = DatabaseService::loadGamesFromBinary(source, stop);
    } else {
        const FileStamp stamp = FileStamp::of(source);
        PGNRecordOptions options;
        options.headerDefaults = true;
        PGNRecords read = readPGNRecords(std::make_shared<FileByteSource>(source.toStdString()), options, nullptr, stop);
        for (const auto& d : read.dropped)
            verbatim.emplace(read.games[d.game].id, VerbatimGame::of(read.games[d.game], source, d, stamp));
        games = std::move(read.games);
    }
    const QString targetName = QFileInfo(target).fileName();
    if (targetFormat == DatabaseFormat::compactBinary) {
        for (const auto& g : games)
            if (const auto it = verbatim.find(g.id); it != verbatim.end())
                throw DatabaseError(DatabaseError::Kind::operationFailed,
                                    VerbatimGame::cannotSaveMessage(g, targetName, it->second.reason, false));
        BinaryDatabaseWriter().writeDatabase(games, target.toStdString(), stop);
        return;
    }
    if (stop.stop_requested()) throw CancellationError();
    QString error;
    const std::string text = exportGamesKeepingMoves(games, verbatim, targetName);
    if (!writeFileAtomically(target, QByteArray::fromStdString(text), &error)) throw DatabaseError::ioError(error);
    if (targetFormat == DatabaseFormat::indexedPGN) DatabaseIndexer().buildIndex(target);
}

void FileConversionUtility::convertFile(const QString& path, DatabaseFormat format)
{
    auto* service = &DatabaseConversionService::shared();
    QMetaObject::invokeMethod(
        service, [service, path, format] { service->convertDatabase(path, format, false); }, Qt::QueuedConnection);
}

void FileConversionUtility::performConversion(const QVariant& representedObject)
{
    if (representedObject.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap map = representedObject.toMap();
    const QVariant source = map.value(QStringLiteral("sourceURL"));
    const QVariant format = map.value(QStringLiteral("targetFormat"));
    if (!format.canConvert<DatabaseFormat>() || format.typeId() != qMetaTypeId<DatabaseFormat>()) return;
    QString path;
    if (source.typeId() == QMetaType::QUrl && source.toUrl().isLocalFile()) path = source.toUrl().toLocalFile();
    else if (source.typeId() == QMetaType::QString) path = source.toString();
    if (path.isEmpty()) return;
    convertFile(path, format.value<DatabaseFormat>());
}

}  // namespace velmora
