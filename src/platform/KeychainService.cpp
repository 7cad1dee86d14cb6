#include "platform/KeychainService.h"

#include "platform/AppIdentifiers.h"
#include "platform/Log.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QMap>
#include <QPair>

#include <atomic>
#include <mutex>

namespace velmora {

QString KeychainServiceError::description() const {
    if (kind == Kind::dataConversionFailed) return QStringLiteral("The saved Keychain value could not be decoded.");
    const QString message = systemMessage.isEmpty() ? QStringLiteral("Unknown Keychain error") : systemMessage;
    return QStringLiteral("Keychain error %1: %2").arg(status).arg(message);
}

// ---- memory back end ----

struct MemoryKeychainBackend::Impl {
    mutable std::mutex mutex;
    QMap<QPair<QString, QString>, QByteArray> items;
};

MemoryKeychainBackend::MemoryKeychainBackend() : impl_(std::make_shared<Impl>()) {}

KeychainBackend::ReadResult MemoryKeychainBackend::read(const QString& service, const QString& account, bool) {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->items.constFind({service, account});
    if (it == impl_->items.constEnd()) return {ReadStatus::notFound, {}, 0, {}};
    return {ReadStatus::found, it.value(), 0, {}};
}

KeychainBackend::WriteResult MemoryKeychainBackend::write(const QString& service, const QString& account, const QByteArray& data) {
    std::lock_guard lock(impl_->mutex);
    impl_->items.insert({service, account}, data);
    WriteResult result;
    result.sessionOnly = true;
    return result;
}

KeychainBackend::WriteResult MemoryKeychainBackend::remove(const QString& service, const QString& account) {
    std::lock_guard lock(impl_->mutex);
    WriteResult result;
    result.notFound = impl_->items.remove({service, account}) == 0;
    return result;
}

bool MemoryKeychainBackend::contains(const QString& service, const QString& account) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->items.contains({service, account});
}

void MemoryKeychainBackend::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->items.clear();
}

// ---- QtKeychain back end ----

namespace {
std::atomic<bool> g_noBackend{false};

// QtKeychain jobs are asynchronous; the store's callers expect a blocking call.
void runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    g_noBackend.store(job.error() == QKeychain::NoBackendAvailable);
}
} // namespace

bool QtKeychainBackend::lastReportedNoBackend() { return g_noBackend.load(); }

QtKeychainBackend::QtKeychainBackend(LockProbe storeLocked) : storeLocked_(std::move(storeLocked)) {}

std::optional<bool> QtKeychainBackend::secretServiceLocked(const QDBusConnection& bus) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                      QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    // A bounded wait: a hung service must not hang the caller.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

std::optional<bool> QtKeychainBackend::sessionSecretServiceLocked() { return secretServiceLocked(QDBusConnection::sessionBus()); }

KeychainBackend::ReadResult QtKeychainBackend::read(const QString& service, const QString& account, bool allowUI) {
    // Reading from a locked store would raise the unlock prompt.
    if (!allowUI && storeLocked_ && storeLocked_().value_or(false)) return {ReadStatus::interactionNotAllowed, {}, 0, {}};
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    runJob(job);
    switch (job.error()) {
    case QKeychain::NoError: return {ReadStatus::found, job.binaryData(), 0, {}};
    case QKeychain::EntryNotFound: return {ReadStatus::notFound, {}, 0, {}};
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return {ReadStatus::interactionNotAllowed, {}, 0, {}};
    default: return {ReadStatus::failed, {}, static_cast<std::int32_t>(job.error()), job.errorString()};
    }
}

KeychainBackend::WriteResult QtKeychainBackend::write(const QString& service, const QString& account, const QByteArray& data) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setBinaryData(data);
    runJob(job);
    if (job.error() == QKeychain::NoError) return {};
    return {false, false, static_cast<std::int32_t>(job.error()), job.errorString()};
}

KeychainBackend::WriteResult QtKeychainBackend::remove(const QString& service, const QString& account) {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    runJob(job);
    if (job.error() == QKeychain::NoError) return {};
    if (job.error() == QKeychain::EntryNotFound) return {true, true, 0, {}};
    return {false, false, static_cast<std::int32_t>(job.error()), job.errorString()};
}

