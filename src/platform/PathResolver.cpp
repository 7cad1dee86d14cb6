#include "platform/PathResolver.h"

#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace velmora {
namespace {

std::mutex g_cacheMutex;
QHash<QString, QString>& cache() {
    static auto* map = new QHash<QString, QString>;
    return *map;
}

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

QString lastComponent(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return QFileInfo(p).fileName();
}

bool isUnder(const QString& path, const QString& folder) {
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

const QStringList& mediaExtensions() {
    static const QStringList list{QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav"),
                                  QStringLiteral("aac"), QStringLiteral("aiff"), QStringLiteral("caf"),
                                  QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    return list;
}

} // namespace

void PathResolver::cacheResolvedPath(const QString& storedPath, const QString& resolvedPath) {
    auto& map = cache();
    if (map.size() >= cacheLimit) {
        int removed = 0;
        for (auto it = map.begin(); it != map.end() && removed < cacheEviction;) {
            it = map.erase(it);
            ++removed;
        }
    }
    map.insert(storedPath, resolvedPath);
}

std::optional<QString> PathResolver::resolveFilePath(const QString& storedPath, bool logUnresolved, std::stop_token stop) {
    std::optional<QString> cached;
    {
        std::lock_guard lock(g_cacheMutex);
        const auto it = cache().constFind(storedPath);
        if (it != cache().constEnd()) cached = it.value();
    }
    if (cached) {
        if (exists(*cached)) return cached;
        std::lock_guard lock(g_cacheMutex);
        const auto it = cache().find(storedPath);
        if (it != cache().end() && it.value() == *cached) cache().erase(it);
    }
    if (exists(storedPath)) {
        std::lock_guard lock(g_cacheMutex);
        cacheResolvedPath(storedPath, storedPath);
        return storedPath;
    }

    const QString name = lastComponent(storedPath);
    const QString documents = AppFolders::documentsDirectory();
    if (!name.isEmpty()) {
        const QStringList candidates{documents + QStringLiteral("/Velmora/Databases/") + name,
                                     documents + QLatin1Char('/') + name,
                                     AppFolders::desktopDirectory() + QLatin1Char('/') + name,
                                     AppFolders::downloadsDirectory() + QLatin1Char('/') + name};
        for (const QString& candidate : candidates) {
            if (stop.stop_requested()) return std::nullopt;
            if (exists(candidate)) {
                std::lock_guard lock(g_cacheMutex);
                cacheResolvedPath(storedPath, candidate);
                return candidate;
            }
        }
        for (const QString& root : {documents + QStringLiteral("/Chess"), documents + QStringLiteral("/Velmora")}) {
            if (auto hit = searchForFile(name, root, 3, stop)) {
                std::lock_guard lock(g_cacheMutex);
                cacheResolvedPath(storedPath, *hit);
                return hit;
            }
        }
    }
    if (logUnresolved && shouldLogUnresolvedPath(storedPath))
        VLOG_ERROR(Log::Category::Service, QStringLiteral("[iCloudResolver] Could not resolve path: ") + storedPath);
    return std::nullopt;
}

std::optional<QString> PathResolver::searchForFile(const QString& name, const QString& directory, int maxDepth,
                                                   std::stop_token stop) {
    if (maxDepth < 1 || stop.stop_requested() || !exists(directory)) return std::nullopt;
    const QDir dir(directory);
    if (!dir.isReadable()) return std::nullopt;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    const QString composed = name.normalized(QString::NormalizationForm_C);
    for (const QString& entry : entries) {
        if (entry.normalized(QString::NormalizationForm_C) == composed) {
            const QString path = directory + QLatin1Char('/') + entry;
            if (exists(path)) return path;
        }
    }
    for (const QString& entry : entries) {
        if (stop.stop_requested()) return std::nullopt;
        const QString path = directory + QLatin1Char('/') + entry;
        if (QFileInfo(path).isDir())
            if (auto hit = searchForFile(name, path, maxDepth - 1, stop)) return hit;
    }
    return std::nullopt;
}

QString PathResolver::normalizePathForStorage(const QString& path) {
    return resolveFilePath(path, true).value_or(path);
}

bool PathResolver::isOptionalVideoLibraryPath(const QString& path) {
    const bool inLibrary = path.contains(QLatin1String("/Documents/Velmora/Videos/")) ||
                           isUnder(path, AppFolders::documentsDirectory() + QStringLiteral("/Velmora/Videos"));
    return inLibrary && mediaExtensions().contains(QFileInfo(lastComponent(path)).suffix().toLower());
}

bool PathResolver::shouldLogUnresolvedPath(const QString& path) {
    if (isOptionalVideoLibraryPath(path)) return false;
    const QString temp = QDir::cleanPath(QDir::tempPath());
    if (temp != QLatin1String("/") && (path == temp || path.startsWith(temp + QLatin1Char('/')))) return false;
    if (path.startsWith(QLatin1String("/tmp/")) || path == QLatin1String("/tmp")) return false;
    if (path.contains(QLatin1String("/Documents/")) || path.contains(QLatin1String("/Desktop/")) ||
        path.contains(QLatin1String("/Downloads/")))
        return true;
    return isUnder(path, AppFolders::documentsDirectory()) || isUnder(path, AppFolders::desktopDirectory()) ||
           isUnder(path, AppFolders::downloadsDirectory());
}

QString PathResolver::displayName(const QString& path) {
    const QString name = lastComponent(path);
    const QString documents = AppFolders::documentsDirectory();
    if (path.contains(QLatin1String("/Documents/Velmora/")) || isUnder(path, documents + QStringLiteral("/Velmora")))
        return QStringLiteral("\U0001F4C4 Documents/Velmora/") + name;
    if (path.contains(QLatin1String("/Documents/")) || isUnder(path, documents))
        return QStringLiteral("\U0001F4C4 Documents/") + name;
    if (path.contains(QLatin1String("/Desktop/")) || isUnder(path, AppFolders::desktopDirectory()))
        return QStringLiteral("\U0001F5A5\uFE0F Desktop/") + name;
    if (path.contains(QLatin1String("/Downloads/")) || isUnder(path, AppFolders::downloadsDirectory()))
        return QStringLiteral("\u2B07\uFE0F Downloads/") + name;
    return name;
}

int PathResolver::cacheSize() {
    std::lock_guard lock(g_cacheMutex);
    return static_cast<int>(cache().size());
}

void PathResolver::clearCache() {
    std::lock_guard lock(g_cacheMutex);
    cache().clear();
}

std::optional<QString> PathResolver::cachedValue(const QString& storedPath) {
    std::lock_guard lock(g_cacheMutex);
    const auto it = cache().constFind(storedPath);
    if (it == cache().constEnd()) return std::nullopt;
    return it.value();
}

} // namespace velmora
