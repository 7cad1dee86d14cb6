#pragma once
// Strict readers for JSON members: required members must be present, not null and of their kind;
// optional members read as absent when missing or null. Failures throw DecodingError naming the key.
#include <cstdint>
#include <optional>
#include <string>

#include "chess/Coding.h"

namespace velmora::jsonfields {

[[noreturn]] void typeMismatch(const std::string& key, const char* expected);
[[noreturn]] void keyNotFound(const std::string& key);

// The member itself; throws when missing or null. `j` must be an object.
const JSON& require(const JSON& j, const char* key);
// The member, or nothing when missing or null.
const JSON* optional(const JSON& j, const char* key);
void requireObject(const JSON& j, const std::string& what);

// Integers: JSON integers, or floats with no fraction; anything else is a type mismatch.
std::optional<int64_t> integerValue(const JSON& v);
int64_t asInt64(const JSON& v, const std::string& key);
uint64_t asUInt64(const JSON& v, const std::string& key);
std::string asString(const JSON& v, const std::string& key);
bool asBool(const JSON& v, const std::string& key);

inline int64_t requireInt(const JSON& j, const char* key) { return asInt64(require(j, key), key); }
inline std::string requireString(const JSON& j, const char* key) { return asString(require(j, key), key); }
inline std::optional<int64_t> optionalInt(const JSON& j, const char* key) {
    if (const JSON* v = optional(j, key)) return asInt64(*v, key);
    return std::nullopt;
}
inline std::optional<std::string> optionalString(const JSON& j, const char* key) {
    if (const JSON* v = optional(j, key)) return asString(*v, key);
    return std::nullopt;
}

template <class T>
void putOptional(JSON& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
}

}  // namespace velmora::jsonfields
