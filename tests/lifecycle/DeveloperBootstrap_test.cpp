// The developer bootstrap against a real settings file and a keychain held in memory: which key
// wins, what is written, and that the key goes nowhere but the keychain.
#include "lifecycle/DeveloperBootstrap.h"

#include "appstate/AppStateTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace velmora;
using namespace velmora::testing;
namespace DB = velmora::DeveloperBootstrap;

namespace {

constexpr char kEnvKey[] = "sk-env-4b1d";
constexpr char kFileKey[] = "sk-file-9a7c";

struct Bench {
    QTemporaryDir dir;
    std::shared_ptr<FakeSecretService> secrets = std::make_shared<FakeSecretService>();
    std::unique_ptr<UserDefaults> defaults;
    Bench() {
        KeychainService::setBackend(secrets);
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.json"));
    }
    ~Bench() { KeychainService::setBackend(nullptr); }
    QString developerFile(const QByteArray& content) {
        const QString path = dir.filePath("dev-secrets.json");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    std::optional<QString> storedKey() { return secrets->item(KeychainService::defaultService, DB::keyAccount); }
    QJsonObject settings() {
        return QJsonDocument::fromJson(defaults->data(DB::settingsKey)).object();
    }
    QByteArray settingsFile() {
        QFile f(dir.filePath("defaults.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

TEST(DeveloperBootstrap, WhichSourceGivesTheKey) {
    struct Case {
        const char* name;
        std::optional<QString> environment;
        QByteArray file;  // empty: no file
        DB::Outcome outcome;
        std::optional<QString> key;
    };
    const Case cases[] = {
        {"both offer one: the environment wins", QString(kEnvKey), R"({"openai_api_key":"sk-file-9a7c"})", DB::Outcome::installed, QString(kEnvKey)},
        {"a blank variable is passed over", QStringLiteral("  \n"), R"({"openai_api_key":"sk-file-9a7c","other":1})", DB::Outcome::installed, QString(kFileKey)},
        {"the key is installed as read", QStringLiteral(" sk-padded "), {}, DB::Outcome::installed, QStringLiteral(" sk-padded ")},
        {"no source", std::nullopt, {}, DB::Outcome::noKeyOffered, std::nullopt},
        {"a number for the key", std::nullopt, R"({"openai_api_key":42})", DB::Outcome::noKeyOffered, std::nullopt},
        {"not an object", std::nullopt, R"(["sk-file-9a7c"])", DB::Outcome::noKeyOffered, std::nullopt},
        {"not JSON", std::nullopt, "openai_api_key=sk", DB::Outcome::noKeyOffered, std::nullopt},
        {"a blank key in the file", std::nullopt, R"({"openai_api_key":" "})", DB::Outcome::noKeyOffered, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        DB::Sources sources{c.environment, c.file.isEmpty() ? b.dir.filePath("absent.json") : b.developerFile(c.file)};
        EXPECT_EQ(DB::run(sources, *b.defaults, KeychainService()), c.outcome);
        EXPECT_EQ(b.storedKey(), c.key);
        if (c.outcome != DB::Outcome::installed) {
            EXPECT_FALSE(b.defaults->contains(DB::settingsKey));
        }
    }
}

TEST(DeveloperBootstrap, WritesTheChatSettingsKeepsOtherMembersAndNeverTheKey) {
    Bench b;
    b.defaults->setData(DB::settingsKey, R"({"model":"old","temperature":0.2,"customMember":"kept","maxTokens":5})");
    LogCapture log;
    EXPECT_EQ(DB::run({QString(kEnvKey), {}}, *b.defaults, KeychainService()), DB::Outcome::installed);
    const QJsonObject s = b.settings();
    EXPECT_EQ(s.value("isChatEnabled"), QJsonValue(true));
    EXPECT_EQ(s.value("provider"), QJsonValue("openai"));
    EXPECT_EQ(s.value("model"), QJsonValue("gpt-5.2"));
    EXPECT_EQ(s.value("temperature"), QJsonValue(1.0));
    EXPECT_EQ(s.value("maxTokens"), QJsonValue(800));
    EXPECT_EQ(s.value("systemPrompt"), QJsonValue(""));
    EXPECT_EQ(s.value("customMember"), QJsonValue("kept"));
    EXPECT_TRUE(log.contains("[Bootstrap] Installed OpenAI API key into AI settings store from developer source"));
    EXPECT_FALSE(log.contains(kEnvKey));
    EXPECT_FALSE(b.settingsFile().contains(kEnvKey));
    EXPECT_EQ(b.storedKey(), QString(kEnvKey));
}

TEST(DeveloperBootstrap, AConfiguredKeyIsLeftAlone) {
    struct Case {
        const char* name;
        QString account;       // empty: none in the keychain
        QByteArray settings;   // empty: none stored
        bool configured;
    };
    const Case cases[] = {
        {"in the keychain", DB::keyAccount, {}, true},
        {"under the older account", DB::legacyKeyAccount, {}, true},
        {"in the settings of an older version", {}, R"({"apiKey":"sk-old"})", true},
        {"a blank legacy member", {}, R"({"apiKey":"   "})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        if (!c.account.isEmpty()) b.secrets->put(KeychainService::defaultService, c.account, QStringLiteral("sk-stored"));
        if (!c.settings.isEmpty()) b.defaults->setData(DB::settingsKey, c.settings);
        const auto outcome = DB::run({QString(kEnvKey), {}}, *b.defaults, KeychainService());
        EXPECT_EQ(outcome, c.configured ? DB::Outcome::alreadyConfigured : DB::Outcome::installed);
        EXPECT_EQ(b.storedKey() == QString(kEnvKey), !c.configured);
    }
    // A stored key of white space only counts as missing.
    Bench b;
    b.secrets->put(KeychainService::defaultService, DB::keyAccount, QStringLiteral(" \t"));
    EXPECT_EQ(DB::run({QString(kEnvKey), {}}, *b.defaults, KeychainService()), DB::Outcome::installed);
}

TEST(DeveloperBootstrap, UnreadableSettingsOrAFailedKeychainChangeNothing) {
    {
        Bench b;
        b.defaults->setData(DB::settingsKey, "{not json");
        EXPECT_EQ(DB::run({QString(kEnvKey), {}}, *b.defaults, KeychainService()), DB::Outcome::failed);
        EXPECT_EQ(b.defaults->data(DB::settingsKey), QByteArray("{not json"));
        EXPECT_FALSE(b.storedKey());
    }
    Bench b;
    b.secrets->failWrites = true;
    LogCapture log;
    EXPECT_EQ(DB::run({QString(kEnvKey), {}}, *b.defaults, KeychainService()), DB::Outcome::failed);
    EXPECT_FALSE(b.defaults->contains(DB::settingsKey));
    EXPECT_FALSE(log.contains(kEnvKey));
}
