#include "books/BinaryReader.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "books/BookRecords.h"

namespace velmora {

namespace {

// One-byte reads name no width; every other read names its width or length.
[[noreturn]] void outOfBounds(int64_t offset, std::optional<int64_t> width, int64_t count) {
    std::string m = "Offset " + std::to_string(offset);
    if (width) m += "+" + std::to_string(*width);
    m += " out of bounds for " + std::to_string(count) + " bytes";
    throw OpeningBookError::insufficientData(std::move(m));
}

// Decodes to UTF-8; nothing when the bytes are not valid in the encoding.
std::optional<std::string> decodeText(const uint8_t* p, int64_t n, TextEncoding encoding) {
    std::string out;
    switch (encoding) {
        case TextEncoding::ascii:
            for (int64_t i = 0; i < n; ++i) {
                if (p[i] > 0x7F) return std::nullopt;
                out.push_back(char(p[i]));
            }
            return out;
        case TextEncoding::latin1:
            for (int64_t i = 0; i < n; ++i) {
                if (p[i] < 0x80) {
                    out.push_back(char(p[i]));
                } else {
                    out.push_back(char(0xC0 | (p[i] >> 6)));
                    out.push_back(char(0x80 | (p[i] & 0x3F)));
                }
            }
            return out;
        case TextEncoding::utf8: {
            int32_t i = 0;
            const int32_t len = int32_t(n);
            while (i < len) {
                UChar32 c;
                U8_NEXT(p, i, len, c);
                if (c < 0) return std::nullopt;
            }
            return std::string(reinterpret_cast<const char*>(p), size_t(n));
        }
    }
    return std::nullopt;
}

bool isControlOrFormat(UChar32 c) {
    const int8_t t = u_charType(c);
    return t == U_CONTROL_CHAR || t == U_FORMAT_CHAR;
}

// Trims control and format characters at both ends of UTF-8 text.
std::string trimControlAndFormat(const std::string& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t len = int32_t(s.size());
    int32_t begin = 0;
    while (begin < len) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(p, next, len, c);
        if (!isControlOrFormat(c)) break;
        begin = next;
    }
    int32_t end = len;
    while (end > begin) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV(p, 0, prev, c);
        if (!isControlOrFormat(c)) break;
        end = prev;
    }
    return s.substr(size_t(begin), size_t(end - begin));
}

}  // namespace

void BinaryReader::check(int64_t offset, int64_t width) const {
    if (offset < 0 || offset > count() - width)
        outOfBounds(offset, width == 1 ? std::nullopt : std::optional<int64_t>(width), count());
}

template <int N>
uint64_t BinaryReader::be(int64_t offset) const {
    check(offset, N);
    uint64_t v = 0;
    for (int i = 0; i < N; ++i) v = (v << 8) | b_[size_t(offset + i)];
    return v;
}

template <int N>
uint64_t BinaryReader::le(int64_t offset) const {
    check(offset, N);
    uint64_t v = 0;
    for (int i = N - 1; i >= 0; --i) v = (v << 8) | b_[size_t(offset + i)];
    return v;
}

uint8_t BinaryReader::uint8(int64_t offset) const {
    check(offset, 1);
    return b_[size_t(offset)];
}
uint16_t BinaryReader::uint16BE(int64_t offset) const { return uint16_t(be<2>(offset)); }
uint16_t BinaryReader::uint16LE(int64_t offset) const { return uint16_t(le<2>(offset)); }
uint32_t BinaryReader::uint24BE(int64_t offset) const { return uint32_t(be<3>(offset)); }
uint32_t BinaryReader::uint24LE(int64_t offset) const { return uint32_t(le<3>(offset)); }
uint32_t BinaryReader::uint32BE(int64_t offset) const { return uint32_t(be<4>(offset)); }
uint32_t BinaryReader::uint32LE(int64_t offset) const { return uint32_t(le<4>(offset)); }
uint64_t BinaryReader::uint64BE(int64_t offset) const { return be<8>(offset); }
uint64_t BinaryReader::uint64LE(int64_t offset) const { return le<8>(offset); }
float BinaryReader::floatBE(int64_t offset) const { return std::bit_cast<float>(uint32BE(offset)); }
float BinaryReader::floatLE(int64_t offset) const { return std::bit_cast<float>(uint32LE(offset)); }
double BinaryReader::doubleBE(int64_t offset) const { return std::bit_cast<double>(uint64BE(offset)); }
double BinaryReader::doubleLE(int64_t offset) const { return std::bit_cast<double>(uint64LE(offset)); }

