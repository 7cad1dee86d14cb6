#include "engine/EngineConfig.h"

#include "engine/EngineText.h"
#include "platform/Clock.h"
#include "platform/JSONFileWriter.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

using namespace enginetext;

EngineDate engineNow() {
    return EngineDate(std::chrono::milliseconds(Clock::instance().now().toMSecsSinceEpoch()));
}

std::string uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::optional<QUuid> uuidFromText(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
}

const std::vector<EngineConfigStatus>& allEngineConfigStatuses() {
    static const std::vector<EngineConfigStatus> all{EngineConfigStatus::verified, EngineConfigStatus::unknown,
                                                     EngineConfigStatus::unavailable};
    return all;
}

std::string_view rawValue(EngineConfigStatus status) {
    switch (status) {
    case EngineConfigStatus::verified: return "Verified";
    case EngineConfigStatus::unknown: return "Unknown";
    case EngineConfigStatus::unavailable: return "Unavailable";
    }
    return "Unknown";
}

std::string_view systemImage(EngineConfigStatus status) {
    switch (status) {
    case EngineConfigStatus::verified: return "checkmark.circle.fill";
    case EngineConfigStatus::unknown: return "questionmark.circle";
    case EngineConfigStatus::unavailable: return "exclamationmark.triangle.fill";
    }
    return "questionmark.circle";
}

std::string_view colorName(EngineConfigStatus status) {
    switch (status) {
    case EngineConfigStatus::verified: return "green";
    case EngineConfigStatus::unknown: return "orange";
    case EngineConfigStatus::unavailable: return "red";
    }
    return "orange";
}

std::string EngineConfigError::errorDescription() const {
    switch (kind) {
    case Kind::invalidOptionValue: return "Invalid value for option '" + optionName + "': " + message;
    case Kind::emptyDisplayName: return "Display name cannot be empty";
    case Kind::emptyExecutablePath: return "Executable path cannot be empty";
    case Kind::executableNotFound: return "Executable file not found";
    case Kind::executableNotExecutable: return "File is not executable";
    case Kind::workingDirectoryNotFound: return "Working directory not found";
    }
    return {};
}

namespace {

bool pathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool pathIsExecutable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::optional<std::string> validateOptionValue(const UCIOptionValue& value, const UCIOptionDefinition& def) {
    using C = UCIOptionValue::Case;
    // A value is written into one "setoption" line; a line break would smuggle in another command.
    if (auto text = value.stringValue(); text && hasLineBreak(*text)) return std::string("Value must not contain a line break");
    if (value.valueCase() == C::boolean && def.kind == UCIOptionKind::check) return std::nullopt;
    if (value.valueCase() == C::integer && def.kind == UCIOptionKind::spin) {
        const auto v = *value.intValue();
        if (def.min && v < *def.min) return "Value " + std::to_string(v) + " is below minimum " + std::to_string(*def.min);
        if (def.max && v > *def.max) return "Value " + std::to_string(v) + " is above maximum " + std::to_string(*def.max);
        return std::nullopt;
    }
    if (value.valueCase() == C::string && def.kind == UCIOptionKind::combo) {
        const auto text = *value.stringValue();
        if (!def.choices) return std::nullopt;
        for (const auto& c : *def.choices)
            if (c == text) return std::nullopt;
        return "Value '" + text + "' is not in allowed choices: " + join(*def.choices, ", ");
    }
    if (value.valueCase() == C::string && def.kind == UCIOptionKind::string) return std::nullopt;
    return "Value type doesn't match option type " + std::string(rawValue(def.kind));
}

} // namespace

std::vector<EngineConfigError> EngineConfig::validate() const {
    using K = EngineConfigError::Kind;
    std::vector<EngineConfigError> errors;
    if (trimWhitespaceAndNewlines(displayName).empty()) errors.push_back({K::emptyDisplayName, {}, {}});
    if (trimWhitespaceAndNewlines(executablePath).empty()) {
        errors.push_back({K::emptyExecutablePath, {}, {}});
    } else if (!pathExists(executablePath)) {
        errors.push_back({K::executableNotFound, {}, {}});
    } else if (!allowNonExecutable && !pathIsExecutable(executablePath)) {
        errors.push_back({K::executableNotExecutable, {}, {}});
    }
    if (workingDirectory && !workingDirectory->empty() && !pathExists(*workingDirectory))
        errors.push_back({K::workingDirectoryNotFound, {}, {}});
    if (!optionDefinitions.empty()) {
        for (const auto& [name, value] : optionOverrides) {
            auto def = optionDefinitions.find(name);
            if (def == optionDefinitions.end()) continue;
            if (auto message = validateOptionValue(value, def->second))
                errors.push_back({K::invalidOptionValue, name, *message});
        }
    }
    return errors;
}

