#include "dbformat/BinaryMetadataCoder.h"

#include <algorithm>
#include <limits>

#include "dbformat/BinaryDatabaseError.h"

namespace velmora {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

namespace dbformat {

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8SequenceLength(s, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::string repairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8SequenceLength(s, i);
        if (n) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

}  // namespace dbformat

int64_t unixSeconds(Instant t) { return t.time_since_epoch().count() / 1'000'000; }

Instant instantFromUnixSeconds(int64_t seconds) {
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1'000'000;
    const int64_t s = std::clamp(seconds, -kLimit, kLimit);
    return Instant(std::chrono::microseconds(s * 1'000'000));
}

void BinaryDataWriter::writeUInt16(uint16_t v) {
    for (int i = 0; i < 2; ++i) data_.push_back(uint8_t(v >> (8 * i)));
}
void BinaryDataWriter::writeUInt32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.push_back(uint8_t(v >> (8 * i)));
}
void BinaryDataWriter::writeUInt64(uint64_t v) {
    for (int i = 0; i < 8; ++i) data_.push_back(uint8_t(v >> (8 * i)));
}

void BinaryDataWriter::writeString(std::string_view s) {
    if (!dbformat::isValidUtf8(s)) {
        const std::string fixed = dbformat::repairUtf8(s);
        writeString(fixed);
        return;
    }
    writeUInt32(uint32_t(s.size()));
    data_.insert(data_.end(), s.begin(), s.end());
}

void BinaryDataWriter::writeOptionalString(const std::optional<std::string>& s) {
    writeByte(s ? 1 : 0);
    if (s) writeString(*s);
}

void BinaryDataWriter::writeOptionalInt32(std::optional<int64_t> v) {
    writeByte(v ? 1 : 0);
    if (v) writeUInt32(uint32_t(uint64_t(*v)));
}

uint8_t BinaryDataReader::readByte() {
    if (remaining() < 1) throw BinaryDatabaseError::unexpectedEOF();
    return data_[pos_++];
}

uint16_t BinaryDataReader::readUInt16() {
    if (remaining() < 2) throw BinaryDatabaseError::unexpectedEOF();
    const uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t BinaryDataReader::readUInt32() {
    if (remaining() < 4) throw BinaryDatabaseError::unexpectedEOF();
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(data_[pos_ + size_t(i)]) << (8 * i);
    pos_ += 4;
    return v;
}

uint64_t BinaryDataReader::readUInt64() {
    if (remaining() < 8) throw BinaryDatabaseError::unexpectedEOF();
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(data_[pos_ + size_t(i)]) << (8 * i);
    pos_ += 8;
    return v;
}

std::span<const uint8_t> BinaryDataReader::readData(size_t length) {
    if (remaining() < length) throw BinaryDatabaseError::unexpectedEOF();
    const auto out = data_.subspan(pos_, length);
    pos_ += length;
    return out;
}

std::string BinaryDataReader::readString() {
    const uint32_t n = readUInt32();
    const auto bytes = readData(n);
    std::string s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!dbformat::isValidUtf8(s)) throw BinaryDatabaseError::corruptedIndex();
    return s;
}

uint8_t BinaryMetadataCoder::codeFromResult(GameResult r) { return uint8_t(r); }

GameResult BinaryMetadataCoder::resultFromCode(uint8_t code) {
    if (code > 3) throw BinaryDatabaseError::corruptedIndex();
    return GameResult(code);
}

std::vector<uint8_t> BinaryMetadataCoder::encode(const GameMetadata& m) {
    BinaryDataWriter w;
    w.writeString(m.white);
    w.writeString(m.black);
    w.writeByte(codeFromResult(m.result));
    w.writeInt64(unixSeconds(m.date));
    w.writeOptionalString(m.event);
    w.writeOptionalString(m.site);
    w.writeOptionalString(m.round);
    w.writeOptionalInt32(m.whiteElo);
    w.writeOptionalInt32(m.blackElo);
    w.writeOptionalString(m.timeControl);
    w.writeOptionalString(m.eco);
    w.writeOptionalString(m.opening);
    // A ply count never nears 2^32; keep the field in range rather than wrap.
    w.writeUInt32(uint32_t(std::clamp<int64_t>(m.moveCount, 0, std::numeric_limits<uint32_t>::max())));
    return w.take();
}

GameMetadata BinaryMetadataCoder::decode(std::span<const uint8_t> block) {
    BinaryDataReader r(block);
    auto optionalString = [&r]() -> std::optional<std::string> {
        if (r.readByte() == 0) return std::nullopt;
        return r.readString();
    };
    auto optionalInt32 = [&r]() -> std::optional<int64_t> {
        if (r.readByte() == 0) return std::nullopt;
        return int64_t(int32_t(r.readUInt32()));
    };
    GameMetadata m;
    m.white = r.readString();
    m.black = r.readString();
    m.result = resultFromCode(r.readByte());
    m.date = instantFromUnixSeconds(int64_t(r.readUInt64()));
    m.event = optionalString();
    m.site = optionalString();
    m.round = optionalString();
    m.whiteElo = optionalInt32();
    m.blackElo = optionalInt32();
    m.timeControl = optionalString();
    m.eco = optionalString();
    m.opening = optionalString();
    m.moveCount = int64_t(r.readUInt32());
    return m;
}

}  // namespace velmora
