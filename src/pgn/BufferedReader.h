#pragma once

#include "pgn/ByteSlice.h"
#include "pgn/ByteSource.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace velmora {

// A slice plus the separate allocation that backs it when the bytes wrapped
// around the end of the ring; without a copy the slice points into the ring.
struct OwnedSlice {
    ByteSlice slice;
    std::unique_ptr<uint8_t[]> copy;
};

// A 256-entry membership table for byte sets.
struct ByteSet {
    std::array<bool, 256> in{};
    ByteSet() = default;
    ByteSet(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) in[b] = true;
    }
    bool contains(uint8_t b) const { return in[b]; }
};

// Fixed-size circular byte buffer; never grows or moves.
class RingBuffer {
public:
    explicit RingBuffer(int64_t capacity);
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    int64_t capacity() const { return capacity_; }
    int64_t head() const { return head_; }
    int64_t count() const { return count_; }
    const uint8_t* storage() const { return buffer_.get(); }

    // Byte at `offset` from the head; offset < count.
    uint8_t at(int64_t offset) const
    {
        int64_t i = head_ + offset;
        if (i >= capacity_) i -= capacity_;
        return buffer_[size_t(i)];
    }

    std::optional<int64_t> indexOfAny(const ByteSet& set, std::optional<int64_t> maxSearch = std::nullopt) const;
    OwnedSlice sliceAt(int64_t offset, int64_t length) const;
    std::pair<const uint8_t*, int64_t> contiguousReadRegion() const
    {
        if (count_ == 0) return {buffer_.get(), 0};
        const int64_t len = (head_ + count_ <= capacity_) ? count_ : capacity_ - head_;
        return {buffer_.get() + head_, len};
    }

    void consume(int64_t n)
    {
        if (n > count_) n = count_;
        if (n <= 0) return;
        head_ += n;
        if (head_ >= capacity_) head_ -= capacity_;
        count_ -= n;
        if (count_ == 0) head_ = 0; // keeps the next fill contiguous
    }

private:
    friend class BufferedReader;
    int64_t capacity_;
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t head_ = 0;
    int64_t count_ = 0;
};

// Reads a byte source front to back through one RingBuffer. Copies share the
// ring and the source, so only one copy may be used at a time.
class BufferedReader {
public:
    static constexpr int64_t kDefaultCapacity = 128 * 1024;

    // Opens a file; throws std::system_error when it cannot be opened.
    BufferedReader(const std::filesystem::path& path, int64_t bufferCapacity);
    BufferedReader(std::shared_ptr<ByteSource> source, int64_t bufferCapacity);
    static BufferedReader fromMemory(std::string text, int64_t bufferCapacity = kDefaultCapacity);

    // True when at least `minimum` unread bytes are buffered afterwards. Throws on read failure.
    bool fillUntil(int64_t minimum)
    {
        if (ring_->count_ >= minimum) return true;
        return fillSlow(minimum);
    }
    std::optional<uint8_t> peekByte()
    {
        if (!fillUntil(1)) return std::nullopt;
        return ring_->buffer_[size_t(ring_->head_)];
    }
    std::optional<uint8_t> readByte()
    {
        if (!fillUntil(1)) return std::nullopt;
        const uint8_t b = ring_->buffer_[size_t(ring_->head_)];
        ring_->consume(1);
        return b;
    }
    void consume(int64_t n) { ring_->consume(n); }
    void skipASCIIWhitespace();
    OwnedSlice sliceFromHead(int64_t length) const;
    void seek(int64_t offset);

    int64_t currentOffset() const { return totalBytesRead_ - ring_->count_; }
    int64_t totalBytesRead() const { return totalBytesRead_; }
    bool eof() const { return eof_; }

    RingBuffer& ring() { return *ring_; }
    const RingBuffer& ring() const { return *ring_; }

private:
    bool fillSlow(int64_t minimum);

    std::shared_ptr<ByteSource> source_;
    std::shared_ptr<RingBuffer> ring_;
    bool eof_ = false;
    int64_t totalBytesRead_ = 0;
};

} // namespace velmora
