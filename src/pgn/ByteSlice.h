#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// A borrowed view of bytes handed to PGN visitors. It owns nothing and is
// valid only for the duration of the callback that received it.
struct ByteSlice {
    const uint8_t* base = nullptr;
    int64_t count = 0;

    ByteSlice() = default;
    ByteSlice(const uint8_t* b, int64_t n) : base(b), count(n) {}

    bool empty() const { return count <= 0; }
    std::string_view view() const
    {
        return count > 0 ? std::string_view(reinterpret_cast<const char*>(base), size_t(count)) : std::string_view();
    }
    bool equals(std::string_view s) const { return view() == s; }

    // UTF-8 decode; every invalid sequence becomes U+FFFD.
    std::string toString() const;
    // Resolves backslash escapes (\n, \r, \t, otherwise the escaped byte) and decodes like toString().
    std::string toUnescapedString() const;
};

// Appends `bytes` to `out` as valid UTF-8, replacing each maximal invalid
// subsequence by U+FFFD.
void appendUtf8WithReplacement(std::string& out, std::string_view bytes);
std::string decodeUtf8WithReplacement(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

} // namespace velmora
