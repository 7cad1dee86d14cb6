#include "dbformat/BinaryDatabaseHeader.h"

#include <chrono>

#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryMetadataCoder.h"

namespace velmora {

BinaryDatabaseHeader::BinaryDatabaseHeader(uint64_t gameCount, uint64_t indexOffset, uint64_t indexLength)
    : gameCount(gameCount), indexOffset(indexOffset), indexLength(indexLength) {
    using namespace std::chrono;
    // duration_cast truncates toward zero, as the format asks.
    createdTimestamp = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::array<uint8_t, BinaryDatabaseHeader::kRecordSize> BinaryDatabaseHeader::encode() const {
    BinaryDataWriter w;
    w.writeUInt32(magic);
    w.writeUInt16(version);
    w.writeUInt16(flags);
    w.writeUInt64(gameCount);
    w.writeUInt64(indexOffset);
    w.writeUInt64(indexLength);
    w.writeInt64(createdTimestamp);
    w.writeBytes(reserved.data(), reserved.size());
    std::array<uint8_t, kRecordSize> out{};
    std::copy(w.data().begin(), w.data().end(), out.begin());
    return out;
}

BinaryDatabaseHeader BinaryDatabaseHeader::parse(std::span<const uint8_t> data) {
    if (data.size() < kBlockSize) throw BinaryDatabaseError::invalidHeader();
    BinaryDataReader r(data.first(kRecordSize));
    BinaryDatabaseHeader h;
    h.magic = r.readUInt32();
    h.version = r.readUInt16();
    h.flags = r.readUInt16();
    h.gameCount = r.readUInt64();
    h.indexOffset = r.readUInt64();
    h.indexLength = r.readUInt64();
    h.createdTimestamp = int64_t(r.readUInt64());
    const auto bytes = r.readData(16);
    std::copy(bytes.begin(), bytes.end(), h.reserved.begin());
    if (h.magic != kMagic) throw BinaryDatabaseError::invalidHeader();
    if (h.version >= 2) throw BinaryDatabaseError::unsupportedVersion(h.version);
    return h;
}

}  // namespace velmora
