#pragma once
// The first 56 bytes of a ".vmrdb" file (the block is 64 bytes; the last 8 are spare).
#include <array>
#include <cstdint>
#include <span>

namespace velmora {

struct BinaryDatabaseHeader {
    static constexpr uint32_t kMagic = 0x564D5242;  // "VMRB", stored little-endian
    static constexpr uint16_t kVersion = 1;
    static constexpr size_t kRecordSize = 56;
    static constexpr size_t kBlockSize = 64;

    uint32_t magic = kMagic;
    uint16_t version = kVersion;
    uint16_t flags = 0;
    uint64_t gameCount = 0;
    uint64_t indexOffset = 0;
    uint64_t indexLength = 0;
    int64_t createdTimestamp = 0;
    std::array<uint8_t, 16> reserved{};

    BinaryDatabaseHeader() = default;
    // A header for a file written now.
    BinaryDatabaseHeader(uint64_t gameCount, uint64_t indexOffset, uint64_t indexLength);

    std::array<uint8_t, kRecordSize> encode() const;
    // Parses the bytes read at the start of a file (up to 64). Throws BinaryDatabaseError.
    static BinaryDatabaseHeader parse(std::span<const uint8_t> data);
};

}  // namespace velmora
