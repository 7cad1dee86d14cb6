#pragma once
// The application state's keychain access: every call runs off the GUI thread and is bounded in
// time. A keychain that does not answer in time is given up for the rest of the session: secrets
// are then kept in process memory only, never in a file. Results come back on the thread of this
// object, in the order the calls were made.
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/KeychainService.h"

namespace velmora {

class SecretStore : public QObject {
    Q_OBJECT
public:
    struct ReadResult {
        QString account;
        std::optional<QString> value;
        std::optional<KeychainServiceError> error;
    };
    struct WriteResult {
        QString account;
        std::optional<KeychainServiceError> error;
        // True when the secret is in a store that outlives the session (a written item, not the
        // session-only memory).
        bool durable = false;
        bool timedOut = false;
    };

    SecretStore(KeychainService keychain, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~SecretStore() override;

    // Reads the accounts in order (main service, then the legacy ones); one bounded wait for all.
    // On a time-out every account reads as none with `timedOut` set on the batch.
    void read(QStringList accounts, std::function<void(std::vector<ReadResult>, bool timedOut)> done);
    void write(QString account, QString value, std::function<void(WriteResult)> done = {});
    // Deletes the account from the main and the legacy services.
    void remove(QString account, std::function<void(WriteResult)> done = {});

    bool isSessionOnly() const { return sessionOnly_->load(); }
    // Blocks until every queued call has finished and delivered its result (tests, shutdown).
    void waitForIdle();

signals:
    // The keychain did not answer in time; from now on secrets live for this session only.
    void becameSessionOnly();

private:
    using Job = std::function<void()>;
    void enqueue(Job job);
    void run(std::stop_token stop);
    // Runs `op` on a thread of its own and waits at most the time-out; false on a time-out.
    bool bounded(std::function<void()> op);
    void deliver(std::function<void()> callback);

    KeychainService keychain_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<std::atomic<bool>> sessionOnly_;
    std::shared_ptr<MemoryKeychainBackend> sessionMemory_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    int running_ = 0;
    int undelivered_ = 0;
    std::jthread worker_;
};

}  // namespace velmora
