#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    if (path.isEmpty()) {
        setError(error, QStringLiteral("No file path given."));
        return false;
    }
    // Write through a symbolic link to the file it names, so the link itself survives.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty()) target = resolved;
    }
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
