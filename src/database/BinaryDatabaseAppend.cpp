#include "database/BinaryDatabaseAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "chess/CompactGameData.h"
#include "chess/GameMetadata.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "dbformat/BinaryMetadataCoder.h"
#include "dbformat/GameBodyCoder.h"

namespace velmora {

namespace {

constexpr size_t kBlock = size_t{1} << 20;
constexpr size_t kFixedRecord = 20;  // body offset, body length, fingerprint, metadata length

[[noreturn]] void throwErrno(int code, const std::string& what) { throw std::system_error(code, std::generic_category(), what); }

uint32_t getU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t getU64(const uint8_t* p) { return uint64_t(getU32(p)) | uint64_t(getU32(p + 4)) << 32; }
void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

void preadAll(int fd, uint64_t offset, uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "Cannot read the database file");
        }
        if (r == 0) throw BinaryDatabaseError::unexpectedEOF();
        done += size_t(r);
    }
}

struct OpenFile {
    int fd = -1;
    explicit OpenFile(const std::filesystem::path& path)
    {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throwErrno(errno, "Cannot open " + path.string());
    }
    ~OpenFile()
    {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// The index region read record by record in large blocks.
class IndexCursor {
public:
    IndexCursor(int fd, uint64_t offset, uint64_t length) : fd_(fd), at_(offset), left_(length) {}

    // The next record's bytes (fixed fields and metadata); throws at the region's end.
    const uint8_t* next(size_t& size)
    {
        need(kFixedRecord);
        const size_t meta = getU32(buffer_.data() + pos_ + 16);
        need(kFixedRecord + meta);
        size = kFixedRecord + meta;
        const uint8_t* p = buffer_.data() + pos_;
        pos_ += size;
        return p;
    }

private:
    void need(size_t n)
    {
        if (buffer_.size() - pos_ >= n) return;
        buffer_.erase(buffer_.begin(), buffer_.begin() + ptrdiff_t(pos_));
        pos_ = 0;
        while (buffer_.size() < n) {
            if (left_ == 0) throw BinaryDatabaseError::unexpectedEOF();
            const size_t take = size_t(std::min<uint64_t>(left_, std::max(kBlock, n)));
            const size_t old = buffer_.size();
            buffer_.resize(old + take);
            preadAll(fd_, at_, buffer_.data() + old, take);
            at_ += take;
            left_ -= take;
        }
    }

    int fd_;
    uint64_t at_;
    uint64_t left_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
};

}  // namespace

EncodedBinaryGame EncodedBinaryGame::of(const ChessGame& game, int64_t fingerprint)
{
    const CompactGameData compact(game);
    EncodedBinaryGame out;
    out.body = GameBodyCoder::encode(compact);
    out.metadata = BinaryMetadataCoder::encode(GameMetadata(game, compact.moveCount));
    out.fingerprint = fingerprint;
    return out;
}

BinaryDatabaseAppend::BinaryDatabaseAppend(const std::filesystem::path& path, std::stop_token stop) : session_(path)
{
    const auto folder = session_.target().has_parent_path() ? session_.target().parent_path() : std::filesystem::path(".");
    indexFd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (indexFd_ < 0) {
        std::string name = (folder / ".vmrdb-index-XXXXXX").string();
        indexFd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (indexFd_ < 0) throwErrno(errno, "Cannot create a temporary file in " + folder.string());
        ::unlink(name.c_str());
    }
    indexBuffer_.reserve(kBlock);
    std::error_code ec;
    if (std::filesystem::exists(session_.target(), ec)) copyExisting(session_.target(), stop);
}

BinaryDatabaseAppend::~BinaryDatabaseAppend()
{
    if (indexFd_ >= 0) ::close(indexFd_);
}

void BinaryDatabaseAppend::copyExisting(const std::filesystem::path& path, const std::stop_token& stop)
{
    OpenFile file(path);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) throwErrno(errno, "Cannot read " + path.string());
    const uint64_t size = uint64_t(st.st_size);
    if (size < BinaryDatabaseHeader::kBlockSize) throw BinaryDatabaseError::invalidHeader();
    std::vector<uint8_t> head(BinaryDatabaseHeader::kBlockSize);
    preadAll(file.fd, 0, head.data(), head.size());
    const BinaryDatabaseHeader header = BinaryDatabaseHeader::parse(head);
    BinaryDatabaseReader::checkHeaderAgainstFile(header, size);
    if (header.gameCount == 0) return;
    if (header.indexOffset > size || header.indexLength > size - header.indexOffset) throw BinaryDatabaseError::unexpectedEOF();

