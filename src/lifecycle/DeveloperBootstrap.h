#pragma once
// A development setup supplies an OpenAI key without the settings window: from the environment
// variable VELMORA_OPENAI_API_KEY, else from "Velmora/dev-secrets.json" in the application-support
// folder. Only when no key is configured yet, the key goes to the keychain and a working set of
// chat settings into the AI settings. The key is never written anywhere else and never logged.

#include <QString>

#include <optional>

namespace velmora {

class KeychainService;
class UserDefaults;

namespace DeveloperBootstrap {

inline constexpr char environmentVariable[] = "VELMORA_OPENAI_API_KEY";
inline constexpr char settingsKey[] = "ai.settings.v1";
// Where the AI settings keep the OpenAI key; older versions used the second account.
inline constexpr char keyAccount[] = "velmora_openai_api_key";
inline constexpr char legacyKeyAccount[] = "openai_api_key";

struct Sources {
    std::optional<QString> environmentValue;
    QString developerFilePath; // the JSON file with "openai_api_key"
};
// The process environment and the user's application-support folder.
Sources standardSources();

enum class Outcome { alreadyConfigured, noKeyOffered, installed, failed };

Outcome run(const Sources& sources, UserDefaults& defaults, const KeychainService& keychain);
// With the standard sources, settings store and keychain.
Outcome run();

} // namespace DeveloperBootstrap
} // namespace velmora
