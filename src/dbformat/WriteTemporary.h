#pragma once
// The hidden file a database write builds before it is renamed over the target:
// ".<file name>.tmp-XXXXXX" in the target's folder. Its writer holds an exclusive lock on it for
// as long as it lives, so a file of that name that nobody holds was left by a writer that died
// (a killed or crashed process) and can be removed.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora {

// The file a write to `path` replaces: the target of a symbolic link, else the path itself.
std::filesystem::path writeTarget(const std::filesystem::path& path);

struct WriteTemporary {
    int fd = -1;
    std::string path;
};

// Creates and locks a new temporary file beside `target` (close-on-exec). Throws std::system_error.
WriteTemporary createWriteTemporary(const std::filesystem::path& target);

// Removes the temporary files of writes to `path` (through a symbolic link: to its target) that
// no writer holds and that were last changed at least `minimumAge` ago; the age keeps files of
// writers that take no lock (plain atomic text writes) safe while they run. Never throws; returns
// how many files were removed.
int removeStaleWriteTemporaries(const std::filesystem::path& path,
                                std::chrono::seconds minimumAge = std::chrono::seconds(60));

}  // namespace velmora
