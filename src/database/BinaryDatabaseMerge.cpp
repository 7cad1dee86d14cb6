#include "database/BinaryDatabaseMerge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "chess/CompactGameData.h"
#include "chess/GameMetadata.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "dbformat/BinaryMetadataCoder.h"
#include "dbformat/Fingerprinter.h"
#include "dbformat/GameBodyCoder.h"
#include "dbformat/WriteTemporary.h"
#include "platform/Log.h"

namespace velmora {

namespace {

std::atomic<int64_t> gFailAfterBytes{-1};

constexpr size_t kBufferSize = size_t{1} << 20;

[[noreturn]] void throwErrno(int code, const std::string& what) { throw std::system_error(code, std::generic_category(), what); }

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void putU64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t getU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t getU64(const uint8_t* p) { return uint64_t(getU32(p)) | uint64_t(getU32(p + 4)) << 32; }

// The source file, read with positioned reads only.
class SourceFile {
public:
    explicit SourceFile(const std::filesystem::path& path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throwErrno(errno, "Cannot open " + path.string());
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throwErrno(errno, "Cannot read " + path.string());
        size_ = uint64_t(st.st_size);
    }
    ~SourceFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    uint64_t size() const { return size_; }

    void read(uint64_t offset, uint8_t* out, size_t n) const
    {
        if (offset > size_ || n > size_ - offset) throw BinaryDatabaseError::unexpectedEOF();
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, out + done, n - done, off_t(offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "Cannot read the database file");
            }
            if (r == 0) throw BinaryDatabaseError::unexpectedEOF();
            done += size_t(r);
        }
    }
    std::vector<uint8_t> read(uint64_t offset, size_t n) const
    {
        std::vector<uint8_t> out(n);
        read(offset, out.data(), n);
        return out;
    }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// One index record of the source file, kept as its bytes.
struct RawRecord {
    uint64_t bodyOffset = 0;
    uint32_t bodyLength = 0;
    uint32_t fingerprint = 0;
    std::vector<uint8_t> metadata;
};

std::vector<RawRecord> readRawIndex(const SourceFile& file, const BinaryDatabaseHeader& header, const std::stop_token& stop)
{
    BinaryDatabaseReader::checkHeaderAgainstFile(header, file.size());
    if (header.indexOffset > file.size() || header.indexLength > file.size() - header.indexOffset)
        throw BinaryDatabaseError::unexpectedEOF();
    const std::vector<uint8_t> index = file.read(header.indexOffset, size_t(header.indexLength));
    std::vector<RawRecord> out;
    out.reserve(size_t(std::min<uint64_t>(header.gameCount, index.size() / 20 + 1)));
    size_t pos = 0;
    for (uint64_t i = 0; i < header.gameCount; ++i) {
        if (i % 4096 == 0 && stop.stop_requested()) throw CancellationError();
        if (index.size() - pos < 20) throw BinaryDatabaseError::unexpectedEOF();
        RawRecord r;
        r.bodyOffset = getU64(&index[pos]);
        r.bodyLength = getU32(&index[pos + 8]);
        r.fingerprint = getU32(&index[pos + 12]);
        const uint32_t metaLength = getU32(&index[pos + 16]);
        pos += 20;
        if (index.size() - pos < metaLength) throw BinaryDatabaseError::unexpectedEOF();
        r.metadata.assign(index.begin() + ptrdiff_t(pos), index.begin() + ptrdiff_t(pos + metaLength));
        pos += metaLength;
        out.push_back(std::move(r));
    }
    return out;
}

// The new file: a temporary file beside the target, renamed over it only when complete.
class MergeOutput {
public:
    explicit MergeOutput(const std::filesystem::path& target) : target_(writeTarget(target))
    {
        // The remains of a write that was killed go before a new one starts.
        removeStaleWriteTemporaries(target_);
        WriteTemporary temp = createWriteTemporary(target_);
        fd_ = temp.fd;
        temp_ = std::move(temp.path);
        buffer_.reserve(kBufferSize);
        buffer_.assign(BinaryDatabaseHeader::kBlockSize, 0);
    }
    ~MergeOutput()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }
    MergeOutput(const MergeOutput&) = delete;
    MergeOutput& operator=(const MergeOutput&) = delete;

    uint64_t position() const { return written_ + buffer_.size(); }

    void append(const uint8_t* p, size_t n)
    {
        if (buffer_.size() + n > kBufferSize) flush();
        buffer_.insert(buffer_.end(), p, p + n);
        if (buffer_.size() >= kBufferSize) flush();
    }
    void append(const std::vector<uint8_t>& v) { append(v.data(), v.size()); }

