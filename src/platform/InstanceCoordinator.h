#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

namespace velmora {

// One running instance per user: an exclusive flock on "instance.lock" in the application-support
// folder; a second start hands its activation (and the files it was asked to open) to the running
// instance over a per-user local socket and ends with status 0.
class InstanceCoordinator : public QObject {
    Q_OBJECT
public:
    enum class State { unguarded, guarding, handingOff };

    // folder: where "instance.lock", "instance.pid" and the socket live; created when missing.
    explicit InstanceCoordinator(const QString& folder = defaultFolder(), QObject* parent = nullptr);
    ~InstanceCoordinator() override;

    static QString defaultFolder();

    // Start-up: the guarding or unguarded coordinator, or the end of the process (status 0) when
    // another instance owns the lock. files are absolute paths to hand over.
    static std::unique_ptr<InstanceCoordinator> bootstrapOrExit(const QStringList& files = {});

    // True when the work was handed to another instance.
    bool acquireOrHandoff(const QStringList& files = {});
    void cleanupOnTerminate();

    State state() const { return state_; }
    QString lockPath() const { return lockPath_; }
    QString pidPath() const { return pidPath_; }
    QString socketPath() const { return socketPath_; }

    // Sends the activation names (and files) to the instance listening in folder.
    static bool postActivateExisting(const QString& folder, const QStringList& files = {});

signals:
    // Once per activation name received, in the order posted; the UI brings a window forward.
    void activationRequested(const QString& name);
    // Existing regular files that a second launch asked to open; the receiver opens them by type.
    void openFilesRequested(const QStringList& paths);

private:
    void writePID();
    void writePIDToLockFile();
    void registerActivationObserver();
    void removeActivationObservers();
    void handleMessage(const QByteArray& message);

    QString folder_;
    QString lockPath_;
    QString pidPath_;
    QString socketPath_;
    int lockFileDescriptor_ = -1;
    QLocalServer* server_ = nullptr;
    State state_ = State::unguarded;
};

} // namespace velmora
