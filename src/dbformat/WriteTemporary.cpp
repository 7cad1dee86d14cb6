#include "dbformat/WriteTemporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "dbformat/DbFormatLog.h"

namespace velmora {

namespace {

constexpr const char* kTempInfix = ".tmp-";
constexpr size_t kRandomPart = 6;  // mkstemp's XXXXXX

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string tempPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + kTempInfix; }

}  // namespace

std::filesystem::path writeTarget(const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) return resolved;
    }
    return path;
}

WriteTemporary createWriteTemporary(const std::filesystem::path& target)
{
    const auto folder = folderOf(target);
    std::string pattern = (folder / (tempPrefix(target) + "XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot create a file in " + folder.string());
    // Nothing else holds a file that was just made, so the lock is granted at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        throw std::system_error(code, std::generic_category(), "Cannot lock " + pattern);
    }
    return WriteTemporary{fd, pattern};
}

int removeStaleWriteTemporaries(const std::filesystem::path& path, std::chrono::seconds minimumAge)
{
    const auto target = writeTarget(path);
    const auto folder = folderOf(target);
    const std::string prefix = tempPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomPart || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now - st.st_mtime < minimumAge.count()) continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A living writer holds the lock; only an abandoned file can be taken.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++removed;
            dbformat::logDebug("Service", "[DatabaseService] Removed an abandoned temporary file " +
                                              (folder / name).string() + " (" + std::to_string(st.st_size) +
                                              " bytes)");
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace velmora
