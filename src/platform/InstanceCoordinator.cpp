#include "platform/InstanceCoordinator.h"

#include "platform/AppIdentifiers.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora {
namespace {

constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kMaxFiles = 1000;

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

} // namespace

QString InstanceCoordinator::defaultFolder() { return AppFolders::applicationSupportVelmoraDirectory(); }

InstanceCoordinator::InstanceCoordinator(const QString& folder, QObject* parent)
    : QObject(parent),
      folder_(folder),
      lockPath_(folder + QStringLiteral("/instance.lock")),
      pidPath_(folder + QStringLiteral("/instance.pid")),
      socketPath_(folder + QStringLiteral("/instance.sock")) {
    QDir().mkpath(folder); // a failure shows up when the lock file is opened
}

InstanceCoordinator::~InstanceCoordinator() {
    if (lockFileDescriptor_ >= 0) {
        ::flock(lockFileDescriptor_, LOCK_UN);
        ::close(lockFileDescriptor_);
        lockFileDescriptor_ = -1;
    }
    removeActivationObservers();
}

std::unique_ptr<InstanceCoordinator> InstanceCoordinator::bootstrapOrExit(const QStringList& files) {
    auto coordinator = std::make_unique<InstanceCoordinator>();
    if (!coordinator->acquireOrHandoff(files)) return coordinator;
    VLOG_DEBUG(Log::Category::App, "[InstanceCoordinator] Existing instance owns the lock; exiting duplicate process");
    std::exit(0);
}

bool InstanceCoordinator::acquireOrHandoff(const QStringList& files) {
    // Close-on-exec: an engine started by this process must not inherit, and keep, the lock.
    const int fd = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        VLOG_INFO(Log::Category::App, QStringLiteral("[InstanceCoordinator] Failed to open single-instance lock file: %1. Proceeding without guard.")
                                          .arg(errnoText(errno)));
        state_ = State::unguarded;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFileDescriptor_ = fd;
        state_ = State::guarding;
        writePID();
        writePIDToLockFile();
        registerActivationObserver();
        VLOG_DEBUG(Log::Category::App, QStringLiteral("[InstanceCoordinator] Acquired single-instance lock at ") + lockPath_);
        return false;
    }
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) {
        state_ = State::handingOff;
        postActivateExisting(folder_, files);
        return true;
    }
    VLOG_INFO(Log::Category::App, QStringLiteral("[InstanceCoordinator] Failed to acquire single-instance lock: %1. Proceeding without guard.")
                                      .arg(errnoText(code)));
    state_ = State::unguarded;
    return false;
}

void InstanceCoordinator::writePID() {
    QString error;
    if (!writeFileAtomically(pidPath_, QByteArray::number(static_cast<qint64>(::getpid())), &error))
        VLOG_INFO(Log::Category::App, QStringLiteral("[InstanceCoordinator] Failed to write PID file: ") + error);
}

void InstanceCoordinator::writePIDToLockFile() {
    if (lockFileDescriptor_ < 0) return;
    const QByteArray text = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(lockFileDescriptor_, 0) != 0) return;
    ::lseek(lockFileDescriptor_, 0, SEEK_SET);
    [[maybe_unused]] const auto written = ::write(lockFileDescriptor_, text.constData(), static_cast<std::size_t>(text.size()));
}

void InstanceCoordinator::registerActivationObserver() {
    removeActivationObservers();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket left behind is from a dead owner.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_)) {
        VLOG_INFO(Log::Category::App, QStringLiteral("[InstanceCoordinator] Could not listen for activation requests: ") + server_->errorString());
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > kMaxMessageBytes) socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                socket->deleteLater();
                if (buffer->size() <= kMaxMessageBytes) handleMessage(*buffer);
            });
        }
    });
}

void InstanceCoordinator::handleMessage(const QByteArray& message) {
    const auto j = nlohmann::json::parse(message.constBegin(), message.constEnd(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    const QStringList known = AppIdentifiers::activationNotificationNames();
    if (j.contains("names") && j["names"].is_array()) {
        for (const auto& n : j["names"]) {
            if (!n.is_string()) continue;
            const QString name = QString::fromStdString(n.get<std::string>());
            if (known.contains(name)) emit activationRequested(name);
        }
    }
    // Only paths travel; the receiver opens existing regular files by their type.
    QStringList paths;
    if (j.contains("files") && j["files"].is_array()) {
        for (const auto& f : j["files"]) {
            if (!f.is_string() || paths.size() >= kMaxFiles) continue;
            const QString path = QString::fromStdString(f.get<std::string>());
            const QFileInfo info(path);
            if (!info.isAbsolute() || !info.isFile()) continue;
            paths << QDir::cleanPath(info.absoluteFilePath());
        }
    }
    if (!paths.isEmpty()) emit openFilesRequested(paths);
}

void InstanceCoordinator::removeActivationObservers() {
    if (!server_) return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

bool InstanceCoordinator::postActivateExisting(const QString& folder, const QStringList& files) {
    nlohmann::json message = nlohmann::json::object();
    message["names"] = nlohmann::json::array();
    for (const QString& name : AppIdentifiers::activationNotificationNames()) message["names"].push_back(name.toStdString());
    message["files"] = nlohmann::json::array();
    for (const QString& file : files) message["files"].push_back(QFileInfo(file).absoluteFilePath().toStdString());
    const QByteArray bytes = QByteArray::fromStdString(message.dump());

    // The owner may be between taking the lock and listening; try a few times.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(folder + QStringLiteral("/instance.sock"));
        if (!socket.waitForConnected(200)) {
            QThread::msleep(50);
            continue;
        }
        socket.write(bytes);
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(1000)) break;
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
        return true;
    }
    return false;
}

void InstanceCoordinator::cleanupOnTerminate() {
    QFile::remove(pidPath_);
    if (lockFileDescriptor_ >= 0) {
        [[maybe_unused]] const int truncated = ::ftruncate(lockFileDescriptor_, 0);
        ::flock(lockFileDescriptor_, LOCK_UN);
        ::close(lockFileDescriptor_);
        lockFileDescriptor_ = -1;
    }
    removeActivationObservers();
    VLOG_DEBUG(Log::Category::App, "[InstanceCoordinator] Released single-instance resources");
}

} // namespace velmora
