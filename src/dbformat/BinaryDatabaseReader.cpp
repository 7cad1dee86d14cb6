#include "dbformat/BinaryDatabaseReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <system_error>

#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryMetadataCoder.h"
#include "dbformat/DbFormatLog.h"
#include "dbformat/GameBodyCoder.h"

namespace velmora {

namespace {

constexpr size_t kFixedRecordSize = 20;  // offset, length, fingerprint, metadata length
constexpr size_t kChunkSize = 262'144;
constexpr int64_t kProgressInterval = 256;

uint32_t u32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

class BinaryDatabaseReader::File {
public:
    explicit File(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
    }
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    uint64_t size() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw std::system_error(errno, std::generic_category(), "Cannot read file size");
        return uint64_t(st.st_size);
    }

    // Reads up to n bytes at offset; fewer only at the end of the file.
    size_t readAt(uint64_t offset, uint8_t* out, size_t n) const {
        constexpr uint64_t kMaxOffset = uint64_t(std::numeric_limits<off_t>::max());
        size_t done = 0;
        while (done < n) {
            if (offset > kMaxOffset || done > kMaxOffset - offset) break;
            const ssize_t got = ::pread(fd_, out + done, n - done, off_t(offset + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "Cannot read database file");
            }
            if (got == 0) break;
            done += size_t(got);
        }
        return done;
    }

private:
    int fd_ = -1;
};

BinaryDatabaseReader::BinaryDatabaseReader(std::filesystem::path url) : url_(std::move(url)) {
    File f(url_);
    uint8_t bytes[BinaryDatabaseHeader::kBlockSize];
    const size_t n = f.readAt(0, bytes, sizeof bytes);
    header_ = BinaryDatabaseHeader::parse(std::span<const uint8_t>(bytes, n));
    checkHeaderAgainstFile(header_, f.size());
}

void BinaryDatabaseReader::checkHeaderAgainstFile(const BinaryDatabaseHeader& header, uint64_t fileSize) {
    // Counts beyond the signed range cannot describe a real file.
    constexpr uint64_t kMaxSigned = uint64_t(std::numeric_limits<int64_t>::max());
    if (header.gameCount > kMaxSigned || header.indexLength > kMaxSigned) throw BinaryDatabaseError::corruptedIndex();
    if (header.gameCount == 0) return;
    // The index never overlaps the header block.
    if (header.indexOffset < BinaryDatabaseHeader::kBlockSize) throw BinaryDatabaseError::corruptedIndex();
    // Every record that decodes takes at least the fixed fields and the smallest metadata block, so
    // the index the file really holds bounds the count: a header may not claim more.
    static const uint64_t kMinRecordSize = kFixedRecordSize + BinaryMetadataCoder::encode(GameMetadata{}).size();
    const uint64_t available =
        header.indexOffset >= fileSize ? 0 : std::min(header.indexLength, fileSize - header.indexOffset);
    if (header.gameCount > available / kMinRecordSize) throw BinaryDatabaseError::unexpectedEOF();
}

void BinaryDatabaseReader::progressStep(int64_t position, FileLoadActivity* activity, const std::stop_token& stop) const {
    if (position % kProgressInterval != 0) return;
    if (stop.stop_requested()) throw CancellationError();
    if (activity) activity->markProgress();
}

BinaryGameRecord BinaryDatabaseReader::makeRecord(int64_t position, uint64_t offset, uint32_t length,
                                                  uint32_t fingerprint, std::span<const uint8_t> metadata) const {
    return BinaryGameRecord{BinaryMetadataCoder::decode(metadata),
                            GameLocator{GameLocatorKind::binary, url_.string(), offset, length, position,
                                        int64_t(int32_t(fingerprint))}};
}

std::vector<BinaryGameRecord> BinaryDatabaseReader::loadIndex(FileLoadActivity* activity, std::stop_token stop) {
    if (indexLoaded_) return index_;
    File f(url_);
    const uint64_t fileSize = f.size();
    // Never trust indexLength further than the file reaches.
    const uint64_t available =
        header_.indexOffset >= fileSize ? 0 : std::min(header_.indexLength, fileSize - header_.indexOffset);
    std::vector<uint8_t> region(static_cast<size_t>(available));
    region.resize(f.readAt(header_.indexOffset, region.data(), region.size()));

    std::vector<BinaryGameRecord> records;
    records.reserve(size_t(std::min<uint64_t>(header_.gameCount, region.size() / kFixedRecordSize)));
    BinaryDataReader r(region);
    for (int64_t pos = 0; pos < gameCount(); ++pos) {
        progressStep(pos, activity, stop);
        const uint64_t offset = r.readUInt64();
        const uint32_t length = r.readUInt32();
        const uint32_t fingerprint = r.readUInt32();
        const uint32_t metaLength = r.readUInt32();
        records.push_back(makeRecord(pos, offset, length, fingerprint, r.readData(metaLength)));
    }
    index_ = std::move(records);
    indexLoaded_ = true;
    return index_;
}

BinaryGameRecord BinaryDatabaseReader::loadGameRecord(int64_t position) {
    if (position < 0 || position >= gameCount()) throw BinaryDatabaseError::corruptedIndex();
    if (gameCount() > lazyLoadingThreshold) {
        auto batch = loadGameRecordsBatch(position, position + 1);
        if (batch.empty()) throw BinaryDatabaseError::corruptedIndex();
        return std::move(batch.front());
    }
    loadIndex();
    return index_[size_t(position)];
}

std::vector<BinaryGameRecord> BinaryDatabaseReader::loadGameRecords(int64_t lower, int64_t upper,
                                                                    FileLoadActivity* activity, std::stop_token stop) {
    if (lower < 0 || upper > gameCount()) throw BinaryDatabaseError::corruptedIndex();
    if (gameCount() > lazyLoadingThreshold) return loadGameRecordsBatch(lower, upper, activity, stop);
    loadIndex(activity, stop);
    if (lower >= upper) return {};
    return std::vector<BinaryGameRecord>(index_.begin() + lower, index_.begin() + upper);
}

void BinaryDatabaseReader::scanOffsets(File& file, int64_t count, FileLoadActivity* activity,
                                       const std::stop_token& stop) {
    if (scanEnd_ != ScanEnd::open || int64_t(recordOffsets_.size()) >= count) return;
    const uint64_t fileSize = file.size();
    const uint64_t available =
        header_.indexOffset >= fileSize ? 0 : std::min(header_.indexLength, fileSize - header_.indexOffset);
    // A window of the index region, refilled in chunks; metadata blocks are skipped, not decoded.
    std::vector<uint8_t> chunk;
    uint64_t chunkStart = 0;
    auto fixedPart = [&](uint64_t at) -> const uint8_t* {
        if (chunk.empty() || at < chunkStart || at + kFixedRecordSize > chunkStart + chunk.size()) {
            chunkStart = at;
            chunk.resize(size_t(std::min<uint64_t>(kChunkSize, available - at)));
            const size_t got = file.readAt(header_.indexOffset + at, chunk.data(), chunk.size());
            chunk.resize(got);
            if (got < kFixedRecordSize) return nullptr;
        }
        return chunk.data() + (at - chunkStart);
    };
    while (int64_t(recordOffsets_.size()) < count) {
        progressStep(int64_t(recordOffsets_.size()), activity, stop);
        if (scanOffset_ >= available) {
            scanEnd_ = ScanEnd::boundary;
            return;
        }
        const uint8_t* p = available - scanOffset_ < kFixedRecordSize ? nullptr : fixedPart(scanOffset_);
        if (!p) {
            scanEnd_ = ScanEnd::broken;
            return;
        }
        const uint32_t metaLength = u32At(p + 16);
        if (metaLength > available - scanOffset_ - kFixedRecordSize) {
            scanEnd_ = ScanEnd::broken;
            return;
        }
        recordOffsets_.push_back(header_.indexOffset + scanOffset_);
        scanOffset_ += kFixedRecordSize + metaLength;
    }
}

std::vector<BinaryGameRecord> BinaryDatabaseReader::loadGameRecordsBatch(int64_t lower, int64_t upper,
                                                                         FileLoadActivity* activity,
                                                                         std::stop_token stop) {
    lower = std::max<int64_t>(lower, 0);
    if (lower >= upper) return {};
    File f(url_);
    if (gameCount() == 0) return {};
    const int64_t target = std::min(upper, gameCount());
    scanOffsets(f, target, activity, stop);
    const int64_t present = int64_t(recordOffsets_.size());
    // A record cut short before the end of the range: the index is damaged there.
    if (present < target && scanEnd_ == ScanEnd::broken) throw BinaryDatabaseError::unexpectedEOF();
    const int64_t end = std::min(target, present);
    if (lower >= end) return {};

    const uint64_t from = recordOffsets_[size_t(lower)];
    const uint64_t to = end < present ? recordOffsets_[size_t(end)] : header_.indexOffset + scanOffset_;
    std::vector<uint8_t> bytes(static_cast<size_t>(to - from));
    if (f.readAt(from, bytes.data(), bytes.size()) != bytes.size()) throw BinaryDatabaseError::unexpectedEOF();

    std::vector<BinaryGameRecord> records;
    records.reserve(size_t(end - lower));
    BinaryDataReader r(bytes);
    for (int64_t pos = lower; pos < end; ++pos) {
        progressStep(pos, activity, stop);
        const uint64_t offset = r.readUInt64();
        const uint32_t length = r.readUInt32();
        const uint32_t fingerprint = r.readUInt32();
        const uint32_t metaLength = r.readUInt32();
        records.push_back(makeRecord(pos, offset, length, fingerprint, r.readData(metaLength)));
    }
    return records;
}

void BinaryDatabaseReader::forEachRecord(const std::function<void(const BinaryGameRecord&)>& visit,
                                         FileLoadActivity* activity, std::stop_token stop, int64_t blockSize) {
    const int64_t total = gameCount();
    blockSize = std::max<int64_t>(blockSize, 1);
    for (int64_t lower = 0; lower < total;) {
        if (stop.stop_requested()) throw CancellationError();
        const int64_t upper = lower + std::min(blockSize, total - lower);
        const auto records = loadGameRecords(lower, upper, activity, stop);
        for (const auto& record : records) {
            if (stop.stop_requested()) throw CancellationError();
            visit(record);
        }
        // An index that ends before the count has nothing more to give.
        if (int64_t(records.size()) < upper - lower) return;
        lower = upper;
    }
}

BinaryGameRecord BinaryDatabaseReader::loadGameRecordDirectly(int64_t position) {
    auto batch = loadGameRecordsBatch(position, position + 1);
    if (batch.empty()) throw BinaryDatabaseError::corruptedIndex();
    return std::move(batch.front());
}

ChessGame BinaryDatabaseReader::loadGame(const BinaryGameRecord& record) {
    File f(url_);
    const uint64_t offset = record.locator.offset;
    uint8_t prefixBytes[4];
    if (f.readAt(offset, prefixBytes, 4) != 4) throw BinaryDatabaseError::unexpectedEOF();
    const uint32_t prefix = u32At(prefixBytes);
    if (prefix != record.locator.length)
        dbformat::logDebug("Service", "Warning: Length mismatch in binary database - expected " +
                                          std::to_string(record.locator.length) + ", got " + std::to_string(prefix));
    // Only what the file holds is read, whatever the prefix claims.
    const uint64_t fileSize = f.size();
    // The prefix was read, so the offset lies inside the file and offset + 4 cannot wrap.
    const uint64_t bodyStart = offset + 4;
    const uint64_t available = bodyStart >= fileSize ? 0 : fileSize - bodyStart;
    std::vector<uint8_t> body(static_cast<size_t>(std::min<uint64_t>(prefix, available)));
    body.resize(f.readAt(bodyStart, body.data(), body.size()));
    return GameBodyCoder::decode(body).asChessGame();
}

}  // namespace velmora
