#include "lifecycle/RecentDatabaseOpener.h"

#include "appstate/AppState.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "platform/Log.h"
#include "platform/PathResolver.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

namespace velmora::RecentDatabaseOpener {

namespace {
bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

void route(AppState& app, const ChessDatabase& record, const std::optional<QString>& paneId) {
    if (paneId) {
        app.setSelectedDatabase(record, *paneId);
        app.setActiveDatabasePane(*paneId);
    } else {
        app.setWorkingDatabase(record);
    }
}
} // namespace

std::optional<QString> resolvedPath(const QString& storedPath) {
    const QString normalized = PathResolver::normalizePathForStorage(storedPath);
    if (const auto resolved = PathResolver::resolveFilePath(normalized, true); resolved && isFile(*resolved)) return resolved;
    if (isFile(normalized)) return normalized;
    return std::nullopt;
}

ChessDatabase placeholderRecord(const QString& resolvedPath) {
    ChessDatabase record(QFileInfo(resolvedPath).completeBaseName(), resolvedPath);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    record.createdDate = now;
    record.modifiedDate = now;
    record.gameCount = 0;
    record.playerCount = 0;
    record.tournamentCount = 0;
    record.fileSize = QStringLiteral("0 KB");
    record.notLoaded = true;
    return record;
}

QCoro::Task<Outcome> open(QString storedPath, AppState& appState, std::optional<QString> paneId, Reporter reportError) {
    QPointer<AppState> app(&appState);
    const std::optional<QString> resolved = resolvedPath(storedPath);
    if (!resolved) {
        appState.removeRecentDatabase(storedPath);
        if (reportError) reportError(QString::fromLatin1(missingMessage));
        co_return Outcome::removed;
    }
    std::optional<ChessDatabase> opened;
    QString failure;
    try {
        auto opening = DatabaseService::shared().openDatabase(*resolved);
        opened = co_await std::move(opening);
    } catch (const std::exception& e) {
        failure = errorDescription(e);
    }
    if (!app) co_return Outcome::abandoned;
    if (opened) {
        route(*app, *opened, paneId);
        co_return Outcome::opened;
    }
    VLOG_ERROR(Log::Category::Service,
               QStringLiteral("[RecentDatabaseOpener] Failed to open database at ") + *resolved + QStringLiteral(": ") + failure);
    route(*app, placeholderRecord(*resolved), paneId);
    if (reportError) reportError(QString::fromLatin1(loadFailedMessage));
    co_return Outcome::placeholder;
}

} // namespace velmora::RecentDatabaseOpener
