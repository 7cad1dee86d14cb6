#include "books/JsonFields.h"

#include <cmath>

namespace velmora::jsonfields {

void typeMismatch(const std::string& key, const char* expected) {
    throw DecodingError(DecodingError::Kind::typeMismatch,
                        "Expected to decode " + std::string(expected) + " for key \"" + key + "\" but found another value.");
}

void keyNotFound(const std::string& key) {
    throw DecodingError(DecodingError::Kind::keyNotFound, "No value associated with key \"" + key + "\".");
}

void requireObject(const JSON& j, const std::string& what) {
    if (!j.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            "Expected to decode Dictionary for " + what + " but found another value.");
}

const JSON& require(const JSON& j, const char* key) {
    requireObject(j, "the record");
    auto it = j.find(key);
    if (it == j.end()) keyNotFound(key);
    if (it->is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound,
                            "Expected value for key \"" + std::string(key) + "\" but found null.");
    return *it;
}

const JSON* optional(const JSON& j, const char* key) {
    requireObject(j, "the record");
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<int64_t> integerValue(const JSON& v) {
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
        return int64_t(v.get<uint64_t>());
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return int64_t(d);
    }
    return std::nullopt;
}

int64_t asInt64(const JSON& v, const std::string& key) {
    if (auto x = integerValue(v)) return *x;
    if (v.is_number())
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Parsed JSON number for key \"" + key + "\" does not fit in Int.");
    typeMismatch(key, "Int");
}

uint64_t asUInt64(const JSON& v, const std::string& key) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    const int64_t x = asInt64(v, key);
    if (x < 0)
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Parsed JSON number for key \"" + key + "\" does not fit in UInt64.");
    return uint64_t(x);
}

std::string asString(const JSON& v, const std::string& key) {
    if (!v.is_string()) typeMismatch(key, "String");
    return v.get<std::string>();
}

bool asBool(const JSON& v, const std::string& key) {
    if (!v.is_boolean()) typeMismatch(key, "Bool");
    return v.get<bool>();
}

}  // namespace velmora::jsonfields
