#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace velmora {

// Where a BufferedReader gets its bytes: an open file or a block of memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most `n` bytes into `dst`; returns the count, 0 at the end, -1 with errno set on failure.
    virtual int64_t read(uint8_t* dst, int64_t n) = 0;
    // Moves to an absolute offset; throws std::system_error on failure.
    virtual void seek(int64_t offset) = 0;
};

// A read-only file, read with plain POSIX read() calls. The descriptor is closed on destruction.
class FileByteSource final : public ByteSource {
public:
    // Throws std::system_error (from errno) when the file cannot be opened.
    explicit FileByteSource(const std::filesystem::path& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    int64_t read(uint8_t* dst, int64_t n) override;
    void seek(int64_t offset) override;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Bytes already in memory: either owned text, or a borrowed block the caller keeps alive.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string text);
    static std::shared_ptr<MemoryByteSource> borrowing(const void* data, int64_t size);

    int64_t read(uint8_t* dst, int64_t n) override;
    void seek(int64_t offset) override;
    int64_t size() const { return size_; }

private:
    MemoryByteSource(const void* data, int64_t size);
    std::string owned_;
    const uint8_t* data_ = nullptr;
    int64_t size_ = 0;
    int64_t pos_ = 0;
};

} // namespace velmora
