// The user's categories of databases (with the Favorites category and the favourite set that
// mirrors it) and of videos, the pruning of files that are gone, and the removals from the recent
// lists.
#include <QDir>
#include <QFileInfo>

#include "appstate/AppStateInternal.h"
#include "platform/PathResolver.h"

namespace velmora {
namespace {

QString fileURLString(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

// A stored string as a URL: the URL when it carries a scheme, else a file URL of it as a path.
QUrl urlOf(const QString& stored) {
    const QUrl url(stored, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) return url;
    return QUrl::fromLocalFile(stored);
}

// The path a stored string names (a file URL's path, or the string itself).
QString pathOf(const QString& stored) {
    const QUrl url = urlOf(stored);
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

template <typename Category>
int indexOf(const std::vector<Category>& list, const Uuid& id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return int(i);
    return -1;
}

template <typename Category>
int firstFavorites(const std::vector<Category>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].kind == CategoryKind::favorites) return int(i);
    return -1;
}

// The first favourites category moved to the front (also when it is there already).
template <typename Category>
bool moveFavoritesFirst(std::vector<Category>& list) {
    const int at = firstFavorites(list);
    if (at < 0) return false;
    Category favourites = list[std::size_t(at)];
    list.erase(list.begin() + at);
    list.insert(list.begin(), std::move(favourites));
    return true;
}

// The located file of a stored URL: its standardised path when a file is there, else where the
// path resolver finds it (without logging a miss), else none.
std::optional<QString> locate(const QUrl& url) {
    const QString standardised = QDir::cleanPath(url.toLocalFile());
    if (!standardised.isEmpty() && QFileInfo::exists(standardised)) return standardised;
    if (auto resolved = PathResolver::resolveFilePath(standardised, false)) {
        const QString found = QDir::cleanPath(*resolved);
        if (QFileInfo::exists(found)) return found;
    }
    return std::nullopt;
}

}  // namespace

// ---- database categories -------------------------------------------------------------------------------

QString AppState::databaseIdentifier(const QString& filePath) { return fileURLString(normalizePathForStorage(filePath)); }

void AppState::assignDatabaseCategories(std::vector<DatabaseCategory> categories) {
    publish(databaseCategories_, std::move(categories), QStringLiteral("databaseCategories"));
}

void AppState::assignVideoCategories(std::vector<VideoCategory> categories) {
    publish(videoCategories_, std::move(categories), QStringLiteral("videoCategories"));
}

std::optional<DatabaseCategory> AppState::favoritesCategory() const {
    const int at = firstFavorites(databaseCategories_);
    if (at < 0) return std::nullopt;
    return databaseCategories_[std::size_t(at)];
}

void AppState::loadDatabaseCategories() {
    // One bad element costs only itself, and an unreadable value is kept aside before anything
    // is written over it.
    if (auto decoded = readStoredList<DatabaseCategory>(QString::fromLatin1(databaseCategoriesStorageKey),
                                                        QStringLiteral("database categories"), &DatabaseCategory::fromJSON)) {
        assignDatabaseCategories(std::move(*decoded));
        synchronizeFavoriteSetFromCategories();
    }
    ensureFavoritesCategoryInitialized();
}

std::optional<Uuid> AppState::ensureFavoritesCategoryInitialized() {
    if (const int at = firstFavorites(databaseCategories_); at >= 0) {
        auto list = databaseCategories_;
        DatabaseCategory& favourites = list[std::size_t(at)];
        if (favourites.name.trimmed().isEmpty()) favourites.name = QString::fromLatin1(favoritesCategoryDefaultName);
        favourites.isRemovable = false;
        const Uuid id = favourites.id;
        assignDatabaseCategories(std::move(list));
        return id;
    }
    DatabaseCategory favourites;
    favourites.name = QString::fromLatin1(favoritesCategoryDefaultName);
    favourites.kind = CategoryKind::favorites;
    favourites.isRemovable = false;
    QStringList seeded(favoriteDatabases_.begin(), favoriteDatabases_.end());
    seeded.sort();
    favourites.databaseIdentifiers = seeded;
    auto list = databaseCategories_;
    list.insert(list.begin(), favourites);
    assignDatabaseCategories(std::move(list));
    markCategoryExpanded(favourites.id);
    persistDatabaseCategories();
    return favourites.id;
}

void AppState::normalizeCategoryOrdering() {
    auto list = databaseCategories_;
    if (moveFavoritesFirst(list)) assignDatabaseCategories(std::move(list));
}

void AppState::persistDatabaseCategories() {
    normalizeCategoryOrdering();
    writeJSON(QString::fromLatin1(databaseCategoriesStorageKey), encodeList(databaseCategories_));
    synchronizeFavoriteSetFromCategories();
}

void AppState::synchronizeFavoriteSetFromCategories() {
    if (auto favourites = favoritesCategory()) {
        const QSet<QString> wanted(favourites->databaseIdentifiers.begin(), favourites->databaseIdentifiers.end());
        if (wanted != favoriteDatabases_) setFavoriteDatabases(wanted);
        return;
    }
    if (favoriteDatabases_.isEmpty()) return;
    store_->remove(QStringLiteral("db_favorites"));
    publish(favoriteDatabases_, QSet<QString>(), QStringLiteral("favoriteDatabases"));
}

bool AppState::isFavorite(const ChessDatabase& database) const {
    const QString path = database.filePath;
    if (favoriteDatabases_.contains(databaseIdentifier(path)) || favoriteDatabases_.contains(fileURLString(path)) ||
        favoriteDatabases_.contains(path))
        return true;
    const auto favourites = favoritesCategory();
    if (!favourites) return false;
    for (const DatabaseCategory& c : categoriesContainingDatabase(path))
        if (c.id == favourites->id) return true;
    return false;
}

void AppState::setFavorite(const QString& filePath, bool favorite) {
    const QString identifier = databaseIdentifier(filePath);
    const QString absolute = fileURLString(filePath);
    QSet<QString> set = favoriteDatabases_;
    set.remove(absolute);
    set.remove(filePath);
    if (favorite) set.insert(identifier);
    else set.remove(identifier);
    setFavoriteDatabases(set);
    const auto id = ensureFavoritesCategoryInitialized();
    const int at = id ? indexOf(databaseCategories_, *id) : -1;
    if (at < 0) return;
    // Older stored forms of the same file (its URL, its plain path) go with it.
    auto list = databaseCategories_;
    DatabaseCategory& favourites = list[std::size_t(at)];
    favourites.databaseIdentifiers.removeIf([&](const QString& e) {
        return databaseIdentifier(pathOf(e)) == identifier || e == absolute || e == filePath;
    });
    if (favorite) favourites.databaseIdentifiers.prepend(identifier);
    assignDatabaseCategories(std::move(list));
    persistDatabaseCategories();
}

std::vector<DatabaseCategory> AppState::categoriesContainingDatabase(const QString& filePath) const {
    const QString identifier = databaseIdentifier(filePath);
    std::vector<DatabaseCategory> found;
    for (const DatabaseCategory& c : databaseCategories_)
        if (c.databaseIdentifiers.contains(identifier)) found.push_back(c);
    return found;
}

void AppState::promptForNewDatabaseCategory() {
    AppStateAlert alert;
    alert.message = QStringLiteral("New Database Category");
    alert.informativeText = QStringLiteral("Enter a name for the new category:");
    alert.buttons = {QStringLiteral("Create"), QStringLiteral("Cancel")};
    alert.textFieldPlaceholder = QStringLiteral("Category name");
    const AppStateAlertAnswer answer = presentAlert(alert);
    if (answer.button != 0) return;
    const QString name = answer.text.trimmed();
    if (!name.isEmpty()) addDatabaseCategory(name);
}

std::optional<DatabaseCategory> AppState::addDatabaseCategory(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const DatabaseCategory& c : databaseCategories_)
        if (c.name.compare(trimmed, Qt::CaseInsensitive) == 0) return std::nullopt;
    DatabaseCategory category;
    category.name = trimmed;
    category.kind = CategoryKind::custom;
    category.isRemovable = true;
    auto list = databaseCategories_;
    list.push_back(category);
    assignDatabaseCategories(std::move(list));
    markCategoryExpanded(category.id);
    persistDatabaseCategories();
    return category;
}

