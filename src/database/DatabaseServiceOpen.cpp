// Opening databases: path check, lookup by path or name, registration with the file's metadata.
#include "database/DatabaseService.h"
#include "database/DatabaseServiceDetail.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>

#include "database/BackgroundJob.h"
#include "database/DatabaseBackupService.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/WriteTemporary.h"
#include "platform/Log.h"

namespace velmora {

namespace {

void logService(const QString& text) { VLOG_DEBUG(Log::Category::Service, text); }

QString formattedFileSize(qint64 bytes)
{
    if (bytes <= 0) return QStringLiteral("Zero KB");
    return QLocale::c().formattedDataSize(bytes, bytes < 1000 * 1000 ? 0 : 1, QLocale::DataSizeSIFormat);
}

// Counts the lines that begin with "[Event " in text already decoded.
int64_t countEventLines(const QString& text, FileLoadActivity* activity, const std::stop_token& stop)
{
    int64_t count = 0;
    int64_t counter = 0;
    qsizetype pos = 0;
    const QString needle = QStringLiteral("[Event ");
    while (pos <= text.size()) {
        if (counter % 1024 == 0) {
            if (stop.stop_requested()) break;
            markProgress(activity);
        }
        ++counter;
        qsizetype end = pos;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
        if (QStringView(text).mid(pos, end - pos).startsWith(needle)) ++count;
        if (end >= text.size()) break;
        pos = end + ((text[end] == QLatin1Char('\r') && end + 1 < text.size() && text[end + 1] == QLatin1Char('\n')) ? 2 : 1);
    }
    return count;
}

}  // namespace

void DatabaseService::validateDatabasePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && info.isDir()) {
        throw DatabaseError(DatabaseError::Kind::invalidPath,
                            QStringLiteral("Cannot use folder '") + info.fileName() +
                                QStringLiteral("' as a database file. Select a .pgn or .") + QStringLiteral("vmrdb") +
                                QStringLiteral(" file inside that folder."));
    }
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("pgn") || ext == QLatin1String("vmrdb")) return;
    throw DatabaseError(DatabaseError::Kind::invalidPath,
                        QStringLiteral("Database path must end in .pgn or .vmrdb: ") + path);
}

int64_t DatabaseService::expectedGameCount(const QString& path, FileLoadActivity* activity, const std::stop_token& stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DatabaseError(DatabaseError::Kind::parseError,
                            QStringLiteral("Unable to read file data for expected game count: ") +
                                QFileInfo(path).fileName());
    }
    int64_t count = 0;
    const QByteArray head = file.peek(2);
    const bool utf16 = head.size() == 2 && ((uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE) ||
                                            (uchar(head[0]) == 0xFE && uchar(head[1]) == 0xFF));
    if (utf16) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        const QString text = decoder.decode(file.readAll());
        count = countEventLines(text, activity, stop);
    } else {
        // Byte-wise: "[Event " is ASCII, so UTF-8 and single-byte encodings count alike, and the
        // file is streamed instead of held whole.
        static const QByteArray needle("[Event ");
        QByteArray carry;
        bool atLineStart = true;
        int64_t lines = 0;
        while (!file.atEnd()) {
            if (stop.stop_requested()) break;
            const QByteArray chunk = file.read(1 << 20);
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
                throw DatabaseError(DatabaseError::Kind::parseError,
                                    QStringLiteral("Unable to read file data for expected game count: ") +
                                        QFileInfo(path).fileName());
            }
            QByteArray data = carry + chunk;
            carry.clear();
            qsizetype i = 0;
            while (i < data.size()) {
                if (atLineStart) {
                    if (lines++ % 1024 == 0) {
                        if (stop.stop_requested()) break;
                        markProgress(activity);
                    }
                    if (data.size() - i < needle.size() && !file.atEnd()) {
                        carry = data.mid(i);
                        break;
                    }
                    if (QByteArrayView(data.constData() + i, data.size() - i).startsWith(needle)) ++count;
                    atLineStart = false;
                }
                const char* base = data.constData();
                const char* hit = std::find_if(base + i, base + data.size(), [](char c) { return c == '\n' || c == '\r'; });
                qsizetype brk = hit == base + data.size() ? -1 : qsizetype(hit - base);
                if (brk < 0) {
                    i = data.size();
                    break;
                }
                if (data[brk] == '\r' && brk + 1 < data.size() && data[brk + 1] == '\n') ++brk;
                i = brk + 1;
                atLineStart = true;
            }
        }
    }
    throwIfCancelled(stop);
    return count > 1 ? count : 1;
}

