#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QDBusConnection;

namespace velmora {

struct KeychainServiceError {
    enum class Kind { unexpectedStatus, dataConversionFailed };
    Kind kind = Kind::unexpectedStatus;
    std::int32_t status = 0;
    QString systemMessage; // the store's text for the status; may be empty

    static KeychainServiceError unexpectedStatus(std::int32_t status, QString message = {}) {
        return {Kind::unexpectedStatus, status, std::move(message)};
    }
    static KeychainServiceError dataConversionFailed() { return {Kind::dataConversionFailed, 0, {}}; }

    // "Keychain error <code>: <message>" ("Unknown Keychain error" without a message), or
    // "The saved Keychain value could not be decoded."
    QString description() const;

    friend bool operator==(const KeychainServiceError& a, const KeychainServiceError& b) {
        return a.kind == b.kind && (a.kind == Kind::dataConversionFailed || a.status == b.status);
    }
};

// A store of generic passwords keyed by (service, account). Status codes are those of the back end.
class KeychainBackend {
public:
    enum class ReadStatus { found, notFound, interactionNotAllowed, failed };
    struct ReadResult {
        ReadStatus status = ReadStatus::notFound;
        QByteArray data;
        std::int32_t code = 0;
        QString message;
    };
    struct WriteResult {
        bool ok = true;
        bool notFound = false; // deletes: nothing was there
        std::int32_t code = 0;
        QString message;
        bool sessionOnly = false; // writes: held in process memory, gone when the program ends
    };

    virtual ~KeychainBackend() = default;
    virtual ReadResult read(const QString& service, const QString& account, bool allowUI) = 0;
    virtual WriteResult write(const QString& service, const QString& account, const QByteArray& data) = 0;
    virtual WriteResult remove(const QString& service, const QString& account) = 0;
};

// Secrets kept in process memory only: tests, and machines without a secret service.
class MemoryKeychainBackend final : public KeychainBackend {
public:
    MemoryKeychainBackend();
    ReadResult read(const QString& service, const QString& account, bool allowUI) override;
    WriteResult write(const QString& service, const QString& account, const QByteArray& data) override;
    WriteResult remove(const QString& service, const QString& account) override;
    bool contains(const QString& service, const QString& account) const;
    void clear();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The desktop secret service through QtKeychain; never falls back to a plain file.
class QtKeychainBackend final : public KeychainBackend {
public:
    // Whether the store is locked, so that a read would have to ask the user to unlock it; none
    // when that cannot be told.
    using LockProbe = std::function<std::optional<bool>()>;

    // QtKeychain has no switch that forbids prompts, so reads without UI ask the probe first and
    // leave a locked store alone.
    explicit QtKeychainBackend(LockProbe storeLocked = sessionSecretServiceLocked);

    ReadResult read(const QString& service, const QString& account, bool allowUI) override;
    WriteResult write(const QString& service, const QString& account, const QByteArray& data) override;
    WriteResult remove(const QString& service, const QString& account) override;
    // True when the last operation found no secret service running.
    static bool lastReportedNoBackend();

    // The "Locked" property of the Secret Service's default collection on the bus.
    static std::optional<bool> secretServiceLocked(const QDBusConnection& bus);
    static std::optional<bool> sessionSecretServiceLocked();

private:
    LockProbe storeLocked_;
};

// The outcome of a write: an error, or a success that says whether the secret outlives the
// session. Reads like the optional error it carries (true on failure), so `if (auto error = ...)`
// keeps working.
struct KeychainWriteResult {
    std::optional<KeychainServiceError> error;
    // No secret service runs: the secret is held in memory and is gone when the program ends;
    // callers tell the user.
    bool keptForSessionOnly = false;

    bool succeeded() const { return !error; }
    explicit operator bool() const { return error.has_value(); }
    const KeychainServiceError& operator*() const { return *error; }
    const KeychainServiceError* operator->() const { return &*error; }
};

// The application's gateway to the secret store. A small value; every call goes to the store.
class KeychainService {
public:
    static constexpr const char* defaultService = "com.velmora.velmora";

    QString service = QString::fromLatin1(defaultService);
    QStringList legacyServices = defaultLegacyServices();

    static QStringList defaultLegacyServices();

    // The stored string, or none; fails (error set, none returned) on a store error.
    std::optional<QString> get(const QString& account, bool allowUI = false,
                               std::optional<KeychainServiceError>* error = nullptr) const;
    // No error on success; keptForSessionOnly when no secret service holds it beyond this run.
    KeychainWriteResult set(const QString& value, const QString& account) const;
    // Deletes the account under the service and every legacy service.
    std::optional<KeychainServiceError> deleteItem(const QString& account) const;

    // "VELMORA_DISABLE_KEYCHAIN" = 1/true/yes (any case), read on every call.
    static bool isDisabled();

    // The process-wide back end: QtKeychain, replaced by a memory store once the secret service
    // turns out to be missing. Tests install their own.
    static std::shared_ptr<KeychainBackend> backend();
    static void setBackend(std::shared_ptr<KeychainBackend> backend);

private:
    std::optional<QString> read(const QString& account, bool allowUI, const QString& fromService,
                                std::optional<KeychainServiceError>* error) const;
};

} // namespace velmora