void AppState::removeDatabaseCategory(const Uuid& id) {
    const int at = indexOf(databaseCategories_, id);
    if (at < 0 || !databaseCategories_[std::size_t(at)].isRemovable) return;
    auto list = databaseCategories_;
    list.erase(list.begin() + at);
    assignDatabaseCategories(std::move(list));
    QSet<Uuid> expanded = expandedDatabaseCategoryIDs_;
    expanded.remove(id);
    setExpandedDatabaseCategoryIDs(std::move(expanded));
    persistDatabaseCategories();
}

bool AppState::isDatabase(const QString& filePath, const Uuid& categoryId) const {
    const int at = indexOf(databaseCategories_, categoryId);
    return at >= 0 && databaseCategories_[std::size_t(at)].databaseIdentifiers.contains(databaseIdentifier(filePath));
}

void AppState::assignDatabase(const QString& filePath, const Uuid& categoryId) {
    const QString identifier = databaseIdentifier(filePath);
    const int at = indexOf(databaseCategories_, categoryId);
    if (at < 0) {
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("[AppState] assignDatabase: Category with ID ") +
                                               QString::fromStdString(categoryId.uuidString()) + QStringLiteral(" not found"));
        return;
    }
    auto list = databaseCategories_;
    QStringList& ids = list[std::size_t(at)].databaseIdentifiers;
    ids.removeAll(identifier);
    ids.prepend(identifier);
    assignDatabaseCategories(std::move(list));
    persistDatabaseCategories();
}

