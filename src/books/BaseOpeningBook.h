#pragma once
// A binary book file read by page (through an LRU page cache) or by byte range (straight from
// the file). Reads use pread, so concurrent readers never share a file position; one mutex per
// book guards the handle against an open or close in between.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "books/BookRecords.h"
#include "books/PageCache.h"

namespace velmora {

// The attributes of a book file as the file system reports them.
struct BookFileAttributes {
    uint64_t size = 0;
    std::optional<std::chrono::system_clock::time_point> modificationDate;
    std::filesystem::perms permissions = std::filesystem::perms::none;
    std::filesystem::file_type type = std::filesystem::file_type::none;
};

class BaseOpeningBook {
public:
    // Page size below 16 counts as 16, capacity below 1 as 1. The file is not touched.
    BaseOpeningBook(std::filesystem::path baseURL, int64_t pageSize, int64_t cacheCapacity);
    virtual ~BaseOpeningBook();
    BaseOpeningBook(const BaseOpeningBook&) = delete;
    BaseOpeningBook& operator=(const BaseOpeningBook&) = delete;

    const std::filesystem::path& baseURL() const { return baseURL_; }
    int64_t pageSize() const { return pageSize_; }

    // fileMissing, ioError.
    virtual void open();
    virtual void close();
    virtual bool isOpen() const;

    // invalidFormat (negative index), closed (no handle on a cache miss), ioError.
    virtual std::vector<uint8_t> readPage(int64_t index);
    // invalidFormat (negative length), closed, ioError. Fewer bytes at the end of the file; the
    // length is capped at the file's size, so a length read from file data cannot over-allocate.
    virtual std::vector<uint8_t> readBytes(uint64_t offset, int64_t length);
    // closed, ioError.
    virtual uint64_t fileSize();
    virtual std::vector<std::vector<uint8_t>> readPageRange(int64_t lowerBound, int64_t upperBound);
    // fileMissing; ioError "File is not readable: <path>" (domain "BaseOpeningBook", code 1).
    virtual void validateFile() const;
    // Throws std::filesystem::filesystem_error.
    virtual BookFileAttributes fileInfo() const;
    virtual void preloadPages(const std::vector<int64_t>& pageIndexes);
    virtual void clearCache(bool resetStatistics);
    virtual PageCache::CacheStatistics cacheStatistics() const;

    std::optional<std::chrono::system_clock::time_point> modificationDate() const;
    uint64_t fileSizeOnDisk() const;
    int64_t pageCount();
    bool isValidPageIndex(int64_t index);

protected:
    // The open handle (-1 when none) and the open state; subclasses read them under ioMutex_.
    int fileHandle_ = -1;
    bool isOpenState_ = false;
    mutable std::mutex ioMutex_;

private:
    std::vector<uint8_t> readPageFromDisk(int64_t index);
    std::vector<uint8_t> preadLocked(uint64_t offset, int64_t length);

    std::filesystem::path baseURL_;
    int64_t pageSize_;
    PageCache cache_;
};

}  // namespace velmora
