#include "lifecycle/DeveloperBootstrap.h"

#include "platform/KeychainService.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/VelmoraDirectory.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::DeveloperBootstrap {

namespace {
using Cat = Log::Category;

bool isPresent(const std::optional<QString>& value) { return value && !value->trimmed().isEmpty(); }

// A developer file can be anything; a secrets file is small.
constexpr qint64 kMaxDeveloperFileBytes = 64 * 1024;

std::optional<QString> keyFromDeveloperFile(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDeveloperFileBytes) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("openai_api_key"));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// The stored settings object; none with `malformed` set when something unreadable is stored.
std::optional<QJsonObject> storedSettings(const UserDefaults& defaults, bool& malformed) {
    malformed = false;
    const QVariant stored = defaults.object(QString::fromLatin1(settingsKey));
    if (!stored.isValid() || stored.isNull()) return std::nullopt;
    QByteArray bytes;
    if (stored.typeId() == QMetaType::QByteArray) bytes = stored.toByteArray();
    else if (stored.typeId() == QMetaType::QString) bytes = stored.toString().toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        malformed = true;
        return std::nullopt;
    }
    return document.object();
}
} // namespace

Sources standardSources() {
    Sources s;
    if (qEnvironmentVariableIsSet(environmentVariable)) s.environmentValue = qEnvironmentVariable(environmentVariable);
    s.developerFilePath = QDir(AppFolders::applicationSupportVelmoraDirectory()).filePath(QStringLiteral("dev-secrets.json"));
    return s;
}

Outcome run(const Sources& sources, UserDefaults& defaults, const KeychainService& keychain) {
    bool malformed = false;
    std::optional<QJsonObject> settings = storedSettings(defaults, malformed);
    // Settings of older versions kept the key in the object itself.
    std::optional<QString> legacyMember;
    if (settings && settings->value(QStringLiteral("apiKey")).isString()) legacyMember = settings->value(QStringLiteral("apiKey")).toString();
    const bool configured = isPresent(keychain.get(QString::fromLatin1(keyAccount))) ||
                            isPresent(keychain.get(QString::fromLatin1(legacyKeyAccount))) || isPresent(legacyMember);
    if (configured) return Outcome::alreadyConfigured;

    std::optional<QString> key;
    if (isPresent(sources.environmentValue)) key = sources.environmentValue;
    else if (auto fromFile = keyFromDeveloperFile(sources.developerFilePath); isPresent(fromFile)) key = fromFile;
    if (!key) return Outcome::noKeyOffered;
    // Settings that cannot be read are left exactly as they are.
    if (malformed) return Outcome::failed;

    QJsonObject object = settings.value_or(QJsonObject());
    object.insert(QStringLiteral("isChatEnabled"), true);
    object.insert(QStringLiteral("provider"), QStringLiteral("openai"));
    object.insert(QStringLiteral("model"), QStringLiteral("gpt-5.2"));
    object.insert(QStringLiteral("temperature"), 1.0);
    object.insert(QStringLiteral("maxTokens"), 800);
    object.insert(QStringLiteral("systemPrompt"), QString());
    // The key first: chat settings that name a provider without its key would help nobody.
    if (const KeychainWriteResult written = keychain.set(*key, QString::fromLatin1(keyAccount)); !written.succeeded()) {
        VLOG_ERROR(Cat::Service, QStringLiteral("[Bootstrap] Could not store the developer OpenAI API key: ") + written->description());
        return Outcome::failed;
    }
    defaults.setData(QString::fromLatin1(settingsKey), QJsonDocument(object).toJson(QJsonDocument::Compact));
    VLOG_INFO(Cat::Service, "[Bootstrap] Installed OpenAI API key into AI settings store from developer source");
    return Outcome::installed;
}

Outcome run() { return run(standardSources(), UserDefaults::standard(), KeychainService()); }

} // namespace velmora::DeveloperBootstrap