namespace {

// Uses the secret service; once it reports that no secret service runs, keeps secrets in memory
// for the rest of the session (never in a file) and says so once.
class AutoKeychainBackend final : public KeychainBackend {
public:
    ReadResult read(const QString& service, const QString& account, bool allowUI) override {
        if (!fellBack()) {
            auto r = desktop_.read(service, account, allowUI);
            if (!noBackend()) return r;
        }
        return memory_.read(service, account, allowUI);
    }
    WriteResult write(const QString& service, const QString& account, const QByteArray& data) override {
        if (!fellBack()) {
            auto r = desktop_.write(service, account, data);
            if (!noBackend()) return r;
        }
        return memory_.write(service, account, data);
    }
    WriteResult remove(const QString& service, const QString& account) override {
        if (!fellBack()) {
            auto r = desktop_.remove(service, account);
            if (!noBackend()) return r;
        }
        return memory_.remove(service, account);
    }

private:
    bool fellBack() {
        if (fellBack_.load()) return true;
        // The secret service lives on the session bus; without one there is nothing to ask.
        static const bool hasSessionBus = [] {
            if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
            const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
            return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
        }();
        if (!hasSessionBus && !fellBack_.exchange(true))
            VLOG_ERROR(Log::Category::Service,
                       "[Keychain] No secret service is running; secrets are kept in memory for this session only");
        return fellBack_.load();
    }
    bool noBackend() {
        if (!QtKeychainBackend::lastReportedNoBackend()) return false;
        if (!fellBack_.exchange(true))
            VLOG_ERROR(Log::Category::Service,
                       "[Keychain] No secret service is running; secrets are kept in memory for this session only");
        return true;
    }

    QtKeychainBackend desktop_;
    MemoryKeychainBackend memory_;
    std::atomic<bool> fellBack_{false};
};

std::mutex g_backendMutex;
std::shared_ptr<KeychainBackend>& backendSlot() {
    static auto* slot = new std::shared_ptr<KeychainBackend>(std::make_shared<AutoKeychainBackend>());
    return *slot;
}

} // namespace

// ---- the gateway ----

QStringList KeychainService::defaultLegacyServices() { return AppIdentifiers::legacyKeychainServices(); }

std::shared_ptr<KeychainBackend> KeychainService::backend() {
    std::lock_guard lock(g_backendMutex);
    return backendSlot();
}

void KeychainService::setBackend(std::shared_ptr<KeychainBackend> backend) {
    std::lock_guard lock(g_backendMutex);
    backendSlot() = backend ? std::move(backend) : std::make_shared<AutoKeychainBackend>();
}

bool KeychainService::isDisabled() {
    const QString value = qEnvironmentVariable("VELMORA_DISABLE_KEYCHAIN").toLower();
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes");
}

std::optional<QString> KeychainService::read(const QString& account, bool allowUI, const QString& fromService,
                                             std::optional<KeychainServiceError>* error) const {
    const auto r = backend()->read(fromService, account, allowUI);
    switch (r.status) {
    case KeychainBackend::ReadStatus::notFound:
    case KeychainBackend::ReadStatus::interactionNotAllowed: return std::nullopt;
    case KeychainBackend::ReadStatus::failed:
        if (error) *error = KeychainServiceError::unexpectedStatus(r.code, r.message);
        return std::nullopt;
    case KeychainBackend::ReadStatus::found: {
        // Bytes that are not valid UTF-8 read as no value.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(r.data);
        if (decoder.hasError()) return std::nullopt;
        return text;
    }
    }
    return std::nullopt;
}

std::optional<QString> KeychainService::get(const QString& account, bool allowUI,
                                            std::optional<KeychainServiceError>* error) const {
    if (error) error->reset();
    if (isDisabled()) return std::nullopt;
    std::optional<KeychainServiceError> failure;
    if (auto value = read(account, allowUI, service, &failure)) return value;
    if (failure) {
        if (error) *error = failure;
        return std::nullopt;
    }
    for (const QString& legacy : legacyServices) {
        if (auto value = read(account, allowUI, legacy, &failure)) {
            set(*value, account); // copy forward; a failed copy does not fail the read
            return value;
        }
        if (failure) {
            if (error) *error = failure;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

KeychainWriteResult KeychainService::set(const QString& value, const QString& account) const {
    if (isDisabled()) return {};
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder.encode(value);
    if (encoder.hasError()) return {KeychainServiceError::dataConversionFailed()};
    const auto r = backend()->write(service, account, bytes);
    if (!r.ok) return {KeychainServiceError::unexpectedStatus(r.code, r.message)};
    return {std::nullopt, r.sessionOnly};
}

std::optional<KeychainServiceError> KeychainService::deleteItem(const QString& account) const {
    if (isDisabled()) return std::nullopt;
    QStringList services{service};
    services += legacyServices;
    for (const QString& s : services) {
        const auto r = backend()->remove(s, account);
        if (!r.ok) return KeychainServiceError::unexpectedStatus(r.code, r.message);
    }
    return std::nullopt;
}

} // namespace velmora