    void commit(const BinaryDatabaseHeader& header)
    {
        flush();
        const auto bytes = header.encode();
        if (::pwrite(fd_, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
            throwErrno(errno ? errno : EIO, "Cannot write the database header");
        struct stat st {};
        const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        ::fchmod(fd_, mode);
        if (::fsync(fd_) != 0) throwErrno(errno, "Cannot flush the database to disk");
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throwErrno(errno, "Cannot close the database file");
        if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno(errno, "Cannot replace " + target_.string());
        temp_.clear();
        const auto folder = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
        if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }

private:
    void flush()
    {
        const uint8_t* p = buffer_.data();
        size_t n = buffer_.size();
        while (n > 0) {
            size_t chunk = n;
            const int64_t limit = gFailAfterBytes.load();
            if (limit >= 0) {
                if (int64_t(written_) >= limit) throwErrno(ENOSPC, "Cannot write the database file");
                chunk = std::min<size_t>(chunk, size_t(limit - int64_t(written_)));
            }
            const ssize_t w = ::write(fd_, p, chunk);
            if (w < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "Cannot write the database file");
            }
            if (w == 0) throwErrno(ENOSPC, "Cannot write the database file");
            p += w;
            n -= size_t(w);
            written_ += uint64_t(w);
        }
        buffer_.clear();
    }

    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;
};

struct OutEntry {
    uint64_t offset;
    uint32_t length;
    uint32_t fingerprint;
    std::vector<uint8_t> metadata;
};

bool isHeaderOnly(const ChessGame& g) { return g.pgn.empty() && g.moves.empty(); }

// Encodes a whole game as the writer does.
OutEntry encodeGame(MergeOutput& out, const ChessGame& game)
{
    const CompactGameData compact(game);
    std::vector<uint8_t> body = GameBodyCoder::encode(compact);
    OutEntry e{out.position(), checkedFieldLength(body.size(), "The game " + game.white + " - " + game.black), uint32_t(uint64_t(Fingerprinter::fingerprint(game))),
               BinaryMetadataCoder::encode(GameMetadata(game, compact.moveCount))};
    std::vector<uint8_t> prefix;
    putU32(prefix, e.length);
    out.append(prefix);
    out.append(body);
    return e;
}

OutEntry copyRecord(MergeOutput& out, const SourceFile& source, const RawRecord& r)
{
    std::vector<uint8_t> prefix = source.read(r.bodyOffset, 4);
    if (getU32(prefix.data()) != r.bodyLength) throw BinaryDatabaseError::corruptedIndex();
    OutEntry e{out.position(), r.bodyLength, r.fingerprint, r.metadata};
    out.append(prefix);
    // Bodies are copied in pieces so a large one never sits in memory twice.
    std::vector<uint8_t> chunk;
    uint64_t left = r.bodyLength;
    uint64_t at = r.bodyOffset + 4;
    while (left > 0) {
        const size_t n = size_t(std::min<uint64_t>(left, kBufferSize));
        chunk.resize(n);
        source.read(at, chunk.data(), n);
        out.append(chunk);
        at += n;
        left -= n;
    }
    return e;
}

CompactGameData storedBody(const SourceFile& source, const RawRecord& r)
{
    const std::vector<uint8_t> prefix = source.read(r.bodyOffset, 4);
    if (getU32(prefix.data()) != r.bodyLength) throw BinaryDatabaseError::corruptedIndex();
    return GameBodyCoder::decode(source.read(r.bodyOffset + 4, r.bodyLength));
}

// A listed record as the list holds it now: copied when nothing differs, re-encoded otherwise.
OutEntry mergeListedRecord(MergeOutput& out, const SourceFile& source, const RawRecord& r, const ChessGame& game,
                           bool& copied)
{
    const GameMetadata stored = BinaryMetadataCoder::decode(r.metadata);
    if (isHeaderOnly(game)) {
        copied = BinaryMetadataCoder::encode(GameMetadata(game, stored.moveCount)) == r.metadata;
        if (copied) return copyRecord(out, source, r);
        // Headers edited on a stub: the moves come from the stored body.
        const CompactGameData body = storedBody(source, r);
        ChessGame full = game;
        full.pgn = body.pgn;
        full.cachedPlyCount = body.moveCount;
        return encodeGame(out, full);
    }
    const CompactGameData now(game);
    copied = BinaryMetadataCoder::encode(GameMetadata(game, now.moveCount)) == r.metadata &&
             storedBody(source, r).toJSON(DateCoding::iso8601) == now.toJSON(DateCoding::iso8601);
    if (copied) return copyRecord(out, source, r);
    return encodeGame(out, game);
}

}  // namespace

void BinaryMergeTesting::failWritesAfterBytes(int64_t bytes) { gFailAfterBytes.store(bytes); }

