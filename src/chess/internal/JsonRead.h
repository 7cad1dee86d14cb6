#pragma once
// Strict readers for the coded records: required keys, exact kinds, no defaults.
#include <cstdint>
#include <optional>
#include <string>

#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora::jsonread {

[[noreturn]] inline void mismatch(const char* what) {
    throw DecodingError(DecodingError::Kind::typeMismatch, std::string("Expected to decode ") + what + " but found another value.");
}

inline void requireObject(const JSON& j) {
    if (!j.is_object()) mismatch("Dictionary<String, Any>");
}

inline const JSON& require(const JSON& j, const char* key) {
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end())
        throw DecodingError(DecodingError::Kind::keyNotFound, std::string("No value associated with key \"") + key + "\".");
    if (it->is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, std::string("Expected value for key \"") + key + "\" but found null.");
    return *it;
}

// Missing or null: nothing.
inline const JSON* optional(const JSON& j, const char* key) {
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

inline bool asBool(const JSON& v) {
    if (!v.is_boolean()) mismatch("Bool");
    return v.get<bool>();
}
inline std::string asString(const JSON& v) {
    if (!v.is_string()) mismatch("String");
    return v.get<std::string>();
}
inline int64_t asInt64(const JSON& v) {
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX))
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Number does not fit in Int.");
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // A whole number written with a fraction part still reads as an integer.
        if (d == double(int64_t(d)) && d >= -9.2e18 && d <= 9.2e18) return int64_t(d);
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Number does not fit in Int.");
    }
    mismatch("Int");
}
inline int asInt(const JSON& v) {
    int64_t x = asInt64(v);
    if (x < INT32_MIN || x > INT32_MAX) throw DecodingError(DecodingError::Kind::dataCorrupted, "Number does not fit in Int.");
    return int(x);
}

inline Uuid decodeUuid(const JSON& v) {
    auto u = Uuid::fromString(asString(v));
    if (!u) throw DecodingError(DecodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    return *u;
}

// Optional fields: missing or null read as absent.
inline std::optional<std::string> optionalString(const JSON& j, const char* key) {
    if (const JSON* v = optional(j, key)) return asString(*v);
    return std::nullopt;
}
inline std::optional<int64_t> optionalInt(const JSON& j, const char* key) {
    if (const JSON* v = optional(j, key)) return asInt64(*v);
    return std::nullopt;
}
template <class T>
inline void putOptional(JSON& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
}

}  // namespace velmora::jsonread
