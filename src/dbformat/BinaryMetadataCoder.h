#pragma once
// Little-endian byte coding of the binary database: the primitive reader and writer and the
// coding of a game's header record (GameMetadata) in the index.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chess/GameMetadata.h"

namespace velmora {

class BinaryDataWriter {
public:
    void writeByte(uint8_t v) { data_.push_back(v); }
    void writeUInt16(uint16_t v);
    void writeUInt32(uint32_t v);
    void writeUInt64(uint64_t v);
    void writeInt64(int64_t v) { writeUInt64(uint64_t(v)); }
    void writeBytes(const uint8_t* p, size_t n) { data_.insert(data_.end(), p, p + n); }
    // A 32-bit byte count and the UTF-8 bytes; invalid UTF-8 is repaired so that readers accept it.
    void writeString(std::string_view s);
    void writeOptionalString(const std::optional<std::string>& s);
    // Presence byte, then the low 32 bits of the value.
    void writeOptionalInt32(std::optional<int64_t> v);

    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>&& take() { return std::move(data_); }

private:
    std::vector<uint8_t> data_;
};

// Every read that would pass the end raises BinaryDatabaseError::unexpectedEOF.
class BinaryDataReader {
public:
    explicit BinaryDataReader(std::span<const uint8_t> data) : data_(data) {}
    uint8_t readByte();
    uint16_t readUInt16();
    uint32_t readUInt32();
    uint64_t readUInt64();
    std::span<const uint8_t> readData(size_t length);
    // Invalid UTF-8: BinaryDatabaseError::corruptedIndex.
    std::string readString();
    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

struct BinaryMetadataCoder {
    static std::vector<uint8_t> encode(const GameMetadata& m);
    static GameMetadata decode(std::span<const uint8_t> block);  // throws BinaryDatabaseError
    static GameResult resultFromCode(uint8_t code);               // above 3: corruptedIndex
    static uint8_t codeFromResult(GameResult r);
};

// Whole seconds since 1970, fraction dropped toward zero; and back, saturating at the ends of Instant.
int64_t unixSeconds(Instant t);
Instant instantFromUnixSeconds(int64_t seconds);

namespace dbformat {
bool isValidUtf8(std::string_view s);
// Invalid sequences become U+FFFD.
std::string repairUtf8(std::string_view s);
}  // namespace dbformat

}  // namespace velmora
