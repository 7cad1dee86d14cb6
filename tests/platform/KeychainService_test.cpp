#include "platform/KeychainService.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace velmora;

namespace {

// Installs a fresh memory store for one test and clears the disabling switch.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("VELMORA_DISABLE_KEYCHAIN");
        wasSet_ = qEnvironmentVariableIsSet("VELMORA_DISABLE_KEYCHAIN");
        qunsetenv("VELMORA_DISABLE_KEYCHAIN");
        store = std::make_shared<MemoryKeychainBackend>();
        KeychainService::setBackend(store);
    }
    void TearDown() override {
        KeychainService::setBackend(nullptr);
        if (wasSet_) qputenv("VELMORA_DISABLE_KEYCHAIN", saved_);
        else qunsetenv("VELMORA_DISABLE_KEYCHAIN");
    }
    std::shared_ptr<MemoryKeychainBackend> store;
    KeychainService keychain;

private:
    QByteArray saved_;
    bool wasSet_ = false;
};

// A store that fails every call with one status.
class FailingBackend final : public KeychainBackend {
public:
    ReadResult read(const QString&, const QString&, bool) override { return {ReadStatus::failed, {}, 7, "denied by policy"}; }
    WriteResult write(const QString&, const QString&, const QByteArray&) override { return {false, false, 7, {}}; }
    WriteResult remove(const QString&, const QString&) override { return {false, false, 7, "locked"}; }
};

} // namespace

TEST_F(KeychainTest, SetGetDelete) {
    EXPECT_FALSE(keychain.set("tok-123", "lichess_api_token"));
    EXPECT_EQ(keychain.get("lichess_api_token"), QString("tok-123"));
    EXPECT_TRUE(store->contains("com.velmora.velmora", "lichess_api_token"));
    EXPECT_FALSE(keychain.deleteItem("lichess_api_token"));
    EXPECT_FALSE(keychain.get("lichess_api_token"));
    EXPECT_FALSE(keychain.deleteItem("lichess_api_token")) << "deleting nothing succeeds";
}

TEST_F(KeychainTest, LegacyItemIsCopiedForwardAndKept) {
    store->write("com.velmora.ai", "openai_api_key", "sk-old");
    EXPECT_EQ(keychain.get("openai_api_key"), QString("sk-old"));
    EXPECT_TRUE(store->contains("com.velmora.velmora", "openai_api_key"));
    EXPECT_TRUE(store->contains("com.velmora.ai", "openai_api_key"));
}

TEST_F(KeychainTest, CurrentServiceWinsAndDeleteRemovesBoth) {
    store->write("com.velmora.ai", "k", "old");
    store->write("com.velmora.velmora", "k", "new");
    EXPECT_EQ(keychain.get("k"), QString("new"));
    EXPECT_FALSE(keychain.deleteItem("k"));
    EXPECT_FALSE(store->contains("com.velmora.ai", "k"));
    EXPECT_FALSE(store->contains("com.velmora.velmora", "k"));
}

TEST_F(KeychainTest, DisablingSwitch) {
    struct Case {
        const char* value;
        bool disabled;
    };
    const Case cases[] = {{"YES", true}, {"True", true}, {"1", true}, {"0", false}, {"on", false}, {"", false}};
    for (const auto& c : cases) {
        store->clear();
        qputenv("VELMORA_DISABLE_KEYCHAIN", c.value);
        EXPECT_EQ(KeychainService::isDisabled(), c.disabled) << c.value;
        EXPECT_FALSE(keychain.set("v", "acct")) << "writes succeed either way";
        EXPECT_EQ(store->contains("com.velmora.velmora", "acct"), !c.disabled) << c.value;
        store->write("com.velmora.velmora", "acct", "v");
        EXPECT_EQ(keychain.get("acct").has_value(), !c.disabled) << c.value;
    }
}

TEST_F(KeychainTest, UndecodableBytesReadAsNoValue) {
    store->write("com.velmora.velmora", "bad", QByteArray("\xff\xfe", 2));
    std::optional<KeychainServiceError> error;
    EXPECT_FALSE(keychain.get("bad", false, &error));
    EXPECT_FALSE(error);
}

TEST_F(KeychainTest, UnencodableStringIsAConversionError) {
    const QString loneSurrogate(QChar(0xD800));
    const auto error = keychain.set(loneSurrogate, "acct");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, KeychainServiceError::dataConversionFailed());
    EXPECT_EQ(error->description(), "The saved Keychain value could not be decoded.");
}

