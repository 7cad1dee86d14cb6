#include "pgn/BufferedReader.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velmora {

RingBuffer::RingBuffer(int64_t capacity)
    : capacity_(capacity < 1 ? 1 : capacity), buffer_(new uint8_t[size_t(capacity_)])
{
}

std::optional<int64_t> RingBuffer::indexOfAny(const ByteSet& set, std::optional<int64_t> maxSearch) const
{
    int64_t limit = count_;
    if (maxSearch && *maxSearch < limit) limit = *maxSearch;
    if (limit <= 0) return std::nullopt;
    const int64_t first = std::min(limit, capacity_ - head_);
    const uint8_t* p = buffer_.get() + head_;
    for (int64_t i = 0; i < first; ++i)
        if (set.in[p[i]]) return i;
    const uint8_t* q = buffer_.get();
    for (int64_t i = first; i < limit; ++i)
        if (set.in[q[i - first]]) return i;
    return std::nullopt;
}

OwnedSlice RingBuffer::sliceAt(int64_t offset, int64_t length) const
{
    OwnedSlice out;
    if (offset >= count_ || length <= 0) {
        out.slice = ByteSlice(buffer_.get(), 0);
        return out;
    }
    const int64_t n = std::min(count_ - offset, length);
    int64_t start = head_ + offset;
    if (start >= capacity_) start -= capacity_;
    if (start + n <= capacity_) {
        out.slice = ByteSlice(buffer_.get() + start, n);
        return out;
    }
    const int64_t firstPart = capacity_ - start;
    out.copy.reset(new uint8_t[size_t(n)]);
    std::memcpy(out.copy.get(), buffer_.get() + start, size_t(firstPart));
    std::memcpy(out.copy.get() + firstPart, buffer_.get(), size_t(n - firstPart));
    out.slice = ByteSlice(out.copy.get(), n);
    return out;
}

BufferedReader::BufferedReader(const std::filesystem::path& path, int64_t bufferCapacity)
    : BufferedReader(std::make_shared<FileByteSource>(path), bufferCapacity)
{
}

BufferedReader::BufferedReader(std::shared_ptr<ByteSource> source, int64_t bufferCapacity)
    : source_(std::move(source)), ring_(std::make_shared<RingBuffer>(bufferCapacity < 1 ? 1 : bufferCapacity))
{
}

BufferedReader BufferedReader::fromMemory(std::string text, int64_t bufferCapacity)
{
    return BufferedReader(std::make_shared<MemoryByteSource>(std::move(text)), bufferCapacity);
}

bool BufferedReader::fillSlow(int64_t minimum)
{
    RingBuffer& r = *ring_;
    while (r.count_ < minimum && !eof_) {
        if (r.count_ == r.capacity_) return false;
        if (r.count_ == 0) r.head_ = 0;
        int64_t w = r.head_ + r.count_;
        if (w >= r.capacity_) w -= r.capacity_;
        const int64_t space = (w >= r.head_) ? r.capacity_ - w : r.head_ - w;
        const int64_t got = source_->read(r.buffer_.get() + w, space);
        if (got < 0) throw std::system_error(errno, std::generic_category(), "read");
        if (got == 0) {
            eof_ = true;
            break;
        }
        r.count_ += got;
        totalBytesRead_ += got;
    }
    return r.count_ >= minimum;
}

void BufferedReader::skipASCIIWhitespace()
{
    RingBuffer& r = *ring_;
    for (;;) {
        if (r.count_ == 0 && !fillUntil(1)) return;
        auto [p, len] = r.contiguousReadRegion();
        int64_t i = 0;
        while (i < len) {
            const uint8_t c = p[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++i;
        }
        r.consume(i);
        if (i < len) return;
    }
}

OwnedSlice BufferedReader::sliceFromHead(int64_t length) const
{
    return ring_->sliceAt(0, length);
}

void BufferedReader::seek(int64_t offset)
{
    source_->seek(offset);
    ring_->head_ = 0;
    ring_->count_ = 0;
    totalBytesRead_ = offset;
    eof_ = false;
}

} // namespace velmora
