// Recent files, favourites, categories and their expansion, the last game per database, the
// start-up policy and the My Games database.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>

#include "appstate/AppStateInternal.h"
#include "database/DatabaseService.h"
#include "platform/AtomicFile.h"
#include "platform/PathResolver.h"
#include "platform/VelmoraDirectory.h"

namespace velmora {
namespace {

constexpr int kRecentLimit = 10;

QList<QUrl> urlsFromStrings(const QStringList& strings) {
    QList<QUrl> urls;
    for (const QString& s : strings) {
        const QUrl url(s, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile()) urls.push_back(url);
    }
    return urls;
}

QSet<Uuid> uuidSet(const QStringList& strings) {
    QSet<Uuid> ids;
    for (const QString& s : strings)
        if (auto id = Uuid::fromString(s.toStdString())) ids.insert(*id);
    return ids;
}

}  // namespace

QString AppState::normalizePathForStorage(const QString& path) { return PathResolver::normalizePathForStorage(path); }

QList<QUrl> AppState::normalizedRecentURLs(const QList<QUrl>& urls) {
    QList<QUrl> out;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        const QString path = normalizePathForStorage(url.toLocalFile());
        if (seen.contains(path)) continue;
        seen.insert(path);
        out.push_back(QUrl::fromLocalFile(path));
        if (out.size() == kRecentLimit) break;
    }
    return out;
}

void AppState::writeURLList(const QString& key, const QList<QUrl>& urls) {
    QStringList strings;
    for (const QUrl& url : urls) strings.push_back(url.toString(QUrl::FullyEncoded));
    store_->setStringArray(key, strings);
}

void AppState::loadRecentFiles() {
    if (auto strings = store_->optStringArray(QStringLiteral("db_recent")))
        publish(recentDatabases_, normalizedRecentURLs(urlsFromStrings(*strings)), QStringLiteral("recentDatabases"));
    if (auto strings = store_->optStringArray(QStringLiteral("opening_book_recent")))
        publish(recentOpeningBooks_, normalizedRecentURLs(urlsFromStrings(*strings)), QStringLiteral("recentOpeningBooks"));
    if (auto strings = store_->optStringArray(QStringLiteral("video_recent")))
        publish(recentVideos_, urlsFromStrings(*strings), QStringLiteral("recentVideos"));
    if (auto strings = store_->optStringArray(QStringLiteral("pdf_recent")))
        publish(recentPDFs_, urlsFromStrings(*strings), QStringLiteral("recentPDFs"));
}

void AppState::rememberDatabase(const ChessDatabase& database) {
    const QString path = normalizePathForStorage(database.filePath);
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[AppState] Remembering database with normalized path: ") + path);
    QList<QUrl> list = recentDatabases_;
    list.removeIf([&](const QUrl& u) { return normalizePathForStorage(u.toLocalFile()) == path; });
    list.prepend(QUrl::fromLocalFile(path));
    list = normalizedRecentURLs(list);
    writeURLList(QStringLiteral("db_recent"), list);
    publish(recentDatabases_, std::move(list), QStringLiteral("recentDatabases"));
}

void AppState::rememberOpeningBook(const QString& filePath) {
    const QString path = normalizePathForStorage(filePath);
    QList<QUrl> list = recentOpeningBooks_;
    list.removeIf([&](const QUrl& u) { return normalizePathForStorage(u.toLocalFile()) == path; });
    list.prepend(QUrl::fromLocalFile(path));
    list = normalizedRecentURLs(list);
    writeURLList(QStringLiteral("opening_book_recent"), list);
    publish(recentOpeningBooks_, std::move(list), QStringLiteral("recentOpeningBooks"));
}

void AppState::rememberMedia(QList<QUrl>& field, const QString& key, const QString& property, const QString& filePath) {
    const QString path = normalizePathForStorage(filePath);
    QList<QUrl> list = field;
    list.removeIf([&](const QUrl& u) { return u.toLocalFile() == path; });
    list.prepend(QUrl::fromLocalFile(path));
    while (list.size() > kRecentLimit) list.removeLast();
    writeURLList(key, list);
    publish(field, std::move(list), property);
}

void AppState::rememberVideo(const QString& path) {
    rememberMedia(recentVideos_, QStringLiteral("video_recent"), QStringLiteral("recentVideos"), path);
}

void AppState::rememberPDF(const QString& path) {
    rememberMedia(recentPDFs_, QStringLiteral("pdf_recent"), QStringLiteral("recentPDFs"), path);
}

void AppState::removeRecentDatabase(const QString& filePath) {
    const QString path = normalizePathForStorage(filePath);
    QList<QUrl> list = recentDatabases_;
    list.removeIf([&](const QUrl& u) { return normalizePathForStorage(u.toLocalFile()) == path; });
    writeURLList(QStringLiteral("db_recent"), list);
    publish(recentDatabases_, std::move(list), QStringLiteral("recentDatabases"));
}

