#pragma once

#include <QString>

#include <optional>
#include <stop_token>

namespace velmora {

// Re-roots stored absolute paths onto this machine: a path that no longer exists is looked for by
// file name in the application's databases folder, Documents, Desktop and Downloads, then by a
// shallow search under Documents/Chess and Documents/Velmora. Results are cached (at most 100).
// Any thread; a stop token ends a search early with no result.
class PathResolver {
public:
    PathResolver() = delete;

    static std::optional<QString> resolveFilePath(const QString& storedPath, bool logUnresolved = true,
                                                  std::stop_token stop = {});
    static QString normalizePathForStorage(const QString& path);
    // A short label: a sign for the recognised place, then the file name.
    static QString displayName(const QString& path);

    static std::optional<QString> searchForFile(const QString& name, const QString& directory, int maxDepth,
                                                std::stop_token stop = {});
    static bool shouldLogUnresolvedPath(const QString& path);
    static bool isOptionalVideoLibraryPath(const QString& path);

    static int cacheSize();
    static void clearCache();
    static std::optional<QString> cachedValue(const QString& storedPath);

    static constexpr int cacheLimit = 100;
    static constexpr int cacheEviction = 50;

private:
    static void cacheResolvedPath(const QString& storedPath, const QString& resolvedPath);
};

// The name other subsystems know it by.
using iCloudPathResolver = PathResolver;

} // namespace velmora
