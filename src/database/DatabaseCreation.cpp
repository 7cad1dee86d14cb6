#include "database/DatabaseCreation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "platform/AtomicFile.h"
#include "platform/FileDialogDirectoryManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/VelmoraFolderRole.h"

namespace velmora {

namespace {

void logService(const QString& text) { VLOG_DEBUG(Log::Category::Service, text); }

std::mutex gSeamsMutex;
NewDatabaseCoordinator::Seams gSeams;

NewDatabaseCoordinator::Seams seams()
{
    std::lock_guard g(gSeamsMutex);
    return gSeams;
}

void presentErrorAlert(const QString& title, const QString& message)
{
    if (const auto s = seams(); s.alert) s.alert(title, message);
    VLOG_ERROR(Log::Category::Service, QStringLiteral("[NewDatabaseCoordinator] ") + title + QStringLiteral(": ") + message);
}

}  // namespace

QString caseName(DatabaseFormatChoice format)
{
    switch (format) {
    case DatabaseFormatChoice::pgnStandard: return QStringLiteral("pgnStandard");
    case DatabaseFormatChoice::pgnIndexed: return QStringLiteral("pgnIndexed");
    case DatabaseFormatChoice::vmrdb: return QStringLiteral("vmrdb");
    }
    return {};
}

void DatabaseCreation::createEmptyDatabase(const QString& path, DatabaseFormatChoice format)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        throw DatabaseError::ioError(QStringLiteral("Unable to create folder ") + folder);
    if (format == DatabaseFormatChoice::vmrdb) {
        BinaryDatabaseWriter().writeDatabase({}, path.toStdString());
        logService(QStringLiteral("[DatabaseService+Creation] Created empty binary database at: ") + path);
        return;
    }
    QString error;
    if (!writeFileAtomically(path, QByteArray(), &error))
        throw DatabaseCreationError(1, QStringLiteral("Unable to create PGN file at ") + path);
    logService(QStringLiteral("[DatabaseService+Creation] Created empty PGN file at: ") + path);
}

QString DatabaseCreation::indexPlaceholderPath(const QString& pgnPath) { return pgnPath + QStringLiteral(".vmri"); }

void DatabaseCreation::ensureIndexForPGN(const QString& pgnPath)
{
    const QString index = indexPlaceholderPath(pgnPath);
    if (QFileInfo::exists(index)) return;
    QFile file(index);
    // NewOnly: a file that appears meanwhile is never truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DatabaseCreationError(2, QStringLiteral("Unable to create PGN index file at ") + index);
    file.close();
    logService(QStringLiteral("[DatabaseService+Creation] Created empty index file at: ") + index);
}

std::optional<QString> DatabaseCreation::safeDatabaseFileName(const QString& name)
{
    if (name.isEmpty() || name.trimmed().isEmpty()) return std::nullopt;
    if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar(0)) return std::nullopt;
    if (name.toUtf8().size() > 200) return std::nullopt;
    return name;
}

ChessDatabase DatabaseCreation::makeNamedDatabaseRecord(const QString& name)
{
    const auto safe = safeDatabaseFileName(name);
    if (!safe) throw DatabaseError(DatabaseError::Kind::invalidPath, QStringLiteral("Not a usable database name: ") + name);
    QString error;
    const auto folder = FolderRoles::effectiveVelmoraFolderURL(VelmoraFolderRole::databases, &error);
    if (!folder) throw DatabaseError(DatabaseError::Kind::invalidPath, error);
    ChessDatabase db;
    db.name = name;
    db.filePath = QDir(*folder).filePath(*safe + QStringLiteral(".pgn"));
    db.createdDate = db.modifiedDate = QDateTime::currentDateTimeUtc();
    return db;
}

void NewDatabaseCoordinator::setSeams(Seams s)
{
    std::lock_guard g(gSeamsMutex);
    gSeams = std::move(s);
}

QCoro::Task<std::optional<ChessDatabase>> NewDatabaseCoordinator::presentAndCreate()
{
    PanelRequest request;
    request.startFolder = FileDialogDirectoryManager::shared().preferredDirectory(FileDialogPurpose::database);
    const auto s = seams();
    std::optional<PanelAnswer> answer;
    if (s.panel) answer = s.panel(request);
    co_return co_await handlePanelResponse(std::move(answer));
}

QCoro::Task<std::optional<ChessDatabase>> NewDatabaseCoordinator::handlePanelResponse(std::optional<PanelAnswer> answer)
{
    if (!answer || answer->path.isEmpty()) {
        logService(QStringLiteral("[NewDatabaseCoordinator] User cancelled database creation"));
        co_return std::nullopt;
    }
    const QString path = answer->path;
    FileDialogDirectoryManager::shared().recordSelection(path, FileDialogPurpose::database, false);
    logService(QStringLiteral("[NewDatabaseCoordinator] Creating new database at: ") + path);
    const DatabaseFormatChoice format = isBinaryDatabasePath(path) ? DatabaseFormatChoice::vmrdb
                                        : answer->indexChecked     ? DatabaseFormatChoice::pgnIndexed
                                                                   : DatabaseFormatChoice::pgnStandard;
    logService(QStringLiteral("[NewDatabaseCoordinator] Format: ") + caseName(format) + QStringLiteral(", wants index: ") +
               (answer->indexChecked ? QStringLiteral("true") : QStringLiteral("false")));
    try {
        DatabaseCreation::createEmptyDatabase(path, format);
        if (format == DatabaseFormatChoice::pgnIndexed) DatabaseCreation::ensureIndexForPGN(path);
    } catch (const std::exception& e) {
        presentErrorAlert(QStringLiteral("Could not create database"),
                          QStringLiteral("Failed to create the database file:\n\n") + errorDescription(e));
        co_return std::nullopt;
    }
    std::optional<ChessDatabase> opened;
    QString failure;
    try {
        opened = co_await DatabaseService::shared().openDatabase(path);
    } catch (const std::exception& e) {
        failure = errorDescription(e);
    }
    if (!opened) {
        presentErrorAlert(QStringLiteral("Could not open database"),
                          QStringLiteral("The database file was created but could not be opened:\n\n") + failure);
        co_return std::nullopt;
    }
    const auto s = seams();
    if (s.setWorkingDatabase) s.setWorkingDatabase(*opened);
    if (s.rememberDatabase) s.rememberDatabase(*opened);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::newDatabaseCreated),
                                             QVariant::fromValue(*opened));
    logService(QStringLiteral("[NewDatabaseCoordinator] Successfully created and opened database: ") + opened->name);
    co_return opened;
}

}  // namespace velmora