TEST_F(KeychainTest, StoreErrorsCarryTheStatus) {
    KeychainService::setBackend(std::make_shared<FailingBackend>());
    std::optional<KeychainServiceError> error;
    EXPECT_FALSE(keychain.get("a", false, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Keychain error 7: denied by policy");
    const auto setError = keychain.set("x", "a");
    ASSERT_TRUE(setError);
    EXPECT_EQ(setError->description(), "Keychain error 7: Unknown Keychain error");
    EXPECT_EQ(*setError, KeychainServiceError::unexpectedStatus(7));
    EXPECT_FALSE(*setError == KeychainServiceError::unexpectedStatus(8));
}

// Talks to the desktop secret service when one runs; uses a throw-away service name.
TEST(QtKeychainBackend, SmokeAgainstSecretService) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    QtKeychainBackend backend;
    const QString service = "com.velmora.test." + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto written = backend.write(service, "acct", "secret ✓");
    if (!written.ok) GTEST_SKIP() << "no secret service: " << written.message.toStdString();
    const auto read = backend.read(service, "acct", false);
    EXPECT_EQ(read.status, KeychainBackend::ReadStatus::found);
    EXPECT_EQ(QString::fromUtf8(read.data), QString("secret ✓"));
    EXPECT_TRUE(backend.remove(service, "acct").ok);
    EXPECT_EQ(backend.read(service, "acct", false).status, KeychainBackend::ReadStatus::notFound);
}

// Without a session bus the default store keeps secrets in memory instead of failing (or
// writing them to a file).
TEST(KeychainServiceDefault, FallsBackToMemoryWithoutSecretService) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus is present";
    const QByteArray saved = qgetenv("VELMORA_DISABLE_KEYCHAIN");
    qunsetenv("VELMORA_DISABLE_KEYCHAIN");
    KeychainService::setBackend(nullptr);
    KeychainService keychain;
    keychain.service = "com.velmora.test.fallback";
    keychain.legacyServices.clear();
    const auto error = keychain.set("value", "acct");
    EXPECT_FALSE(error) << (error ? error->description().toStdString() : "");
    EXPECT_TRUE(error.keptForSessionOnly) << "the caller can tell the user the secret will not last";
    EXPECT_EQ(keychain.get("acct"), QString("value"));
    EXPECT_FALSE(keychain.deleteItem("acct"));
    if (!saved.isEmpty()) qputenv("VELMORA_DISABLE_KEYCHAIN", saved);
}

TEST_F(KeychainTest, WritesSayWhetherTheSecretOutlivesTheSession) {
    // The memory store is what stands in when no secret service runs.
    const auto kept = keychain.set("tok", "acct");
    EXPECT_TRUE(kept.succeeded());
    EXPECT_TRUE(kept.keptForSessionOnly);

    class LastingStore final : public KeychainBackend {
    public:
        ReadResult read(const QString&, const QString&, bool) override { return {}; }
        WriteResult write(const QString&, const QString&, const QByteArray&) override { return {}; }
        WriteResult remove(const QString&, const QString&) override { return {}; }
    };
    KeychainService::setBackend(std::make_shared<LastingStore>());
    const auto lasting = keychain.set("tok", "acct");
    EXPECT_TRUE(lasting.succeeded());
    EXPECT_FALSE(lasting.keptForSessionOnly);

    KeychainService::setBackend(std::make_shared<FailingBackend>());
    EXPECT_FALSE(keychain.set("tok", "acct").keptForSessionOnly);
}

// A read without UI from a locked store would raise the unlock prompt: it reads as no value and
// never reaches the store; with UI allowed the store is asked.
TEST(QtKeychainBackend, LockedStoreIsLeftAloneWithoutUI) {
    std::atomic<int> probes{0};
    QtKeychainBackend backend([&]() -> std::optional<bool> {
        ++probes;
        return true;
    });
    QElapsedTimer timer;
    timer.start();
    const auto r = backend.read("com.velmora.test.locked", "acct", false);
    EXPECT_EQ(r.status, KeychainBackend::ReadStatus::interactionNotAllowed);
    EXPECT_EQ(probes.load(), 1);
    EXPECT_LT(timer.elapsed(), 2000);

    KeychainService::setBackend(std::make_shared<QtKeychainBackend>([] { return std::optional<bool>(true); }));
    std::optional<KeychainServiceError> error;
    KeychainService keychain;
    keychain.legacyServices.clear();
    const QByteArray saved = qgetenv("VELMORA_DISABLE_KEYCHAIN");
    qunsetenv("VELMORA_DISABLE_KEYCHAIN");
    EXPECT_FALSE(keychain.get("acct", false, &error));
    EXPECT_FALSE(error) << "a locked store is no value, not an error";
    if (!saved.isEmpty()) qputenv("VELMORA_DISABLE_KEYCHAIN", saved);
    KeychainService::setBackend(nullptr);
}

namespace {

// A private message bus for one test, with the fake secret service on it when asked.
class PrivateBus {
public:
    PrivateBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (QProcess* p : {&service_, &daemon_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    bool ok() const { return !address_.isEmpty(); }
    bool serve(const char* lockState) {
        service_.start(VELMORA_FAKE_SECRET_SERVICE, {address_, lockState});
        return service_.waitForStarted(5000) && service_.waitForReadyRead(5000) && service_.readLine().startsWith("READY");
    }
    QDBusConnection connection() { return QDBusConnection::connectToBus(address_, connectionName_); }

private:
    QProcess daemon_;
    QProcess service_;
    QString address_;
    QString connectionName_ = "velmora-keychain-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace

TEST(QtKeychainBackend, SecretServiceLockStateIsReadFromTheBus) {
    struct Case {
        const char* service; // nullptr: no secret service on the bus
        std::optional<bool> locked;
    };
    const Case cases[] = {{"locked", true}, {"unlocked", false}, {nullptr, std::nullopt}};
    for (const Case& c : cases) {
        PrivateBus bus;
        if (!bus.ok()) GTEST_SKIP() << "dbus-daemon could not be started";
        if (c.service) {
            ASSERT_TRUE(bus.serve(c.service)) << c.service;
        }
        EXPECT_EQ(QtKeychainBackend::secretServiceLocked(bus.connection()), c.locked) << (c.service ? c.service : "none");
    }
    EXPECT_EQ(QtKeychainBackend::secretServiceLocked(QDBusConnection("not-connected")), std::nullopt);
}
