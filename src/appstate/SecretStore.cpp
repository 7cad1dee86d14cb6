#include "appstate/SecretStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "platform/Log.h"

namespace velmora {
namespace {

// Reads an account the way KeychainService does (main service, then the legacy ones, copying a
// legacy item forward), from the session memory.
std::optional<QString> memoryRead(MemoryKeychainBackend& memory, const KeychainService& keychain, const QString& account) {
    QStringList services{keychain.service};
    services += keychain.legacyServices;
    for (const QString& service : services) {
        auto r = memory.read(service, account, false);
        if (r.status == KeychainBackend::ReadStatus::found) return QString::fromUtf8(r.data);
    }
    return std::nullopt;
}

}  // namespace

SecretStore::SecretStore(KeychainService keychain, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent),
      keychain_(std::move(keychain)),
      timeout_(timeout),
      sessionOnly_(std::make_shared<std::atomic<bool>>(false)),
      sessionMemory_(std::make_shared<MemoryKeychainBackend>()),
      worker_([this](std::stop_token stop) { run(stop); }) {}

SecretStore::~SecretStore() {
    worker_.request_stop();
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SecretStore::enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SecretStore::run(std::stop_token stop) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (jobs_.empty()) return;  // stop requested
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        job();
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

bool SecretStore::bounded(std::function<void()> op) {
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    // A detached thread: a secret service that never answers must not hold anything else up.
    std::thread([shared, op = std::move(op)] {
        op();
        std::lock_guard lock(shared->m);
        shared->done = true;
        shared->cv.notify_all();
    }).detach();
    std::unique_lock lock(shared->m);
    if (shared->cv.wait_for(lock, timeout_, [&] { return shared->done; })) return true;
    if (!sessionOnly_->exchange(true)) {
        VLOG_ERROR(Log::Category::Service,
                   QStringLiteral("[Keychain] The secret service did not answer within %1 ms; secrets are kept for "
                                  "this session only")
                       .arg(timeout_.count()));
        deliver([this] { emit becameSessionOnly(); });
    }
    return false;
}

void SecretStore::deliver(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        ++undelivered_;
    }
    QMetaObject::invokeMethod(
        this,
        [this, callback = std::move(callback)] {
            callback();
            std::lock_guard lock(mutex_);
            --undelivered_;
        },
        Qt::QueuedConnection);
}

void SecretStore::read(QStringList accounts, std::function<void(std::vector<ReadResult>, bool)> done) {
    enqueue([this, accounts = std::move(accounts), done = std::move(done)] {
        auto results = std::make_shared<std::vector<ReadResult>>();
        bool timedOut = false;
        if (!sessionOnly_->load()) {
            auto keychain = keychain_;
            auto out = std::make_shared<std::vector<ReadResult>>();
            const bool finished = bounded([keychain, accounts, out] {
                // A few reads at a time: a slow secret service answers each call on its own.
                constexpr int kParallel = 4;
                out->resize(static_cast<std::size_t>(accounts.size()));
                std::vector<std::thread> readers;
                for (int lane = 0; lane < kParallel && lane < accounts.size(); ++lane)
                    readers.emplace_back([&, lane] {
                        for (qsizetype i = lane; i < accounts.size(); i += kParallel) {
                            std::optional<KeychainServiceError> error;
                            auto value = keychain.get(accounts[i], false, &error);
                            (*out)[static_cast<std::size_t>(i)] = {accounts[i], std::move(value), std::move(error)};
                        }
                    });
                for (auto& r : readers) r.join();
            });
            if (finished) results = out;
            else timedOut = true;
        }
        if (sessionOnly_->load() && results->empty()) {
            for (const QString& account : accounts)
                results->push_back({account, memoryRead(*sessionMemory_, keychain_, account), std::nullopt});
        }
        if (done) deliver([done, results, timedOut] { done(std::move(*results), timedOut); });
    });
}

void SecretStore::write(QString account, QString value, std::function<void(WriteResult)> done) {
    enqueue([this, account = std::move(account), value = std::move(value), done = std::move(done)] {
        WriteResult result{account, std::nullopt, false, false};
        if (!sessionOnly_->load()) {
            auto keychain = keychain_;
            auto outcome = std::make_shared<KeychainWriteResult>();
            const bool finished = bounded([keychain, account, value, outcome] { *outcome = keychain.set(value, account); });
            if (finished) {
                // A switched-off keychain, or one that keeps secrets in memory, does not outlive the run.
                result.error = outcome->error;
                result.durable = !result.error && !outcome->keptForSessionOnly && !KeychainService::isDisabled();
            } else {
                result.timedOut = true;
            }
        }
        if (sessionOnly_->load()) {
            sessionMemory_->write(keychain_.service, account, value.toUtf8());
            result.error.reset();
            result.durable = false;
        }
        if (done) deliver([done, result] { done(result); });
    });
}

void SecretStore::remove(QString account, std::function<void(WriteResult)> done) {
    enqueue([this, account = std::move(account), done = std::move(done)] {
        WriteResult result{account, std::nullopt, false, false};
        if (!sessionOnly_->load()) {
            auto keychain = keychain_;
            auto error = std::make_shared<std::optional<KeychainServiceError>>();
            const bool finished = bounded([keychain, account, error] { *error = keychain.deleteItem(account); });
            if (finished) {
                result.error = *error;
                result.durable = !result.error && !KeychainService::isDisabled();
            } else {
                result.timedOut = true;
            }
        }
        QStringList services{keychain_.service};
        services += keychain_.legacyServices;
        for (const QString& service : services) sessionMemory_->remove(service, account);
        if (done) deliver([done, result] { done(result); });
    });
}

void SecretStore::waitForIdle() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (jobs_.empty() && running_ == 0 && undelivered_ == 0) return;
            if (!jobs_.empty() || running_ > 0) {
                idle_.wait_for(lock, std::chrono::milliseconds(5));
                continue;
            }
        }
        QCoreApplication::sendPostedEvents(this);
        QThread::msleep(1);
    }
}

}  // namespace velmora