ChessDatabase DatabaseService::readDatabaseMetadata(const QString& path, FileLoadActivity* activity,
                                                    const std::stop_token& stop)
{
    const QFileInfo info(path);
    const bool exists = info.exists();
    logService(QStringLiteral("[DatabaseService] Loading database from disk: ") + path);
    logService(QStringLiteral("[DatabaseService] File exists: ") + (exists ? QStringLiteral("true") : QStringLiteral("false")));
    ChessDatabase record;
    record.name = info.completeBaseName();
    record.filePath = path;
    record.createdDate = QDateTime::currentDateTimeUtc();
    record.modifiedDate = record.createdDate;
    if (!exists) {
        logService(QStringLiteral("[DatabaseService] File does not exist, creating empty database"));
        return record;
    }
    auto readAttributes = [&] {
        const QFileInfo fresh(path);
        if (!fresh.exists()) return;
        record.fileSize = formattedFileSize(fresh.size());
        const QDateTime modified = fresh.lastModified();
        if (modified.isValid()) record.modifiedDate = modified.toUTC();
    };
    if (isBinaryDatabasePath(path)) {
        // A file that is not a binary database (empty, damaged, another format) fails here, with the
        // reader's error, rather than opening as an empty database that fails at the first load.
        try {
            BinaryDatabaseReader reader(path.toStdString());
            record.gameCount = reader.gameCount();
        } catch (const std::exception& e) {
            logService(QStringLiteral("[DatabaseService] Warning: Could not read binary database header/index: ") +
                       QString::fromUtf8(e.what()));
            throw;
        }
        readAttributes();
        logService(QStringLiteral("[DatabaseService] Loaded binary DB metadata: gameCount=") +
                   QString::number(record.gameCount));
        return record;
    }
    readAttributes();
    setPhase(activity, "Counting PGN games");
    try {
        record.gameCount = expectedGameCount(path, activity, stop);
    } catch (const DatabaseError&) {
        record.gameCount = 0;
    }
    throwIfCancelled(stop);
    logService(QStringLiteral("[DatabaseService] Loaded lightweight PGN metadata: gameCount=") +
               QString::number(record.gameCount));
    return record;
}

std::optional<ChessDatabase> DatabaseService::findByResolvedPath(const QString& resolvedPath) const
{
    for (const auto& db : databases_)
        if (standardizedResolvedPath(db.filePath) == resolvedPath) return db;
    return std::nullopt;
}

std::optional<ChessDatabase> DatabaseService::firstDatabaseNamed(const QString& name) const
{
    for (const auto& db : databases_)
        if (db.name == name) return db;
    return std::nullopt;
}