bool EngineConfig::isPathUsable() const {
    return pathExists(executablePath) && (allowNonExecutable || pathIsExecutable(executablePath));
}

bool EngineConfig::doesFileExist() const { return pathExists(executablePath); }

EngineConfigStatus EngineConfig::status(EngineDate now) const {
    if (!isPathUsable()) return EngineConfigStatus::unavailable;
    if (!lastVerifiedAt) return EngineConfigStatus::unknown;
    return now - *lastVerifiedAt < std::chrono::seconds(86400) ? EngineConfigStatus::verified
                                                                : EngineConfigStatus::unknown;
}

std::string EngineConfig::repertoireTag() const {
    if (engineTag) {
        auto tag = trimWhitespaceAndNewlines(*engineTag);
        if (!tag.empty()) return std::string(tag);
    }
    return std::string(trimWhitespaceAndNewlines(displayName));
}

std::optional<UCIOptionValue> EngineConfig::effectiveValue(const std::string& name) const {
    if (auto o = optionOverrides.find(name); o != optionOverrides.end()) return o->second;
    if (auto d = optionDefinitions.find(name); d != optionDefinitions.end()) return d->second.defaultValue;
    return std::nullopt;
}

std::map<std::string, UCIOptionValue> EngineConfig::effectiveOptionValues() const {
    std::map<std::string, UCIOptionValue> values;
    for (const auto& [name, def] : optionDefinitions)
        if (def.defaultValue) values.insert_or_assign(name, *def.defaultValue);
    for (const auto& [name, value] : optionOverrides) values.insert_or_assign(name, value);
    return values;
}

std::string EngineConfig::commandLine() const {
    if (arguments.empty()) return executablePath;
    return executablePath + " " + join(arguments, " ");
}

bool EngineConfig::isSecureOverride(const std::string& name) const {
    auto value = optionOverrides.find(name);
    if (value == optionOverrides.end() || value->second.valueCase() != UCIOptionValue::Case::string) return false;
    if (auto def = optionDefinitions.find(name); def != optionDefinitions.end()) return def->second.isSecure();
    return isSecretOptionName(name);
}

EngineConfig EngineConfig::suggestedConfiguration(const std::string& executablePath, EngineDate createdAt) {
    std::string path = executablePath;
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/'))
        path = QDir::homePath().toStdString() + path.substr(1);
    EngineConfig config;
    config.id = QUuid::createUuid();
    config.displayName = suggestedDisplayName(path);
    config.executablePath = path;
    config.createdAt = createdAt;
    config.sortLinesByScore = prefersScoreSortedLines(config.displayName, path);
    return config;
}

std::string EngineConfig::suggestedDisplayName(const std::string& executablePath) {
    std::string_view component = executablePath;
    while (component.size() > 1 && component.back() == '/') component.remove_suffix(1);
    if (auto slash = component.rfind('/'); slash != std::string_view::npos && component.size() > 1)
        component.remove_prefix(slash + 1);
    if (auto dot = component.rfind('.'); dot != std::string_view::npos && dot > 0) component = component.substr(0, dot);
    const std::string base(component);
    const std::string lower = asciiLower(base);
    if (lower == "lc0") return "Lc0";
    if (lower == "stockfish") return "Stockfish";
    std::string spaced = base;
    for (char& c : spaced)
        if (c == '_' || c == '-') c = ' ';
    const std::string trimmed(trimWhitespaceAndNewlines(spaced));
    if (trimmed.empty()) return base;
    std::string out;
    bool wordStart = true;
    for (char c : trimmed) {
        if (c == ' ') {
            wordStart = true;
            out += c;
            continue;
        }
        if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (!wordStart && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        wordStart = false;
        out += c;
    }
    return out;
}

bool EngineConfig::prefersScoreSortedLines(const std::string& displayName, const std::string& executablePath) {
    const std::string name = asciiLower(displayName);
    const std::string path = asciiLower(executablePath);
    return contains(name, "lc0") || contains(name, "leela") || contains(path, "lc0") || contains(path, "leela");
}

// MARK: JSON

nlohmann::json EngineConfig::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = uuidText(id);
    json["displayName"] = displayName;
    if (engineTag) json["engineTag"] = *engineTag;
    json["executablePath"] = executablePath;
    json["arguments"] = arguments;
    if (workingDirectory) json["workingDirectory"] = *workingDirectory;
    if (environment) json["environment"] = *environment;
    if (elo) json["elo"] = *elo;
    json["allowNonExecutable"] = allowNonExecutable;
    nlohmann::json defs = nlohmann::json::object();
    for (const auto& [name, def] : optionDefinitions) defs[name] = def.toJSON();
    json["optionDefinitions"] = defs;
    nlohmann::json overrides = nlohmann::json::object();
    for (const auto& [name, value] : optionOverrides) overrides[name] = value.toJSON();
    json["optionOverrides"] = overrides;
    json["isDefault"] = isDefault;
    if (lastVerifiedAt) json["lastVerifiedAt"] = formatISO8601(*lastVerifiedAt);
    json["createdAt"] = formatISO8601(createdAt);
    json["sortLinesByScore"] = sortLinesByScore;
    return json;
}

