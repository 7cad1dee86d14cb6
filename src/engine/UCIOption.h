#pragma once
// Engine options as announced by "option" lines, and typed option values.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora {

// Thrown when a stored option definition or value cannot be read.
class JSONDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class UCIOptionKind { check, spin, combo, string, button };

class UCIOptionValue {
public:
    enum class Case { boolean, integer, string };

    static UCIOptionValue makeBool(bool value) { return UCIOptionValue(value); }
    static UCIOptionValue makeInt(std::int64_t value) { return UCIOptionValue(value); }
    static UCIOptionValue makeString(std::string value) { return UCIOptionValue(std::move(value)); }

    // The value a text stands for under a kind; nothing when it does not convert.
    static std::optional<UCIOptionValue> fromString(std::string_view text, UCIOptionKind kind);

    Case valueCase() const { return static_cast<Case>(value_.index()); }
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> intValue() const;
    std::optional<std::string> stringValue() const;

    std::string uciString() const;
    std::string displayString() const;

    bool operator==(const UCIOptionValue&) const = default;

    nlohmann::json toJSON() const;
    static UCIOptionValue fromJSON(const nlohmann::json& json); // throws JSONDecodeError

private:
    explicit UCIOptionValue(bool v) : value_(v) {}
    explicit UCIOptionValue(std::int64_t v) : value_(v) {}
    explicit UCIOptionValue(std::string v) : value_(std::move(v)) {}
    std::variant<bool, std::int64_t, std::string> value_;
};

struct UCIOptionDefinition {
    std::string name;
    UCIOptionKind kind = UCIOptionKind::string;
    std::optional<UCIOptionValue> defaultValue;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    std::optional<std::vector<std::string>> choices;

    bool operator==(const UCIOptionDefinition&) const = default;

    // The definition announced by one engine line, or nothing.
    static std::optional<UCIOptionDefinition> parse(std::string_view line);

    bool isImportant() const;
    int displayPriority() const;
    bool isSecure() const;

    static const std::vector<UCIOptionDefinition>& commonOptions();
    static std::optional<UCIOptionDefinition> commonOption(std::string_view name);

    nlohmann::json toJSON() const;
    static UCIOptionDefinition fromJSON(const nlohmann::json& json); // throws JSONDecodeError
};

const std::vector<UCIOptionKind>& allUCIOptionKinds();
std::string_view rawValue(UCIOptionKind kind);
std::optional<UCIOptionKind> uciOptionKindFromRaw(std::string_view raw);
std::string_view displayName(UCIOptionKind kind);
bool hasValue(UCIOptionKind kind);

// True for option names that hold secrets ("password", "key", "secret"); such values stay out of
// files and logs.
bool isSecretOptionName(std::string_view name);

} // namespace velmora

template <>
struct std::hash<velmora::UCIOptionValue> {
    size_t operator()(const velmora::UCIOptionValue& v) const noexcept;
};
template <>
struct std::hash<velmora::UCIOptionDefinition> {
    size_t operator()(const velmora::UCIOptionDefinition& d) const noexcept;
};