std::vector<uint16_t> BinaryReader::uint16ArrayBE(int64_t offset, int64_t n) const {
    std::vector<uint16_t> out;
    for (int64_t i = 0; i < n; ++i) out.push_back(uint16BE(offset + 2 * i));
    return out;
}
std::vector<uint32_t> BinaryReader::uint32ArrayBE(int64_t offset, int64_t n) const {
    std::vector<uint32_t> out;
    for (int64_t i = 0; i < n; ++i) out.push_back(uint32BE(offset + 4 * i));
    return out;
}
std::vector<uint64_t> BinaryReader::uint64ArrayBE(int64_t offset, int64_t n) const {
    std::vector<uint64_t> out;
    for (int64_t i = 0; i < n; ++i) out.push_back(uint64BE(offset + 8 * i));
    return out;
}

std::string BinaryReader::nullTerminatedString(int64_t offset, int64_t maxLength, TextEncoding encoding) const {
    if (offset < 0 || offset >= count()) outOfBounds(offset, std::nullopt, count());
    const int64_t windowEnd = offset + std::min(std::max<int64_t>(maxLength, 0), count() - offset);
    int64_t end = offset;
    while (end < windowEnd && b_[size_t(end)] != 0) ++end;
    auto text = decodeText(b_.data() + offset, end - offset, encoding);
    if (!text) throw OpeningBookError::decodeError("Failed to decode string at offset " + std::to_string(offset));
    return *text;
}

std::string BinaryReader::fixedString(int64_t offset, int64_t length, TextEncoding encoding) const {
    if (offset < 0 || length < 0 || offset > count() - length) outOfBounds(offset, length, count());
    auto text = decodeText(b_.data() + offset, length, encoding);
    if (!text) throw OpeningBookError::decodeError("Failed to decode fixed string at offset " + std::to_string(offset));
    return trimControlAndFormat(*text);
}

std::vector<uint8_t> BinaryReader::safeSlice(int64_t offset, int64_t length) const {
    return safeSliceRange(offset, offset + length);
}

std::vector<uint8_t> BinaryReader::safeSliceRange(int64_t lowerBound, int64_t upperBound) const {
    const int64_t lo = std::max<int64_t>(lowerBound, 0);
    const int64_t hi = std::min(upperBound, count());
    if (lo >= hi) return {};
    return std::vector<uint8_t>(b_.begin() + lo, b_.begin() + hi);
}

std::string BinaryReader::hexString() const {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < b_.size(); ++i) {
        if (i) out.push_back(' ');
        std::snprintf(buf, sizeof buf, "%02X", b_[i]);
        out += buf;
    }
    return out;
}

std::string BinaryReader::hexdump(int64_t bytesPerRow, std::optional<int64_t> maxBytes) const {
    const int64_t limit = maxBytes ? std::min(count(), *maxBytes) : count();
    std::string out;
    if (limit <= 0 || bytesPerRow < 1) return out;
    char buf[32];
    for (int64_t start = 0; start < limit; start += bytesPerRow) {
        const int64_t end = std::min(start + bytesPerRow, limit);
        std::snprintf(buf, sizeof buf, "%08llX: ", static_cast<unsigned long long>(start));
        out += buf;
        for (int64_t i = start; i < end; ++i) {
            std::snprintf(buf, sizeof buf, "%02X ", b_[size_t(i)]);
            out += buf;
        }
        out.append(size_t(3 * (bytesPerRow - (end - start))), ' ');
        out += " | ";
        for (int64_t i = start; i < end; ++i) {
            const uint8_t c = b_[size_t(i)];
            out.push_back(c >= 32 && c <= 126 ? char(c) : '.');
        }
        out.push_back('\n');
    }
    return out;
}

void appendUInt16BE(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void appendUInt32BE(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void appendUInt64BE(std::vector<uint8_t>& out, uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

}  // namespace velmora
