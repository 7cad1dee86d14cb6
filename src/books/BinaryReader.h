#pragma once
// Typed reads on a byte buffer in either byte order under one bounds rule, plus big-endian
// appends, a clamped slice and hexadecimal renderings for diagnostics. Every failure is an
// OpeningBookError: insufficientData for a read past either end, decodeError for bad text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

enum class TextEncoding { utf8, ascii, latin1 };

class BinaryReader {
public:
    explicit BinaryReader(std::span<const uint8_t> bytes) : b_(bytes) {}

    int64_t count() const { return int64_t(b_.size()); }

    uint8_t uint8(int64_t offset) const;
    int8_t int8(int64_t offset) const { return int8_t(uint8(offset)); }
    uint16_t uint16BE(int64_t offset) const;
    uint16_t uint16LE(int64_t offset) const;
    int16_t int16BE(int64_t offset) const { return int16_t(uint16BE(offset)); }
    int16_t int16LE(int64_t offset) const { return int16_t(uint16LE(offset)); }
    uint32_t uint24BE(int64_t offset) const;
    uint32_t uint24LE(int64_t offset) const;
    uint32_t uint32BE(int64_t offset) const;
    uint32_t uint32LE(int64_t offset) const;
    int32_t int32BE(int64_t offset) const { return int32_t(uint32BE(offset)); }
    int32_t int32LE(int64_t offset) const { return int32_t(uint32LE(offset)); }
    uint64_t uint64BE(int64_t offset) const;
    uint64_t uint64LE(int64_t offset) const;
    int64_t int64BE(int64_t offset) const { return int64_t(uint64BE(offset)); }
    int64_t int64LE(int64_t offset) const { return int64_t(uint64LE(offset)); }
    float floatBE(int64_t offset) const;
    float floatLE(int64_t offset) const;
    double doubleBE(int64_t offset) const;
    double doubleLE(int64_t offset) const;

    std::vector<uint16_t> uint16ArrayBE(int64_t offset, int64_t count) const;
    std::vector<uint32_t> uint32ArrayBE(int64_t offset, int64_t count) const;
    std::vector<uint64_t> uint64ArrayBE(int64_t offset, int64_t count) const;

    // Text up to the first zero byte within maxLength bytes (no terminator is no error); UTF-8 out.
    std::string nullTerminatedString(int64_t offset, int64_t maxLength, TextEncoding encoding) const;
    // Exactly `length` bytes, trimmed at both ends of control and format characters; UTF-8 out.
    std::string fixedString(int64_t offset, int64_t length, TextEncoding encoding) const;

    // A copy of the bytes in [offset, offset + length) clamped to the buffer; never fails.
    std::vector<uint8_t> safeSlice(int64_t offset, int64_t length) const;
    // The same over a half-open range of offsets.
    std::vector<uint8_t> safeSliceRange(int64_t lowerBound, int64_t upperBound) const;

    // "01 AB FF".
    std::string hexString() const;
    // Rows of "%08X: " offset, "%02X " bytes, padding, " | ", printable characters, line feed.
    std::string hexdump(int64_t bytesPerRow, std::optional<int64_t> maxBytes = std::nullopt) const;

private:
    void check(int64_t offset, int64_t width) const;
    template <int N>
    uint64_t be(int64_t offset) const;
    template <int N>
    uint64_t le(int64_t offset) const;

    std::span<const uint8_t> b_;
};

void appendUInt16BE(std::vector<uint8_t>& out, uint16_t value);
void appendUInt32BE(std::vector<uint8_t>& out, uint32_t value);
void appendUInt64BE(std::vector<uint8_t>& out, uint64_t value);

}  // namespace velmora
