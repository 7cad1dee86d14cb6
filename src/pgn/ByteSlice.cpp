#include "pgn/ByteSlice.h"

namespace velmora {

namespace {

// Length of the valid UTF-8 sequence at p[0..n), or 0 when invalid.
// On invalid input, *bad gets the length of the maximal subpart to replace.
inline size_t utf8SequenceLength(const uint8_t* p, size_t n, size_t* bad)
{
    const uint8_t c = p[0];
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) { need = 2; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) need = 2;
    else if (c == 0xED) { need = 2; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) need = 2;
    else if (c == 0xF0) { need = 3; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) { need = 3; hi = 0x8F; }
    else { *bad = 1; return 0; }
    size_t i = 1;
    for (; i <= need; ++i) {
        if (i >= n) { *bad = i; return 0; }
        const uint8_t b = p[i];
        const uint8_t l = (i == 1) ? lo : 0x80;
        const uint8_t h = (i == 1) ? hi : 0xBF;
        if (b < l || b > h) { *bad = i; return 0; }
    }
    return need + 1;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) { ++i; continue; }
        size_t bad = 0;
        const size_t len = utf8SequenceLength(p + i, n - i, &bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

void appendUtf8WithReplacement(std::string& out, std::string_view bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    size_t runStart = 0;
    while (i < n) {
        if (p[i] < 0x80) { ++i; continue; }
        size_t bad = 0;
        const size_t len = utf8SequenceLength(p + i, n - i, &bad);
        if (len) { i += len; continue; }
        out.append(bytes.data() + runStart, i - runStart);
        out.append("\xEF\xBF\xBD");
        i += bad;
        runStart = i;
    }
    out.append(bytes.data() + runStart, n - runStart);
}

std::string decodeUtf8WithReplacement(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    appendUtf8WithReplacement(out, bytes);
    return out;
}

std::string ByteSlice::toString() const
{
    if (count <= 0) return {};
    return decodeUtf8WithReplacement(view());
}

std::string ByteSlice::toUnescapedString() const
{
    if (count <= 0) return {};
    std::string raw;
    raw.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t c = base[i];
        if (c == '\\' && i + 1 < count) {
            const uint8_t next = base[++i];
            switch (next) {
            case 'n': raw.push_back('\n'); break;
            case 'r': raw.push_back('\r'); break;
            case 't': raw.push_back('\t'); break;
            default: raw.push_back(char(next)); break;
            }
        } else {
            raw.push_back(char(c));
        }
    }
    return decodeUtf8WithReplacement(raw);
}

} // namespace velmora