QCoro::Task<ChessDatabase> DatabaseService::openDatabase(QString path, std::shared_ptr<FileLoadActivity> activity,
                                                         std::stop_token stop)
{
    logService(QStringLiteral("[DatabaseService] openDatabase(at:) - INPUT URL: ") + path);
    // Every opening copies the file into the backups folder, without waiting for the copy.
    DatabaseBackupService::shared().createBackupInBackground(path);
    auto job1 = [path] {
            validateDatabasePath(path);
            // A save of this file that was killed left its hidden temporary file behind.
            removeStaleWriteTemporaries(path.toStdString());
            return standardizedResolvedPath(path);
        };
    auto task_job1 = runInBackgroundMoved(std::move(job1), stop);
    const QString resolved = co_await std::move(task_job1);

    if (auto found = findByResolvedPath(resolved)) {
        logService(QStringLiteral("[DatabaseService] Found existing database by path: ") + found->filePath);
        co_return *found;
    }

    const QString name = QFileInfo(path).completeBaseName();
    auto readRecord = [this, path, activity, stop]() -> QCoro::Task<ChessDatabase> {
        setPhase(activity.get(), "Reading database metadata");
        FileLoadActivity* raw = activity.get();
        auto job2 = [path, raw, stop] { return readDatabaseMetadata(path, raw, stop); };
        auto task_job2 = runInBackgroundMoved(std::move(job2), stop);
        co_return co_await std::move(task_job2);
    };
    auto registerNew = [this, &resolved](const ChessDatabase& record) -> ChessDatabase {
        databases_.push_back(record);
        const QString k = key(record);
        gamesByDatabase_.try_emplace(k);
        fingerprintsByDatabase_.try_emplace(k);
        Q_UNUSED(resolved);
        logService(QStringLiteral("[DatabaseService] Registered new database: ") + record.name + QStringLiteral(" at ") +
                   record.filePath);
        return record;
    };

    std::optional<ChessDatabase> named = firstDatabaseNamed(name);
    if (named) {
        logService(QStringLiteral("[DatabaseService] Found existing database by name: ") + name);
        logService(QStringLiteral("[DatabaseService] Existing database file path: ") + named->filePath);
        if (named->filePath == path) co_return *named;
        // Only a file that is gone has moved; another file of the same name is another database.
        const QString oldPath = named->filePath;
        auto job3 = [oldPath] { return QFileInfo::exists(oldPath); };
        auto task_job3 = runInBackgroundMoved(std::move(job3), stop);
        const bool oldStillThere = co_await std::move(task_job3);
        if (oldStillThere) named.reset();
    }

    if (!named) {
        logService(QStringLiteral("[DatabaseService] Creating new database for: ") + name);
        throwIfCancelled(stop);
        auto read = readRecord();
        const ChessDatabase record = co_await std::move(read);
        if (auto found = findByResolvedPath(resolved)) co_return *found;
        co_return registerNew(record);
    }

    const ChessDatabase old = *named;
    logService(QStringLiteral("[DatabaseService] Path mismatch detected! Updating database path..."));
    logService(QStringLiteral("[DatabaseService] Old path: ") + old.filePath);
    logService(QStringLiteral("[DatabaseService] New path: ") + path);
    auto read = readRecord();
    const ChessDatabase record = co_await std::move(read);
    if (auto found = findByResolvedPath(resolved)) co_return *found;

    const QString oldKey = key(old);
    const bool unsaved = hasUnsavedChanges(old);
    std::erase_if(databases_, [&](const ChessDatabase& db) { return db.id == old.id; });
    databases_.push_back(record);
    const QString newKey = key(record);
    if (unsaved) {
        // Unsaved work of the moved file goes with it, whole: the list with what it knows of the
        // file (whether it holds all of it, which record each binary stub stands for, the edits
        // of other windows) and the unsaved mark, now under the new record.
        moveDatabaseStores(oldKey, newKey);
        tracker_->databaseMoved(old, record);
    } else if (oldKey != newKey) {
        gamesByDatabase_.erase(oldKey);
        fingerprintsByDatabase_.erase(oldKey);
        wholeLists_.erase(oldKey);
        binaryChanges_.erase(oldKey);
        bumpGeneration(oldKey);
    }
    gamesByDatabase_.try_emplace(newKey);
    fingerprintsByDatabase_.try_emplace(newKey);
    logService(QStringLiteral("[DatabaseService] Updated database with correct path"));
    co_return record;
}

}  // namespace velmora
