#include "engine/EnginePVLine.h"

#include <cstdio>
#include <cstdlib>

namespace velmora {

std::string EngineScore::text() const {
    if (kind == Kind::mate) {
        // The magnitude of INT64_MIN does not fit a signed value.
        const auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        return "M" + std::to_string(magnitude);
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%+.2f", static_cast<double>(value) / 100.0);
    return buffer;
}

JSON EngineMetadata::toJSON() const {
    JSON json = JSON::object();
    json["name"] = name;
    if (version) json["version"] = *version;
    if (author) json["author"] = *author;
    if (hashMB) json["hashMB"] = *hashMB;
    return json;
}

namespace {

[[noreturn]] void mismatch(const std::string& key, const char* wanted) {
    throw DecodingError(DecodingError::Kind::typeMismatch, "Expected " + std::string(wanted) + " for key \"" + key + "\"");
}

std::optional<std::string> optionalText(const JSON& json, const std::string& key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) mismatch(key, "a string");
    return it->get<std::string>();
}

} // namespace

EngineMetadata EngineMetadata::fromJSON(const JSON& json) {
    if (!json.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "Expected an object for EngineMetadata");
    auto name = json.find("name");
    if (name == json.end()) throw DecodingError(DecodingError::Kind::keyNotFound, "No value associated with key \"name\"");
    if (name->is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, "Expected a string for key \"name\"");
    if (!name->is_string()) mismatch("name", "a string");
    EngineMetadata metadata;
    metadata.name = name->get<std::string>();
    metadata.version = optionalText(json, "version");
    metadata.author = optionalText(json, "author");
    if (auto hash = json.find("hashMB"); hash != json.end() && !hash->is_null()) {
        if (hash->is_number_integer()) metadata.hashMB = hash->get<std::int64_t>();
        else mismatch("hashMB", "an integer");
    }
    return metadata;
}

std::string formattedPVWithMoveNumbers(const std::vector<std::string>& pv, std::int64_t startMove, ChessColor startColor) {
    std::string text;
    auto part = [&text](const std::string& piece) {
        if (!text.empty()) text += ' ';
        text += piece;
    };
    std::size_t next = 0;
    std::int64_t number = startMove;
    if (!pv.empty() && startColor == ChessColor::black) {
        part(std::to_string(number) + "... " + pv[0]);
        next = 1;
        ++number;
    }
    while (next < pv.size()) {
        part(std::to_string(number) + ". " + pv[next++]);
        if (next < pv.size()) part(pv[next++]);
        ++number;
    }
    return text;
}

} // namespace velmora
