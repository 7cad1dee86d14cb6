#include "pgn/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace velmora {

FileByteSource::FileByteSource(const std::filesystem::path& path)
{
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "open " + path.string());
}

FileByteSource::~FileByteSource()
{
    if (fd_ >= 0) ::close(fd_);
}

int64_t FileByteSource::read(uint8_t* dst, int64_t n)
{
    ssize_t r;
    do {
        r = ::read(fd_, dst, size_t(n));
    } while (r < 0 && errno == EINTR);
    return int64_t(r);
}

void FileByteSource::seek(int64_t offset)
{
    if (offset < 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0)
        throw std::system_error(offset < 0 ? EINVAL : errno, std::generic_category(), "seek");
}

MemoryByteSource::MemoryByteSource(std::string text) : owned_(std::move(text))
{
    data_ = reinterpret_cast<const uint8_t*>(owned_.data());
    size_ = int64_t(owned_.size());
}

MemoryByteSource::MemoryByteSource(const void* data, int64_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(size > 0 ? size : 0)
{
}

std::shared_ptr<MemoryByteSource> MemoryByteSource::borrowing(const void* data, int64_t size)
{
    return std::shared_ptr<MemoryByteSource>(new MemoryByteSource(data, size));
}

int64_t MemoryByteSource::read(uint8_t* dst, int64_t n)
{
    const int64_t take = std::min(n, size_ - pos_);
    if (take <= 0) return 0;
    std::memcpy(dst, data_ + pos_, size_t(take));
    pos_ += take;
    return take;
}

void MemoryByteSource::seek(int64_t offset)
{
    if (offset < 0) throw std::system_error(EINVAL, std::generic_category(), "seek");
    // Like lseek, a position past the end is allowed and simply reads nothing.
    pos_ = std::min(offset, size_);
}

} // namespace velmora
