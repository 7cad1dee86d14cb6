#include "dbformat/GameLocator.h"

#include <limits>

namespace velmora {

std::string_view rawValue(GameLocatorKind kind) { return kind == GameLocatorKind::pgn ? "pgn" : "binary"; }

std::optional<GameLocatorKind> parseGameLocatorKind(std::string_view raw) {
    if (raw == "pgn") return GameLocatorKind::pgn;
    if (raw == "binary") return GameLocatorKind::binary;
    return std::nullopt;
}

JSON GameLocator::toJSON() const {
    JSON j = JSON::object();
    j["kind"] = rawValue(kind);
    j["filePath"] = filePath;
    j["offset"] = offset;
    j["length"] = length;
    if (index) j["index"] = *index;
    if (fingerprint) j["fingerprint"] = *fingerprint;
    return j;
}

namespace {

using Kind = DecodingError::Kind;

const JSON& required(const JSON& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) throw DecodingError(Kind::keyNotFound, std::string("No value associated with key \"") + key + "\"");
    if (it->is_null()) throw DecodingError(Kind::valueNotFound, std::string("Expected a value for key \"") + key + "\"");
    return *it;
}

uint64_t unsignedValue(const JSON& v, const char* key, uint64_t max) {
    if (v.is_number_unsigned()) {
        const uint64_t x = v.get<uint64_t>();
        if (x <= max) return x;
    } else if (v.is_number_integer()) {
        if (v.get<int64_t>() >= 0 && uint64_t(v.get<int64_t>()) <= max) return uint64_t(v.get<int64_t>());
    } else if (!v.is_number_float()) {
        throw DecodingError(Kind::typeMismatch, std::string("Expected an unsigned integer for key \"") + key + "\"");
    }
    throw DecodingError(Kind::dataCorrupted, std::string("Number does not fit for key \"") + key + "\"");
}

std::optional<int64_t> optionalSigned(const JSON& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (it->is_number_unsigned()) {
        if (it->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            throw DecodingError(Kind::dataCorrupted, std::string("Number does not fit for key \"") + key + "\"");
        return int64_t(it->get<uint64_t>());
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    throw DecodingError(Kind::typeMismatch, std::string("Expected an integer for key \"") + key + "\"");
}

}  // namespace

GameLocator GameLocator::fromJSON(const JSON& j) {
    if (!j.is_object()) throw DecodingError(Kind::typeMismatch, "Expected a keyed object for a game locator");
    const JSON& kindValue = required(j, "kind");
    if (!kindValue.is_string()) throw DecodingError(Kind::typeMismatch, "Expected a string for key \"kind\"");
    const auto kind = parseGameLocatorKind(kindValue.get_ref<const std::string&>());
    if (!kind)
        throw DecodingError(Kind::dataCorrupted,
                            "Cannot initialize GameLocatorKind from invalid value " + kindValue.get<std::string>());
    const JSON& path = required(j, "filePath");
    if (!path.is_string()) throw DecodingError(Kind::typeMismatch, "Expected a string for key \"filePath\"");
    GameLocator l{*kind,
                  path.get<std::string>(),
                  unsignedValue(required(j, "offset"), "offset", std::numeric_limits<uint64_t>::max()),
                  uint32_t(unsignedValue(required(j, "length"), "length", std::numeric_limits<uint32_t>::max())),
                  optionalSigned(j, "index"),
                  optionalSigned(j, "fingerprint")};
    return l;
}

}  // namespace velmora

size_t std::hash<velmora::GameLocator>::operator()(const velmora::GameLocator& l) const noexcept {
    size_t h = 1469598103934665603ull;
    auto mix = [&h](size_t v) { h = (h ^ v) * 1099511628211ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>{}(velmora::rawValue(l.kind)));
    mix(std::hash<std::string>{}(l.filePath));
    mix(std::hash<uint64_t>{}(l.offset));
    mix(std::hash<uint32_t>{}(l.length));
    for (const auto& o : {l.index, l.fingerprint}) {
        mix(o ? 1 : 0);
        if (o) mix(std::hash<int64_t>{}(*o));
    }
    return h;
}