// ---- favourites and last games ------------------------------------------------------------------

void AppState::loadFavoritesAndLastGames() {
    if (auto favourites = store_->optStringArray(QStringLiteral("db_favorites")))
        publish(favoriteDatabases_, QSet<QString>(favourites->begin(), favourites->end()), QStringLiteral("favoriteDatabases"));
    if (auto map = store_->optDictionary(QStringLiteral("db_lastGame"))) {
        QMap<QString, qint64> fingerprints;
        bool allIntegers = true;
        for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
            if (it.value().typeId() != QMetaType::LongLong) {
                allIntegers = false;
                break;
            }
            fingerprints.insert(it.key(), it.value().toLongLong());
        }
        if (allIntegers) publish(lastGameFingerprintByDB_, std::move(fingerprints), QStringLiteral("lastGameFingerprintByDB"));
    }
}

void AppState::setFavoriteDatabases(QSet<QString> identifiers) {
    QStringList list(identifiers.begin(), identifiers.end());
    list.sort();
    store_->setStringArray(QStringLiteral("db_favorites"), list);
    publish(favoriteDatabases_, std::move(identifiers), QStringLiteral("favoriteDatabases"));
}

void AppState::setLastOpenedGame(const ChessDatabase& database, qint64 fingerprint) {
    QMap<QString, qint64> map = lastGameFingerprintByDB_;
    map.insert(QUrl::fromLocalFile(database.filePath).toString(QUrl::FullyEncoded), fingerprint);
    QVariantMap stored;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) stored.insert(it.key(), it.value());
    store_->setDictionary(QStringLiteral("db_lastGame"), stored);
    publish(lastGameFingerprintByDB_, std::move(map), QStringLiteral("lastGameFingerprintByDB"));
}

void AppState::setStartupDatabasePolicy(StartupDatabasePolicy policy) {
    store_->setString(QStringLiteral("db_startup_policy"), rawValue(policy));
    publish(startupDatabasePolicy_, policy, QStringLiteral("startupDatabasePolicy"));
}

void AppState::requestPlayersPaneSelection(const QString& name) {
    const QString trimmed = name.trimmed();
    publish(pendingPlayersPaneSelectionName_, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
            QStringLiteral("pendingPlayersPaneSelectionName"));
}

void AppState::clearPendingPlayersPaneSelection() {
    publish(pendingPlayersPaneSelectionName_, std::optional<QString>(), QStringLiteral("pendingPlayersPaneSelectionName"));
}

// ---- categories ------------------------------------------------------------------------------------

void AppState::setDatabaseCategories(std::vector<DatabaseCategory> categories) {
    writeJSON(QString::fromLatin1(databaseCategoriesStorageKey), encodeList(categories));
    publish(databaseCategories_, std::move(categories), QStringLiteral("databaseCategories"));
}

void AppState::setVideoCategories(std::vector<VideoCategory> categories) {
    writeJSON(QString::fromLatin1(videoCategoriesStorageKey), encodeList(categories));
    publish(videoCategories_, std::move(categories), QStringLiteral("videoCategories"));
}

// ---- expansion state ---------------------------------------------------------------------------------

void AppState::loadCategoryExpansion() {
    loadAssigned(Setting::isRecentsCategoryExpanded);
    if (auto ids = store_->optStringArray(QString::fromLatin1(databaseCategoriesExpansionKey)))
        setExpandedDatabaseCategoryIDs(uuidSet(*ids));
    loadAssigned(Setting::isVideoRecentsCategoryExpanded);
    if (auto ids = store_->optStringArray(QString::fromLatin1(videoCategoriesExpansionKey)))
        setExpandedVideoCategoryIDs(uuidSet(*ids));
}

namespace {
QStringList uuidStrings(const QSet<Uuid>& ids) {
    QStringList out;
    for (const Uuid& id : ids) out.push_back(QString::fromStdString(id.uuidString()));
    out.sort();
    return out;
}
}  // namespace

void AppState::setExpandedDatabaseCategoryIDs(QSet<Uuid> ids) {
    const QString key = QString::fromLatin1(databaseCategoriesExpansionKey);
    if (ids.isEmpty()) store_->remove(key);
    else store_->setStringArray(key, uuidStrings(ids));
    publish(expandedDatabaseCategoryIDs_, std::move(ids), QStringLiteral("expandedDatabaseCategoryIDs"));
}

void AppState::setExpandedVideoCategoryIDs(QSet<Uuid> ids) {
    const QString key = QString::fromLatin1(videoCategoriesExpansionKey);
    if (ids.isEmpty()) store_->remove(key);
    else store_->setStringArray(key, uuidStrings(ids));
    publish(expandedVideoCategoryIDs_, std::move(ids), QStringLiteral("expandedVideoCategoryIDs"));
}

}  // namespace velmora