void AppState::removeDatabase(const QString& filePath, const Uuid& categoryId) {
    const int at = indexOf(databaseCategories_, categoryId);
    if (at < 0) return;
    auto list = databaseCategories_;
    list[std::size_t(at)].databaseIdentifiers.removeAll(databaseIdentifier(filePath));
    assignDatabaseCategories(std::move(list));
    persistDatabaseCategories();
}

QList<QUrl> AppState::databaseURLs(const DatabaseCategory& category) {
    QList<QUrl> urls;
    for (const QString& id : category.databaseIdentifiers) urls.push_back(urlOf(id));
    return urls;
}

void AppState::cleanupNonExistentDatabases() {
    auto list = databaseCategories_;
    bool changed = false;
    for (DatabaseCategory& c : list) {
        const auto before = c.databaseIdentifiers.size();
        // Entries are kept as stored, never rewritten into the form where the file was found.
        c.databaseIdentifiers.removeIf([](const QString& e) {
            const QString path = pathOf(e);
            const QString candidate = PathResolver::resolveFilePath(path, true).value_or(path);
            return !QFileInfo::exists(candidate);
        });
        changed = changed || c.databaseIdentifiers.size() != before;
    }
    if (!changed) return;
    assignDatabaseCategories(std::move(list));
    persistDatabaseCategories();
}

void AppState::markCategoryExpanded(const Uuid& id) {
    if (expandedDatabaseCategoryIDs_.contains(id)) return;
    QSet<Uuid> expanded = expandedDatabaseCategoryIDs_;
    expanded.insert(id);
    setExpandedDatabaseCategoryIDs(std::move(expanded));
}

std::optional<qint64> AppState::lastOpenedGameFingerprint(const ChessDatabase& database) const {
    const auto it = lastGameFingerprintByDB_.constFind(fileURLString(database.filePath));
    if (it == lastGameFingerprintByDB_.constEnd()) return std::nullopt;
    return *it;
}

// ---- video categories -------------------------------------------------------------------------------------

void AppState::loadVideoCategories() {
    if (auto decoded = readStoredList<VideoCategory>(QString::fromLatin1(videoCategoriesStorageKey),
                                                     QStringLiteral("video categories"), &VideoCategory::fromJSON))
        assignVideoCategories(std::move(*decoded));
    ensureVideoFavoritesCategoryInitialized();
}

std::optional<Uuid> AppState::ensureVideoFavoritesCategoryInitialized() {
    if (const int at = firstFavorites(videoCategories_); at >= 0) {
        auto list = videoCategories_;
        VideoCategory& favourites = list[std::size_t(at)];
        if (favourites.name.trimmed().isEmpty()) favourites.name = QString::fromLatin1(videoFavoritesCategoryDefaultName);
        favourites.isRemovable = false;
        const Uuid id = favourites.id;
        assignVideoCategories(std::move(list));
        return id;
    }
    VideoCategory favourites;
    favourites.name = QString::fromLatin1(videoFavoritesCategoryDefaultName);
    favourites.kind = CategoryKind::favorites;
    favourites.isRemovable = false;
    auto list = videoCategories_;
    list.insert(list.begin(), favourites);
    assignVideoCategories(std::move(list));
    if (!expandedVideoCategoryIDs_.contains(favourites.id)) {
        QSet<Uuid> expanded = expandedVideoCategoryIDs_;
        expanded.insert(favourites.id);
        setExpandedVideoCategoryIDs(std::move(expanded));
    }
    persistVideoCategories();
    return favourites.id;
}

void AppState::normalizeVideoCategoryOrdering() {
    auto list = videoCategories_;
    if (moveFavoritesFirst(list)) assignVideoCategories(std::move(list));
}

void AppState::persistVideoCategories() {
    normalizeVideoCategoryOrdering();
    writeJSON(QString::fromLatin1(videoCategoriesStorageKey), encodeList(videoCategories_));
}

bool AppState::isVideo(const QString& filePath, const Uuid& categoryId) const {
    const int at = indexOf(videoCategories_, categoryId);
    return at >= 0 && videoCategories_[std::size_t(at)].videoIdentifiers.contains(databaseIdentifier(filePath));
}

