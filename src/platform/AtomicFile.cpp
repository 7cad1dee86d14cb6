#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

bool writeAll(int fd, const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Links followed before a write gives up, as the kernel does.
constexpr int kMaxLinkHops = 40;

// The path a write to `path` lands on: the path itself, or the last path of the chain of links
// that starts there (which may not exist yet). A loop or a chain too long gives ELOOP.
std::optional<QByteArray> finalLinkTarget(QByteArray current, int* code) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0) {
            if (errno == ENOENT) return current; // a new file, or a dangling link's target
            *code = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return current;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer);
        if (n < 0 || n == static_cast<ssize_t>(sizeof buffer)) {
            *code = n < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        const QByteArray text(buffer, static_cast<qsizetype>(n));
        // A relative target counts from the folder that holds the link; ".." stays for the
        // kernel to resolve, since the folder may itself be reached through a link.
        if (text.startsWith('/')) {
            current = text;
        } else {
            const qsizetype slash = current.lastIndexOf('/');
            current = slash < 0 ? text : current.left(slash + 1) + text;
        }
    }
    *code = ELOOP;
    return std::nullopt;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    if (path.isEmpty()) {
        setError(error, QStringLiteral("No file path given."));
        return false;
    }
    // Write through symbolic links to the file they name, so every link on the way survives.
    int linkError = 0;
    const auto resolved = finalLinkTarget(QFile::encodeName(path), &linkError);
    if (!resolved) {
        setError(error, QStringLiteral("Could not follow the link %1: %2").arg(path, errnoText(linkError)));
        return false;
    }
    const QString target = QFile::decodeName(*resolved);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QByteArray pattern = QFile::encodeName(folder + QLatin1String("/.") + targetInfo.fileName() + QLatin1String(".tmp-XXXXXX"));
    QByteArray tempName = pattern;
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);  // engines started meanwhile must not inherit it
    if (fd < 0) {
        setError(error, QStringLiteral("Could not create a temporary file in %1: %2").arg(folder, errnoText(errno)));
        return false;
    }
    auto fail = [&](const QString& what) {
        const int code = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        setError(error, QStringLiteral("%1 %2: %3").arg(what, target, errnoText(code)));
        return false;
    };
    // Keep the permissions of the file being replaced; a new file gets the usual umask default.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (!writeAll(fd, data.constData(), data.size())) return fail(QStringLiteral("Could not write"));
    if (::fchmod(fd, mode) != 0) return fail(QStringLiteral("Could not set permissions for"));
    if (::fsync(fd) != 0) return fail(QStringLiteral("Could not flush"));
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        setError(error, QStringLiteral("Could not close %1: %2").arg(target, errnoText(code)));
        return false;
    }
    if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        setError(error, QStringLiteral("Could not replace %1: %2").arg(target, errnoText(code)));
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

BoundedFileRead readRegularFile(const QString& path, qint64 maxBytes) {
    using Status = BoundedFileRead::Status;
    BoundedFileRead result;
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        result.status = code == ENOENT ? Status::missing : Status::failed;
        result.error = errnoText(code);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.status = Status::failed;
        result.error = errnoText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result.status = Status::notRegularFile;
        result.error = QStringLiteral("not a regular file");
    } else if (st.st_size > maxBytes) {
        result.status = Status::tooLarge;
        result.error = QStringLiteral("%1 bytes, more than the %2 allowed").arg(st.st_size).arg(maxBytes);
    } else {
        // The size can change while we read; the cap holds whatever it says.
        result.data.reserve(static_cast<qsizetype>(st.st_size));
        char buffer[65536];
        result.status = Status::ok;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                result.status = Status::failed;
                result.error = errnoText(errno);
                break;
            }
            if (result.data.size() + n > maxBytes) {
                result.status = Status::tooLarge;
                result.error = QStringLiteral("more than the %1 bytes allowed").arg(maxBytes);
                break;
            }
            result.data.append(buffer, static_cast<qsizetype>(n));
        }
        if (result.status != Status::ok) result.data.clear();
    }
    ::close(fd);
    return result;
}

std::optional<QString> moveCorruptFileAside(const QString& path, QString* error, const QDateTime& when) {
    const QString stamp = when.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QLatin1String(".corrupt-") + stamp;
    for (int i = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++i)
        candidate = path + QLatin1String(".corrupt-") + stamp + QLatin1Char('-') + QString::number(i);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(candidate).constData()) != 0) {
        setError(error, QStringLiteral("Could not move %1 aside: %2").arg(path, errnoText(errno)));
        return std::nullopt;
    }
    return candidate;
}

} // namespace velmora