    // Files written here keep every body between the header and the index: that stretch is
    // copied whole and the index records stay as they are. Otherwise each body is copied on its own.
    bool bodiesBeforeIndex = true;
    {
        IndexCursor cursor(file.fd, header.indexOffset, header.indexLength);
        for (uint64_t i = 0; i < header.gameCount && bodiesBeforeIndex; ++i) {
            if (i % 4096 == 0 && stop.stop_requested()) throw CancellationError();
            size_t n = 0;
            const uint8_t* r = cursor.next(n);
            const uint64_t offset = getU64(r);
            const uint64_t end = offset + 4 + uint64_t(getU32(r + 8));
            bodiesBeforeIndex = offset >= BinaryDatabaseHeader::kBlockSize && end >= offset && end <= header.indexOffset;
        }
    }
    std::vector<uint8_t> block;
    IndexCursor cursor(file.fd, header.indexOffset, header.indexLength);
    if (bodiesBeforeIndex) {
        for (uint64_t at = BinaryDatabaseHeader::kBlockSize; at < header.indexOffset;) {
            if (stop.stop_requested()) throw CancellationError();
            const size_t n = size_t(std::min<uint64_t>(kBlock, header.indexOffset - at));
            block.resize(n);
            preadAll(file.fd, at, block.data(), n);
            session_.append(block);
            at += n;
        }
        for (uint64_t i = 0; i < header.gameCount; ++i) {
            size_t n = 0;
            const uint8_t* r = cursor.next(n);
            spill(r, n);
        }
    } else {
        std::vector<uint8_t> record;
        for (uint64_t i = 0; i < header.gameCount; ++i) {
            if (i % 1024 == 0 && stop.stop_requested()) throw CancellationError();
            size_t n = 0;
            const uint8_t* r = cursor.next(n);
            record.assign(r, r + n);
            const uint64_t offset = getU64(record.data());
            const uint32_t length = getU32(record.data() + 8);
            uint8_t prefix[4];
            preadAll(file.fd, offset, prefix, 4);
            if (getU32(prefix) != length) throw BinaryDatabaseError::corruptedIndex();
            putU64(record.data(), session_.position());
            session_.append(prefix, 4);
            for (uint64_t left = length, at = offset + 4; left > 0;) {
                const size_t take = size_t(std::min<uint64_t>(left, kBlock));
                block.resize(take);
                preadAll(file.fd, at, block.data(), take);
                session_.append(block);
                at += take;
                left -= take;
            }
            spill(record.data(), record.size());
        }
    }
    existing_ = int64_t(header.gameCount);
}

void BinaryDatabaseAppend::append(const EncodedBinaryGame& game)
{
    // The messages are made only for a record too large to write.
    constexpr uint64_t kMaxField = UINT32_MAX;
    const uint32_t length = game.body.size() <= kMaxField
                                ? uint32_t(game.body.size())
                                : checkedFieldLength(game.body.size(), "Game " + std::to_string(count()));
    const uint32_t metadataLength =
        game.metadata.size() <= kMaxField
            ? uint32_t(game.metadata.size())
            : checkedFieldLength(game.metadata.size(), "The header of game " + std::to_string(count()));
    uint8_t fixed[kFixedRecord];
    putU64(fixed, session_.position());
    putU32(fixed + 8, length);
    putU32(fixed + 12, uint32_t(uint64_t(game.fingerprint)));
    putU32(fixed + 16, metadataLength);
    session_.appendUInt32(length);
    session_.append(game.body);
    spill(fixed, sizeof fixed);
    spill(game.metadata.data(), game.metadata.size());
    ++added_;
}

void BinaryDatabaseAppend::spill(const uint8_t* p, size_t n)
{
    if (indexBuffer_.size() + n > kBlock) flushSpill();
    indexBuffer_.insert(indexBuffer_.end(), p, p + n);
    indexLength_ += n;
}

void BinaryDatabaseAppend::flushSpill()
{
    const uint8_t* p = indexBuffer_.data();
    size_t n = indexBuffer_.size();
    while (n > 0) {
        const ssize_t w = ::write(indexFd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "Cannot write the database index");
        }
        if (w == 0) throwErrno(ENOSPC, "Cannot write the database index");
        p += w;
        n -= size_t(w);
    }
    indexBuffer_.clear();
}

void BinaryDatabaseAppend::commit()
{
    flushSpill();
    const uint64_t indexOffset = session_.position();
    std::vector<uint8_t> block;
    for (uint64_t at = 0; at < indexLength_;) {
        const size_t n = size_t(std::min<uint64_t>(kBlock, indexLength_ - at));
        block.resize(n);
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(indexFd_, block.data() + done, n - done, off_t(at + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) throwErrno(r < 0 ? errno : EIO, "Cannot read the database index back");
            done += size_t(r);
        }
        session_.append(block);
        at += n;
    }
    session_.commit(BinaryDatabaseHeader(uint64_t(count()), indexOffset, indexLength_));
    committed_ = true;
}

}  // namespace velmora