void AppState::assignVideo(const QString& filePath, const Uuid& categoryId) {
    const QString identifier = databaseIdentifier(filePath);
    const int at = indexOf(videoCategories_, categoryId);
    if (at < 0) {
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("[AppState] assignVideo: Category with ID ") +
                                               QString::fromStdString(categoryId.uuidString()) + QStringLiteral(" not found"));
        return;
    }
    auto list = videoCategories_;
    QStringList& ids = list[std::size_t(at)].videoIdentifiers;
    ids.removeAll(identifier);
    ids.prepend(identifier);
    assignVideoCategories(std::move(list));
    persistVideoCategories();
}

void AppState::removeVideo(const QString& filePath, const Uuid& categoryId) {
    const int at = indexOf(videoCategories_, categoryId);
    if (at < 0) return;
    auto list = videoCategories_;
    list[std::size_t(at)].videoIdentifiers.removeAll(databaseIdentifier(filePath));
    assignVideoCategories(std::move(list));
    persistVideoCategories();
}

void AppState::removeVideoCategory(const Uuid& id) {
    const int at = indexOf(videoCategories_, id);
    if (at < 0 || !videoCategories_[std::size_t(at)].isRemovable) return;
    auto list = videoCategories_;
    list.erase(list.begin() + at);
    assignVideoCategories(std::move(list));
    QSet<Uuid> expanded = expandedVideoCategoryIDs_;
    expanded.remove(id);
    setExpandedVideoCategoryIDs(std::move(expanded));
    persistVideoCategories();
}

QList<QUrl> AppState::videoURLs(const VideoCategory& category) {
    QList<QUrl> urls;
    for (const QString& id : category.videoIdentifiers) urls.push_back(urlOf(id));
    return urls;
}

void AppState::cleanupNonExistentVideos() {
    // The recent videos: missing files dropped, moved ones re-rooted, one entry per file.
    QList<QUrl> kept;
    QSet<QString> seen;
    for (const QUrl& url : recentVideos_) {
        const auto located = locate(url);
        if (!located || seen.contains(*located)) continue;
        seen.insert(*located);
        kept.push_back(QUrl::fromLocalFile(*located));
    }
    auto strings = [](const QList<QUrl>& urls) {
        QStringList out;
        for (const QUrl& u : urls) out.push_back(u.toString(QUrl::FullyEncoded));
        return out;
    };
    if (strings(kept) != strings(recentVideos_)) {
        writeURLList(QStringLiteral("video_recent"), kept);
        publish(recentVideos_, std::move(kept), QStringLiteral("recentVideos"));
    }
    if (videoCategories_.empty()) return;
    // The categories: entries rewritten into the identifier of the file found, duplicates merged.
    auto list = videoCategories_;
    bool changed = false;
    for (VideoCategory& c : list) {
        QStringList identifiers;
        for (const QString& e : c.videoIdentifiers) {
            const auto located = locate(urlOf(e));
            if (!located) continue;
            const QString identifier = databaseIdentifier(*located);
            if (!identifiers.contains(identifier)) identifiers.push_back(identifier);
        }
        if (identifiers != c.videoIdentifiers) {
            c.videoIdentifiers = identifiers;
            changed = true;
        }
    }
    if (!changed) return;
    assignVideoCategories(std::move(list));
    persistVideoCategories();
}

// ---- removals from the recent lists -------------------------------------------------------------------------

void AppState::removeRecentPDF(const QUrl& url) {
    QList<QUrl> list = recentPDFs_;
    list.removeAll(url);
    writeURLList(QStringLiteral("pdf_recent"), list);
    publish(recentPDFs_, std::move(list), QStringLiteral("recentPDFs"));
}

void AppState::removeRecentVideo(const QUrl& url) {
    QList<QUrl> list = recentVideos_;
    list.removeAll(url);
    writeURLList(QStringLiteral("video_recent"), list);
    publish(recentVideos_, std::move(list), QStringLiteral("recentVideos"));
}

void AppState::removeRecentOpeningBook(const QString& filePath) {
    const QString path = normalizePathForStorage(filePath);
    QList<QUrl> list = recentOpeningBooks_;
    list.removeIf([&](const QUrl& u) { return normalizePathForStorage(u.toLocalFile()) == path; });
    writeURLList(QStringLiteral("opening_book_recent"), list);
    publish(recentOpeningBooks_, std::move(list), QStringLiteral("recentOpeningBooks"));
}

void AppState::clearRecentDatabases() {
    store_->remove(QStringLiteral("db_recent"));
    publish(recentDatabases_, QList<QUrl>(), QStringLiteral("recentDatabases"));
    VLOG_DEBUG(Log::Category::Service, "[DEBUG AppState] Cleared all recent databases");
}

void AppState::clearRecentVideos() {
    store_->remove(QStringLiteral("video_recent"));
    publish(recentVideos_, QList<QUrl>(), QStringLiteral("recentVideos"));
    VLOG_DEBUG(Log::Category::Service, "[DEBUG AppState] Cleared all recent videos");
}

}  // namespace velmora