BinaryMergeResult mergeBinaryDatabase(const std::filesystem::path& path, const BinaryMergeInput& input,
                                      std::stop_token stop)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    std::optional<SourceFile> source;
    std::vector<RawRecord> records;
    if (exists) {
        source.emplace(path);
        std::vector<uint8_t> head(BinaryDatabaseHeader::kBlockSize);
        if (source->size() < head.size()) throw BinaryDatabaseError::invalidHeader();
        source->read(0, head.data(), head.size());
        records = readRawIndex(*source, BinaryDatabaseHeader::parse(head), stop);
    }
    const int64_t count = int64_t(records.size());

    // Which list game stands for which record.
    std::vector<int64_t> gameAt(size_t(count), -1);
    std::vector<bool> listed(size_t(count), false);
    for (const auto& [id, r] : input.listedRecords)
        if (r >= 0 && r < count) listed[size_t(r)] = true;
    for (const int64_t r : input.deletedRecords)
        if (r >= 0 && r < count) listed[size_t(r)] = true;
    std::vector<size_t> appended;
    for (size_t i = 0; i < input.games.size(); ++i) {
        const ChessGame& g = input.games[i];
        const auto it = input.listedRecords.find(g.id);
        if (it != input.listedRecords.end() && it->second >= 0 && it->second < count) {
            // The first game of a record stands for it; a second listing of the same record is
            // the same game again, not a new one.
            if (gameAt[size_t(it->second)] < 0) gameAt[size_t(it->second)] = int64_t(i);
            continue;
        }
        if (isHeaderOnly(g) && g.cachedPlyCount.value_or(0) > 0)
            throw StubGameNotSavableError("The game " + g.white + " - " + g.black +
                                          " is not loaded in full; open it before saving.");
        appended.push_back(i);
    }

    BinaryMergeResult result;
    result.positionOfRecord.assign(size_t(count), -1);
    MergeOutput out(path);
    std::vector<OutEntry> entries;
    entries.reserve(size_t(count) + appended.size());
    for (int64_t r = 0; r < count; ++r) {
        if (r % 1024 == 0 && stop.stop_requested()) throw CancellationError();
        const int64_t g = gameAt[size_t(r)];
        if (g < 0) {
            if (listed[size_t(r)] && input.listedRecordsComplete) {
                ++result.deleted;
                continue;
            }
            entries.push_back(copyRecord(out, *source, records[size_t(r)]));
            ++result.copied;
            result.positionOfRecord[size_t(r)] = int64_t(entries.size()) - 1;
            continue;
        }
        bool copied = false;
        entries.push_back(mergeListedRecord(out, *source, records[size_t(r)], input.games[size_t(g)], copied));
        ++(copied ? result.copied : result.encoded);
        result.positionOfRecord[size_t(r)] = int64_t(entries.size()) - 1;
        result.recordIndexById[input.games[size_t(g)].id] = int64_t(entries.size()) - 1;
    }
    for (size_t i : appended) {
        if (stop.stop_requested()) throw CancellationError();
        entries.push_back(encodeGame(out, input.games[i]));
        ++result.encoded;
        result.recordIndexById[input.games[i].id] = int64_t(entries.size()) - 1;
    }

    const uint64_t indexOffset = out.position();
    std::vector<uint8_t> block;
    for (const OutEntry& e : entries) {
        const uint32_t metadataLength = checkedFieldLength(e.metadata.size(), "A game header");
        block.clear();
        putU64(block, e.offset);
        putU32(block, e.length);
        putU32(block, e.fingerprint);
        putU32(block, metadataLength);
        block.insert(block.end(), e.metadata.begin(), e.metadata.end());
        out.append(block);
    }
    const uint64_t indexLength = out.position() - indexOffset;
    if (stop.stop_requested()) throw CancellationError();
    out.commit(BinaryDatabaseHeader(entries.size(), indexOffset, indexLength));
    result.gameCount = int64_t(entries.size());
    VLOG_DEBUGF(Log::Category::Service, "[DatabaseService] Merged binary database {}: {} copied, {} written, {} deleted",
                path.string(), result.copied, result.encoded, result.deleted);
    return result;
}

BinaryMergeInput binaryMergeInputFromStubIds(std::vector<ChessGame> games, const std::filesystem::path& path,
                                             const QString& databaseKey)
{
    BinaryMergeInput input;
    input.listedRecordsComplete = false;
    std::unordered_map<Uuid, int64_t> byId;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        SourceFile source(path);
        std::vector<uint8_t> head(BinaryDatabaseHeader::kBlockSize);
        if (source.size() >= head.size()) {
            source.read(0, head.data(), head.size());
            const auto header = BinaryDatabaseHeader::parse(head);
            BinaryDatabaseReader::checkHeaderAgainstFile(header, source.size());
            const int64_t count = int64_t(header.gameCount);
            std::unordered_map<Uuid, int64_t> all;
            all.reserve(size_t(count));
            for (int64_t r = 0; r < count; ++r) all.emplace(DatabaseService::stableBinaryStubId(databaseKey, r), r);
            for (const auto& g : games)
                if (auto it = all.find(g.id); it != all.end()) byId.emplace(g.id, it->second);
        }
    }
    input.listedRecords = std::move(byId);
    input.games = std::move(games);
    return input;
}

}  // namespace velmora
