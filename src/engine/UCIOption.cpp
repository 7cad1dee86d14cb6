#include "engine/UCIOption.h"

#include "engine/EngineText.h"

#include <array>
#include <map>

namespace velmora {

using namespace enginetext;

const std::vector<UCIOptionKind>& allUCIOptionKinds() {
    static const std::vector<UCIOptionKind> kinds{UCIOptionKind::check, UCIOptionKind::spin, UCIOptionKind::combo,
                                                  UCIOptionKind::string, UCIOptionKind::button};
    return kinds;
}

std::string_view rawValue(UCIOptionKind kind) {
    switch (kind) {
    case UCIOptionKind::check: return "check";
    case UCIOptionKind::spin: return "spin";
    case UCIOptionKind::combo: return "combo";
    case UCIOptionKind::string: return "string";
    case UCIOptionKind::button: return "button";
    }
    return "string";
}

std::optional<UCIOptionKind> uciOptionKindFromRaw(std::string_view raw) {
    for (auto kind : allUCIOptionKinds())
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::string_view displayName(UCIOptionKind kind) {
    switch (kind) {
    case UCIOptionKind::check: return "Checkbox";
    case UCIOptionKind::spin: return "Number";
    case UCIOptionKind::combo: return "Selection";
    case UCIOptionKind::string: return "Text";
    case UCIOptionKind::button: return "Action";
    }
    return "Text";
}

bool hasValue(UCIOptionKind kind) { return kind != UCIOptionKind::button; }

bool isSecretOptionName(std::string_view name) {
    const std::string lower = asciiLower(name);
    return contains(lower, "password") || contains(lower, "key") || contains(lower, "secret");
}

// MARK: values

std::optional<UCIOptionValue> UCIOptionValue::fromString(std::string_view text, UCIOptionKind kind) {
    const std::string_view trimmed = trimWhitespaceAndNewlines(text);
    switch (kind) {
    case UCIOptionKind::check: {
        const std::string lower = asciiLower(trimmed);
        if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return makeBool(true);
        if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return makeBool(false);
        return std::nullopt;
    }
    case UCIOptionKind::spin: {
        auto number = parseInt64(trimmed);
        if (!number) return std::nullopt;
        return makeInt(*number);
    }
    case UCIOptionKind::combo:
    case UCIOptionKind::string: return makeString(std::string(trimmed));
    case UCIOptionKind::button: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> UCIOptionValue::boolValue() const {
    if (auto* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
}
std::optional<std::int64_t> UCIOptionValue::intValue() const {
    if (auto* v = std::get_if<std::int64_t>(&value_)) return *v;
    return std::nullopt;
}
std::optional<std::string> UCIOptionValue::stringValue() const {
    if (auto* v = std::get_if<std::string>(&value_)) return *v;
    return std::nullopt;
}

std::string UCIOptionValue::uciString() const {
    switch (valueCase()) {
    case Case::boolean: return std::get<bool>(value_) ? "true" : "false";
    case Case::integer: return std::to_string(std::get<std::int64_t>(value_));
    case Case::string: return std::get<std::string>(value_);
    }
    return {};
}

std::string UCIOptionValue::displayString() const {
    switch (valueCase()) {
    case Case::boolean: return std::get<bool>(value_) ? "\u2713" : "\u2717";
    case Case::integer: return std::to_string(std::get<std::int64_t>(value_));
    case Case::string: {
        const auto& s = std::get<std::string>(value_);
        return s.empty() ? "(empty)" : s;
    }
    }
    return {};
}

nlohmann::json UCIOptionValue::toJSON() const {
    nlohmann::json payload = nlohmann::json::object();
    switch (valueCase()) {
    case Case::boolean: payload["_0"] = std::get<bool>(value_); return {{"bool", payload}};
    case Case::integer: payload["_0"] = std::get<std::int64_t>(value_); return {{"int", payload}};
    case Case::string: payload["_0"] = std::get<std::string>(value_); return {{"string", payload}};
    }
    return {};
}

UCIOptionValue UCIOptionValue::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw JSONDecodeError("Expected an object for an option value.");
    int found = 0;
    for (const char* key : {"bool", "int", "string"})
        if (json.contains(key)) ++found;
    if (found != 1) throw JSONDecodeError("Invalid number of keys found, expected one.");
    auto payload = [&](const char* key) -> const nlohmann::json& {
        const auto& inner = json.at(key);
        if (!inner.is_object() || !inner.contains("_0")) throw JSONDecodeError("Missing option value payload.");
        return inner.at("_0");
    };
    if (json.contains("bool")) {
        const auto& p = payload("bool");
        if (!p.is_boolean()) throw JSONDecodeError("Option value payload is not a boolean.");
        return makeBool(p.get<bool>());
    }
    if (json.contains("int")) {
        const auto& p = payload("int");
        if (!p.is_number_integer()) throw JSONDecodeError("Option value payload is not an integer.");
        if (p.is_number_unsigned() && p.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw JSONDecodeError("Option value payload is out of range.");
        return makeInt(p.get<std::int64_t>());
    }
    const auto& p = payload("string");
    if (!p.is_string()) throw JSONDecodeError("Option value payload is not a string.");
    return makeString(p.get<std::string>());
}

// MARK: definitions

std::optional<UCIOptionDefinition> UCIOptionDefinition::parse(std::string_view line) {
    constexpr std::string_view prefix = "option ";
    if (!startsWith(line, prefix)) return std::nullopt;
    const auto tokens = splitKeepingEmpty(line.substr(prefix.size()), ' ');
    const int count = static_cast<int>(tokens.size());
    if (count < 4) return std::nullopt;

    // The last "name", "type", "default", "min" and "max" and every "var" are keywords; a value
    // runs from its keyword to the next keyword. One pass finds them, one pass links each token to
    // the keyword after it, so a line of 100,000 choices costs no more than its length.
    int namePos = -1, typePos = -1, defaultPos = -1, minPos = -1, maxPos = -1;
    std::vector<int> varPositions;
    for (int i = 0; i < count; ++i) {
        const auto& t = tokens[static_cast<size_t>(i)];
        if (t == "name") namePos = i;
        else if (t == "type") typePos = i;
        else if (t == "default") defaultPos = i;
        else if (t == "min") minPos = i;
        else if (t == "max") maxPos = i;
        else if (t == "var") varPositions.push_back(i);
    }

    if (namePos < 0 || typePos < 0 || namePos + 1 >= count || typePos + 1 >= count) return std::nullopt;
    auto kind = uciOptionKindFromRaw(tokens[static_cast<size_t>(typePos + 1)]);
    if (!kind) return std::nullopt;

    std::vector<int> nextKeyword(static_cast<size_t>(count) + 1, count);
    {
        std::vector<char> isKeyword(static_cast<size_t>(count), 0);
        for (int p : {namePos, typePos, defaultPos, minPos, maxPos})
            if (p >= 0) isKeyword[static_cast<size_t>(p)] = 1;
        for (int p : varPositions) isKeyword[static_cast<size_t>(p)] = 1;
        for (int i = count - 1; i >= 0; --i)
            nextKeyword[static_cast<size_t>(i)] = isKeyword[static_cast<size_t>(i)] ? i : nextKeyword[static_cast<size_t>(i) + 1];
    }
    auto valueAt = [&](int p) {
        const int end = nextKeyword[static_cast<size_t>(p) + 1];
        std::string value;
        for (int i = p + 1; i < end; ++i) {
            if (i > p + 1) value += ' ';
            value += tokens[static_cast<size_t>(i)];
        }
        return value;
    };

    UCIOptionDefinition def;
    def.name = valueAt(namePos);
    def.kind = *kind;
    if (defaultPos >= 0 && defaultPos + 1 < count) def.defaultValue = UCIOptionValue::fromString(valueAt(defaultPos), *kind);
    if (*kind == UCIOptionKind::spin) {
        if (minPos >= 0 && minPos + 1 < count) def.min = parseInt64(tokens[static_cast<size_t>(minPos + 1)]);
        if (maxPos >= 0 && maxPos + 1 < count) def.max = parseInt64(tokens[static_cast<size_t>(maxPos + 1)]);
    }
    if (*kind == UCIOptionKind::combo) {
        std::vector<std::string> choices;
        choices.reserve(varPositions.size());
        for (int p : varPositions)
            if (p + 1 < count) choices.push_back(valueAt(p));
        def.choices = std::move(choices);
    }
    return def;
}

namespace {
constexpr std::array<std::pair<std::string_view, int>, 6> kImportant{{
    {"hash", 1}, {"threads", 2}, {"multipv", 3}, {"ponder", 4}, {"skill level", 5}, {"strength", 6}}};
}

bool UCIOptionDefinition::isImportant() const { return displayPriority() != 100; }

int UCIOptionDefinition::displayPriority() const {
    const std::string lower = asciiLower(name);
    for (const auto& [n, p] : kImportant)
        if (lower == n) return p;
    return 100;
}

bool UCIOptionDefinition::isSecure() const { return kind == UCIOptionKind::string && isSecretOptionName(name); }

const std::vector<UCIOptionDefinition>& UCIOptionDefinition::commonOptions() {
    static const std::vector<UCIOptionDefinition> options{
        {"Hash", UCIOptionKind::spin, UCIOptionValue::makeInt(16), 1, 1024, std::nullopt},
        {"Threads", UCIOptionKind::spin, UCIOptionValue::makeInt(1), 1, 128, std::nullopt},
        {"MultiPV", UCIOptionKind::spin, UCIOptionValue::makeInt(1), 1, 500, std::nullopt},
        {"Ponder", UCIOptionKind::check, UCIOptionValue::makeBool(false), std::nullopt, std::nullopt, std::nullopt},
        {"OwnBook", UCIOptionKind::check, UCIOptionValue::makeBool(true), std::nullopt, std::nullopt, std::nullopt},
        {"Book File", UCIOptionKind::string, UCIOptionValue::makeString(""), std::nullopt, std::nullopt, std::nullopt},
    };
    return options;
}

std::optional<UCIOptionDefinition> UCIOptionDefinition::commonOption(std::string_view name) {
    const std::string lower = asciiLower(name);
    for (const auto& option : commonOptions())
        if (asciiLower(option.name) == lower) return option;
    return std::nullopt;
}

nlohmann::json UCIOptionDefinition::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["name"] = name;
    json["kind"] = std::string(rawValue(kind));
    if (defaultValue) json["defaultValue"] = defaultValue->toJSON();
    if (min) json["min"] = *min;
    if (max) json["max"] = *max;
    if (choices) json["choices"] = *choices;
    return json;
}

namespace {
std::optional<std::int64_t> optionalInt(const nlohmann::json& json, const char* key) {
    if (!json.contains(key) || json.at(key).is_null()) return std::nullopt;
    const auto& v = json.at(key);
    if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
        throw JSONDecodeError(std::string("Option field '") + key + "' is not an integer.");
    return v.get<std::int64_t>();
}
} // namespace

UCIOptionDefinition UCIOptionDefinition::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw JSONDecodeError("Expected an object for an option definition.");
    if (!json.contains("name") || !json.at("name").is_string()) throw JSONDecodeError("Option definition has no valid 'name'.");
    if (!json.contains("kind") || !json.at("kind").is_string()) throw JSONDecodeError("Option definition has no valid 'kind'.");
    UCIOptionDefinition def;
    def.name = json.at("name").get<std::string>();
    auto kind = uciOptionKindFromRaw(json.at("kind").get<std::string>());
    if (!kind) throw JSONDecodeError("Unknown option kind '" + json.at("kind").get<std::string>() + "'.");
    def.kind = *kind;
    if (json.contains("defaultValue") && !json.at("defaultValue").is_null())
        def.defaultValue = UCIOptionValue::fromJSON(json.at("defaultValue"));
    def.min = optionalInt(json, "min");
    def.max = optionalInt(json, "max");
    if (json.contains("choices") && !json.at("choices").is_null()) {
        const auto& c = json.at("choices");
        if (!c.is_array()) throw JSONDecodeError("Option field 'choices' is not an array.");
        std::vector<std::string> choices;
        for (const auto& item : c) {
            if (!item.is_string()) throw JSONDecodeError("Option choice is not a string.");
            choices.push_back(item.get<std::string>());
        }
        def.choices = std::move(choices);
    }
    return def;
}

} // namespace velmora

size_t std::hash<velmora::UCIOptionValue>::operator()(const velmora::UCIOptionValue& v) const noexcept {
    size_t seed = static_cast<size_t>(v.valueCase()) * 0x9e3779b97f4a7c15ULL;
    if (auto b = v.boolValue()) return seed ^ std::hash<bool>{}(*b);
    if (auto i = v.intValue()) return seed ^ std::hash<std::int64_t>{}(*i);
    return seed ^ std::hash<std::string>{}(*v.stringValue());
}

size_t std::hash<velmora::UCIOptionDefinition>::operator()(const velmora::UCIOptionDefinition& d) const noexcept {
    size_t h = std::hash<std::string>{}(d.name);
    auto mix = [&h](size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>{}(velmora::rawValue(d.kind)));
    if (d.defaultValue) mix(std::hash<velmora::UCIOptionValue>{}(*d.defaultValue));
    if (d.min) mix(std::hash<std::int64_t>{}(*d.min));
    if (d.max) mix(std::hash<std::int64_t>{}(*d.max));
    if (d.choices)
        for (const auto& c : *d.choices) mix(std::hash<std::string>{}(c));
    return h;
}