namespace {

const nlohmann::json& required(const nlohmann::json& json, const char* key) {
    if (!json.contains(key)) throw JSONDecodeError(std::string("Engine record has no '") + key + "'.");
    return json.at(key);
}

bool requiredBool(const nlohmann::json& json, const char* key) {
    const auto& v = required(json, key);
    if (!v.is_boolean()) throw JSONDecodeError(std::string("Engine field '") + key + "' is not a boolean.");
    return v.get<bool>();
}

std::string stringOf(const nlohmann::json& v, const char* key) {
    if (!v.is_string()) throw JSONDecodeError(std::string("Engine field '") + key + "' is not a text.");
    return v.get<std::string>();
}

EngineDate dateOf(const nlohmann::json& v, const char* key) {
    auto date = parseISO8601(stringOf(v, key));
    if (!date) throw JSONDecodeError(std::string("Engine field '") + key + "' is not an ISO 8601 date.");
    return *date;
}

bool present(const nlohmann::json& json, const char* key) { return json.contains(key) && !json.at(key).is_null(); }

} // namespace

EngineConfig EngineConfig::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw JSONDecodeError("An engine record is not an object.");
    EngineConfig c;
    auto id = uuidFromText(stringOf(required(json, "id"), "id"));
    if (!id) throw JSONDecodeError("Engine field 'id' is not a UUID.");
    c.id = *id;
    c.displayName = stringOf(required(json, "displayName"), "displayName");
    if (present(json, "engineTag")) c.engineTag = stringOf(json.at("engineTag"), "engineTag");
    c.executablePath = stringOf(required(json, "executablePath"), "executablePath");
    const auto& args = required(json, "arguments");
    if (!args.is_array()) throw JSONDecodeError("Engine field 'arguments' is not an array.");
    for (const auto& a : args) c.arguments.push_back(stringOf(a, "arguments"));
    if (present(json, "workingDirectory")) c.workingDirectory = stringOf(json.at("workingDirectory"), "workingDirectory");
    if (present(json, "environment")) {
        const auto& env = json.at("environment");
        if (!env.is_object()) throw JSONDecodeError("Engine field 'environment' is not an object.");
        std::map<std::string, std::string> values;
        for (const auto& [k, v] : env.items()) values[k] = stringOf(v, "environment");
        c.environment = std::move(values);
    }
    if (present(json, "elo")) {
        const auto& v = json.at("elo");
        if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
            throw JSONDecodeError("Engine field 'elo' is not an integer.");
        c.elo = v.get<std::int64_t>();
    }
    c.allowNonExecutable = requiredBool(json, "allowNonExecutable");
    const auto& defs = required(json, "optionDefinitions");
    if (!defs.is_object()) throw JSONDecodeError("Engine field 'optionDefinitions' is not an object.");
    for (const auto& [k, v] : defs.items()) c.optionDefinitions.insert_or_assign(k, UCIOptionDefinition::fromJSON(v));
    const auto& overrides = required(json, "optionOverrides");
    if (!overrides.is_object()) throw JSONDecodeError("Engine field 'optionOverrides' is not an object.");
    for (const auto& [k, v] : overrides.items()) c.optionOverrides.insert_or_assign(k, UCIOptionValue::fromJSON(v));
    c.isDefault = requiredBool(json, "isDefault");
    if (present(json, "lastVerifiedAt")) c.lastVerifiedAt = dateOf(json.at("lastVerifiedAt"), "lastVerifiedAt");
    c.createdAt = dateOf(required(json, "createdAt"), "createdAt");
    c.sortLinesByScore = requiredBool(json, "sortLinesByScore");
    return c;
}

} // namespace velmora
