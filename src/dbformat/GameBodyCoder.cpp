#include "dbformat/GameBodyCoder.h"

#include <charconv>
#include <string>

#include "dbformat/BinaryDatabaseError.h"
#include "lzfse/Lzfse.h"
#include "pgn/ByteSlice.h"

namespace velmora {

namespace {

// JSON text of a string, escaped as the JSON library writes it (control characters as \b \t \n
// \f \r or \u00xx, quote and backslash escaped, every other byte as it is). Valid UTF-8 only.
void appendString(std::string& out, std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\f': out.append("\\f"); break;
        case '\r': out.append("\\r"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void appendKey(std::string& out, const char* key)
{
    out.push_back(out.empty() ? '{' : ',');
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

void appendInteger(std::string& out, int64_t v)
{
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, size_t(end - buf));
}

bool allValidUtf8(const CompactGameData& r)
{
    const auto valid = [](const std::optional<std::string>& s) { return !s || isValidUtf8(*s); };
    return isValidUtf8(r.white) && isValidUtf8(r.black) && isValidUtf8(r.result) && isValidUtf8(r.pgn) &&
           valid(r.event) && valid(r.site) && valid(r.round) && valid(r.eco) && valid(r.opening);
}

// The compact record's JSON, key for key as CompactGameData::toJSON(iso8601) dumps it, written
// straight into one string: a body is encoded for every game an import adds.
std::string bodyJSON(const CompactGameData& r)
{
    std::string out;
    out.reserve(r.pgn.size() + r.white.size() + r.black.size() + 256);
    const auto text = [&](const char* key, const std::string& value) {
        appendKey(out, key);
        appendString(out, value);
    };
    const auto optionalText = [&](const char* key, const std::optional<std::string>& value) {
        if (value) text(key, *value);
    };
    const auto optionalInteger = [&](const char* key, const std::optional<int64_t>& value) {
        if (!value) return;
        appendKey(out, key);
        appendInteger(out, *value);
    };
    text("white", r.white);
    text("black", r.black);
    text("result", r.result);
    text("date", encodeInstant(r.date, DateCoding::iso8601).get<std::string>());
    optionalText("event", r.event);
    optionalText("site", r.site);
    optionalText("round", r.round);
    optionalInteger("whiteElo", r.whiteElo);
    optionalInteger("blackElo", r.blackElo);
    optionalText("eco", r.eco);
    optionalText("opening", r.opening);
    text("pgn", r.pgn);
    appendKey(out, "moveCount");
    appendInteger(out, r.moveCount);
    out.push_back('}');
    return out;
}

}  // namespace

std::string GameBodyCoder::json(const CompactGameData& record)
{
    // Text that is not valid UTF-8 goes through the JSON library, which writes U+FFFD for it.
    if (allValidUtf8(record)) return bodyJSON(record);
    return record.toJSON(DateCoding::iso8601).dump(-1, ' ', false, JSON::error_handler_t::replace);
}

std::vector<uint8_t> GameBodyCoder::encode(const CompactGameData& record) {
    const std::string text = json(record);
    return lzfse::encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

CompactGameData GameBodyCoder::decode(std::span<const uint8_t> compressed) {
    const lzfse::DecodeResult r = lzfse::decode(compressed, kMaxDocumentSize);
    if (!r.ok()) throw BodyDecompressionError(std::string(lzfse::describe(*r.error)));
    JSON j;
    try {
        j = JSON::parse(r.data.begin(), r.data.end());
    } catch (const JSON::exception& e) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, std::string("The given data was not valid JSON. ") + e.what());
    }
    return CompactGameData::fromJSON(j, DateCoding::iso8601);
}

}  // namespace velmora
