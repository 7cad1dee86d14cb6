#include "books/BaseOpeningBook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora {

namespace {

OpeningBookError errnoError(int code) { return OpeningBookError::ioError(std::error_code(code, std::generic_category())); }

}  // namespace

BaseOpeningBook::BaseOpeningBook(std::filesystem::path baseURL, int64_t pageSize, int64_t cacheCapacity)
    : baseURL_(std::move(baseURL)), pageSize_(std::max<int64_t>(pageSize, 16)), cache_(cacheCapacity) {}

BaseOpeningBook::~BaseOpeningBook() {
    if (fileHandle_ >= 0) ::close(fileHandle_);
}

void BaseOpeningBook::open() {
    std::lock_guard g(ioMutex_);
    if (isOpenState_) return;
    std::error_code ec;
    if (!std::filesystem::exists(baseURL_, ec)) throw OpeningBookError::fileMissing(baseURL_);
    const int fd = ::open(baseURL_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw errnoError(errno);
    fileHandle_ = fd;
    isOpenState_ = true;
}

void BaseOpeningBook::close() {
    {
        std::lock_guard g(ioMutex_);
        if (!isOpenState_) return;
        if (fileHandle_ >= 0 && ::close(fileHandle_) != 0) {
            std::printf("Warning: Error closing file handle: %s\n", std::strerror(errno));
            std::fflush(stdout);
        }
        fileHandle_ = -1;
        isOpenState_ = false;
    }
    cache_.clear();
}

bool BaseOpeningBook::isOpen() const {
    std::lock_guard g(ioMutex_);
    return isOpenState_ && fileHandle_ >= 0;
}

std::vector<uint8_t> BaseOpeningBook::preadLocked(uint64_t offset, int64_t length) {
    // The buffer grows with the bytes that arrive, so a length taken from damaged file data
    // never allocates more than the file holds.
    constexpr size_t kStep = 1 << 20;
    std::vector<uint8_t> out;
    const uint64_t wanted = uint64_t(length);
    size_t got = 0;
    while (got < wanted) {
        if (out.size() == got) out.resize(size_t(std::min<uint64_t>(wanted, got + kStep)));
        const ssize_t n = ::pread(fileHandle_, out.data() + got, out.size() - got, off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw errnoError(errno);
        }
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    return out;
}

std::vector<uint8_t> BaseOpeningBook::readPageFromDisk(int64_t index) {
    std::lock_guard g(ioMutex_);
    if (fileHandle_ < 0) throw OpeningBookError::closed();
    return preadLocked(uint64_t(index) * uint64_t(pageSize_), pageSize_);
}

std::vector<uint8_t> BaseOpeningBook::readPage(int64_t index) {
    if (index < 0) throw OpeningBookError::invalidFormat("Page index cannot be negative: " + std::to_string(index));
    if (auto hit = cache_.fetch(index)) return std::move(*hit);
    std::vector<uint8_t> data = readPageFromDisk(index);
    cache_.store(index, data);
    return data;
}

std::vector<uint8_t> BaseOpeningBook::readBytes(uint64_t offset, int64_t length) {
    if (length < 0) throw OpeningBookError::invalidFormat("Length cannot be negative: " + std::to_string(length));
    std::lock_guard g(ioMutex_);
    if (fileHandle_ < 0) throw OpeningBookError::closed();
    return preadLocked(offset, length);
}

uint64_t BaseOpeningBook::fileSize() {
    std::lock_guard g(ioMutex_);
    if (fileHandle_ < 0) throw OpeningBookError::closed();
    struct stat st {};
    if (::fstat(fileHandle_, &st) != 0) throw errnoError(errno);
    return uint64_t(std::max<off_t>(st.st_size, 0));
}

int64_t BaseOpeningBook::pageCount() {
    const uint64_t size = fileSize();
    return int64_t((size + uint64_t(pageSize_) - 1) / uint64_t(pageSize_));
}

bool BaseOpeningBook::isValidPageIndex(int64_t index) {
    if (index < 0) return false;
    return index < pageCount();
}

std::vector<std::vector<uint8_t>> BaseOpeningBook::readPageRange(int64_t lowerBound, int64_t upperBound) {
    std::vector<std::vector<uint8_t>> out;
    for (int64_t i = lowerBound; i < upperBound; ++i) out.push_back(readPage(i));
    return out;
}

void BaseOpeningBook::validateFile() const {
    std::error_code ec;
    if (!std::filesystem::exists(baseURL_, ec)) throw OpeningBookError::fileMissing(baseURL_);
    if (::access(baseURL_.c_str(), R_OK) != 0)
        throw OpeningBookError::ioError({"BaseOpeningBook", 1, "File is not readable: " + baseURL_.string()});
}

BookFileAttributes BaseOpeningBook::fileInfo() const {
    struct stat st {};
    if (::stat(baseURL_.c_str(), &st) != 0)
        throw std::filesystem::filesystem_error("Cannot read the file's attributes", baseURL_,
                                                std::error_code(errno, std::generic_category()));
    BookFileAttributes a;
    a.size = uint64_t(std::max<off_t>(st.st_size, 0));
    a.modificationDate = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    const auto status = std::filesystem::status(baseURL_);
    a.permissions = status.permissions();
    a.type = status.type();
    return a;
}

std::optional<std::chrono::system_clock::time_point> BaseOpeningBook::modificationDate() const {
    return fileInfo().modificationDate;
}

uint64_t BaseOpeningBook::fileSizeOnDisk() const { return fileInfo().size; }

void BaseOpeningBook::preloadPages(const std::vector<int64_t>& pageIndexes) {
    cache_.preloadPages(pageIndexes, [this](int64_t index) { return readPageFromDisk(index); });
}

void BaseOpeningBook::clearCache(bool resetStatistics) {
    cache_.clear();
    if (resetStatistics) cache_.resetStatistics();
}

PageCache::CacheStatistics BaseOpeningBook::cacheStatistics() const { return cache_.statistics(); }

}  // namespace velmora
