#pragma once
// One free-form JSON value. Holds any value; only coding and equality look at its kind.
#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "chess/Coding.h"

namespace velmora {

// The no-value marker that a JSON null reads as.
struct NullMarker {};

class AnyCodable {
public:
    using List = std::vector<std::any>;                 // plain values, never wrappers
    using Dictionary = std::map<std::string, std::any>;  // plain values, never wrappers

    AnyCodable() : value_(NullMarker{}) {}
    // Wraps the value unchanged, except that C++'s plain signed integers (int, long, long long)
    // are held as int64_t and a C string as std::string, so literals code as expected.
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, AnyCodable>>>
    AnyCodable(T&& v) : value_(normalize(std::forward<T>(v))) {}

    const std::any& value() const { return value_; }

    // Typed read of the wrapped value; nothing when it holds another type.
    template <class T>
    std::optional<T> as() const {
        if (const T* p = std::any_cast<T>(&value_)) return *p;
        return std::nullopt;
    }

    JSON toJSON() const;
    // Never fails for a JSON value: anything unreadable becomes the null marker.
    static AnyCodable fromJSON(const JSON& j);

    // Booleans, integers, doubles and texts compare by value; lists, dictionaries, nulls never equal.
    friend bool operator==(const AnyCodable& a, const AnyCodable& b);

private:
    template <class T>
    static std::any normalize(T&& v) {
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, int> || std::is_same_v<D, long> || std::is_same_v<D, long long>)
            return std::any(int64_t(v));
        else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
            return std::any(std::string(v));
        else if constexpr (std::is_array_v<std::remove_reference_t<T>>)
            return std::any(std::string(v));
        else
            return std::any(std::forward<T>(v));
    }
    std::any value_;
};

using AnyCodableMap = std::map<std::string, AnyCodable>;

// Typed dictionary lookup: the value under `key` when present and of type T, otherwise nothing.
template <class T>
std::optional<T> lookup(const AnyCodableMap& dict, const std::string& key) {
    auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    return it->second.template as<T>();
}

void to_json(JSON& j, const AnyCodable& v);
void from_json(const JSON& j, AnyCodable& v);

}  // namespace velmora
