#pragma once
// One registered UCI engine: launch fields, announced options and the user's overrides.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUuid>
#include <nlohmann/json.hpp>

#include "engine/UCIOption.h"

namespace velmora {

using EngineDate = std::chrono::system_clock::time_point;

// "now" through the program's injectable clock.
EngineDate engineNow();

// Canonical UUID text: upper-case hexadecimal, 8-4-4-4-12.
std::string uuidText(const QUuid& id);
std::optional<QUuid> uuidFromText(std::string_view text);

enum class EngineConfigStatus { verified, unknown, unavailable };
const std::vector<EngineConfigStatus>& allEngineConfigStatuses();
std::string_view rawValue(EngineConfigStatus status);
std::string_view systemImage(EngineConfigStatus status);
std::string_view colorName(EngineConfigStatus status);

struct EngineConfigError {
    enum class Kind {
        invalidOptionValue,
        emptyDisplayName,
        emptyExecutablePath,
        executableNotFound,
        executableNotExecutable,
        workingDirectoryNotFound
    };
    Kind kind;
    std::string optionName; // invalidOptionValue only
    std::string message;    // invalidOptionValue only

    std::string errorDescription() const;
    bool operator==(const EngineConfigError&) const = default;
};

struct EngineConfig {
    QUuid id;
    std::string displayName;
    std::optional<std::string> engineTag;
    std::string executablePath;
    std::vector<std::string> arguments;
    std::optional<std::string> workingDirectory;
    std::optional<std::map<std::string, std::string>> environment;
    std::optional<std::int64_t> elo;
    bool allowNonExecutable = false;
    std::map<std::string, UCIOptionDefinition> optionDefinitions;
    std::map<std::string, UCIOptionValue> optionOverrides;
    bool isDefault = false;
    std::optional<EngineDate> lastVerifiedAt;
    EngineDate createdAt;
    bool sortLinesByScore = false;

    bool operator==(const EngineConfig&) const = default;

    std::vector<EngineConfigError> validate() const;
    bool isPathUsable() const;
    bool doesFileExist() const;
    EngineConfigStatus status() const { return status(engineNow()); }
    EngineConfigStatus status(EngineDate now) const;
    std::string repertoireTag() const;
    std::optional<UCIOptionValue> effectiveValue(const std::string& name) const;
    std::map<std::string, UCIOptionValue> effectiveOptionValues() const;
    std::string commandLine() const;

    static EngineConfig suggestedConfiguration(const std::string& executablePath, EngineDate createdAt);
    static std::string suggestedDisplayName(const std::string& executablePath);
    static bool prefersScoreSortedLines(const std::string& displayName, const std::string& executablePath);

    // Options whose values are secrets: a text value under a secret-sounding name that is not
    // announced as another kind. They are kept in the keychain, not in files.
    bool isSecureOverride(const std::string& name) const;

    // Dates are written with the engine list files' ISO 8601 form.
    nlohmann::json toJSON() const;
    static EngineConfig fromJSON(const nlohmann::json& json); // throws JSONDecodeError
};

} // namespace velmora
