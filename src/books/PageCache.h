#pragma once
// The recently read pages of one book file, least recently used evicted first, with hit, miss and
// eviction counters. Thread-safe; a preload does not hold the lock while its loader runs.
// Statistics and preload failures are printed on standard output.
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

class PageCache {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    // Returns the page's bytes; throws on failure.
    using PageLoader = std::function<std::vector<uint8_t>(int64_t pageIndex)>;

    struct Page {
        int64_t pageIndex = 0;
        std::vector<uint8_t> data;
        std::chrono::system_clock::time_point timestamp;  // when stored; hits leave it alone
        int64_t size = 0;
    };

    struct CacheStatistics {
        int64_t capacity = 0;
        int64_t currentSize = 0;
        uint64_t hitCount = 0;
        uint64_t missCount = 0;
        uint64_t evictionCount = 0;
        int64_t totalBytesStored = 0;
        double averagePageSize = 0;

        double hitRate() const {
            const uint64_t lookups = hitCount + missCount;
            return lookups == 0 ? 0 : double(hitCount) / double(lookups);
        }
        double missRate() const { return 1 - hitRate(); }
    };

    // A capacity below 1 counts as 1.
    explicit PageCache(int64_t capacity, WallClock clock = {});

    int64_t capacity() const { return capacity_; }

    void store(int64_t pageIndex, std::vector<uint8_t> data);
    std::optional<std::vector<uint8_t>> fetch(int64_t pageIndex);
    bool contains(int64_t pageIndex) const;
    void removePage(int64_t pageIndex);
    void clear();
    CacheStatistics statistics() const;
    void resetStatistics();
    std::vector<Page> pagesSortedByAccess() const;
    std::vector<Page> pagesOlderThan(double seconds) const;
    void evictPagesOlderThan(double seconds);
    void logStatistics() const;
    std::vector<std::string> optimizationSuggestions() const;
    void preloadPages(const std::vector<int64_t>& pageIndexes, const PageLoader& loader);
    void preloadPageRange(int64_t lowerBound, int64_t upperBound, const PageLoader& loader);

private:
    void storeLocked(int64_t pageIndex, std::vector<uint8_t> data);
    void touchLocked(int64_t pageIndex);
    void removeLocked(int64_t pageIndex);
    std::chrono::system_clock::time_point now() const;
    CacheStatistics statisticsLocked() const;

    const int64_t capacity_;
    WallClock clock_;
    mutable std::mutex lock_;
    std::list<int64_t> accessOrder_;  // most recent first
    struct Entry {
        Page page;
        std::list<int64_t>::iterator position;
    };
    std::unordered_map<int64_t, Entry> pages_;
    uint64_t hitCount_ = 0;
    uint64_t missCount_ = 0;
    uint64_t evictionCount_ = 0;
};

}  // namespace velmora
