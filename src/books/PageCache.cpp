#include "books/PageCache.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace velmora {

PageCache::PageCache(int64_t capacity, WallClock clock)
    : capacity_(std::max<int64_t>(capacity, 1)), clock_(std::move(clock)) {}

std::chrono::system_clock::time_point PageCache::now() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

void PageCache::touchLocked(int64_t pageIndex) {
    Entry& e = pages_.at(pageIndex);
    accessOrder_.splice(accessOrder_.begin(), accessOrder_, e.position);
}

void PageCache::removeLocked(int64_t pageIndex) {
    auto it = pages_.find(pageIndex);
    if (it == pages_.end()) return;
    accessOrder_.erase(it->second.position);
    pages_.erase(it);
}

void PageCache::storeLocked(int64_t pageIndex, std::vector<uint8_t> data) {
    Page page{pageIndex, std::move(data), now(), 0};
    page.size = int64_t(page.data.size());
    auto it = pages_.find(pageIndex);
    if (it != pages_.end()) {
        it->second.page = std::move(page);
        touchLocked(pageIndex);
    } else {
        accessOrder_.push_front(pageIndex);
        pages_.emplace(pageIndex, Entry{std::move(page), accessOrder_.begin()});
    }
    while (int64_t(accessOrder_.size()) > capacity_) {
        const int64_t victim = accessOrder_.back();
        removeLocked(victim);
        ++evictionCount_;
    }
}

void PageCache::store(int64_t pageIndex, std::vector<uint8_t> data) {
    std::lock_guard g(lock_);
    storeLocked(pageIndex, std::move(data));
}

std::optional<std::vector<uint8_t>> PageCache::fetch(int64_t pageIndex) {
    std::lock_guard g(lock_);
    auto it = pages_.find(pageIndex);
    if (it == pages_.end()) {
        ++missCount_;
        return std::nullopt;
    }
    ++hitCount_;
    touchLocked(pageIndex);
    return it->second.page.data;
}

bool PageCache::contains(int64_t pageIndex) const {
    std::lock_guard g(lock_);
    return pages_.count(pageIndex) != 0;
}

void PageCache::removePage(int64_t pageIndex) {
    std::lock_guard g(lock_);
    removeLocked(pageIndex);
}

void PageCache::clear() {
    std::lock_guard g(lock_);
    pages_.clear();
    accessOrder_.clear();
}

PageCache::CacheStatistics PageCache::statisticsLocked() const {
    CacheStatistics s;
    s.capacity = capacity_;
    s.currentSize = int64_t(pages_.size());
    s.hitCount = hitCount_;
    s.missCount = missCount_;
    s.evictionCount = evictionCount_;
    for (const auto& [index, e] : pages_) s.totalBytesStored += e.page.size;
    s.averagePageSize = s.currentSize == 0 ? 0 : double(s.totalBytesStored) / double(s.currentSize);
    return s;
}

PageCache::CacheStatistics PageCache::statistics() const {
    std::lock_guard g(lock_);
    return statisticsLocked();
}

void PageCache::resetStatistics() {
    std::lock_guard g(lock_);
    hitCount_ = missCount_ = evictionCount_ = 0;
}

std::vector<PageCache::Page> PageCache::pagesSortedByAccess() const {
    std::lock_guard g(lock_);
    std::vector<Page> out;
    out.reserve(accessOrder_.size());
    for (int64_t index : accessOrder_) out.push_back(pages_.at(index).page);
    return out;
}

std::vector<PageCache::Page> PageCache::pagesOlderThan(double seconds) const {
    std::lock_guard g(lock_);
    const auto cutoff = now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                    std::chrono::duration<double>(seconds));
    std::vector<Page> out;
    for (const auto& [index, e] : pages_)
        if (e.page.timestamp < cutoff) out.push_back(e.page);
    return out;
}

void PageCache::evictPagesOlderThan(double seconds) {
    std::lock_guard g(lock_);
    const auto cutoff = now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                    std::chrono::duration<double>(seconds));
    std::vector<int64_t> old;
    for (const auto& [index, e] : pages_)
        if (e.page.timestamp < cutoff) old.push_back(index);
    for (int64_t index : old) {
        removeLocked(index);
        ++evictionCount_;
    }
}

void PageCache::logStatistics() const {
    const CacheStatistics s = statistics();
    std::printf("    PageCache Statistics:\n");
    std::printf("    - Capacity: %lld\n", static_cast<long long>(s.capacity));
    std::printf("    - Current Size: %lld\n", static_cast<long long>(s.currentSize));
    std::printf("    - Hit Rate: %.2f%%\n", s.hitRate() * 100);
    std::printf("    - Total Hits: %llu\n", static_cast<unsigned long long>(s.hitCount));
    std::printf("    - Total Misses: %llu\n", static_cast<unsigned long long>(s.missCount));
    std::printf("    - Evictions: %llu\n", static_cast<unsigned long long>(s.evictionCount));
    std::printf("    - Total Bytes: %lld\n", static_cast<long long>(s.totalBytesStored));
    std::printf("    - Average Page Size: %.1f bytes\n", s.averagePageSize);
    std::fflush(stdout);
}

std::vector<std::string> PageCache::optimizationSuggestions() const {
    const CacheStatistics s = statistics();
    std::vector<std::string> out;
    char buf[160];
    if (s.hitCount + s.missCount == 0 || s.hitRate() < 0.5) {
        std::snprintf(buf, sizeof buf, "Hit rate is low (%.1f%%). Consider increasing cache capacity.", s.hitRate() * 100);
        out.emplace_back(buf);
    }
    if (s.currentSize == s.capacity && s.hitCount < s.evictionCount)
        out.emplace_back("High eviction rate suggests cache capacity is too small for current workload.");
    if (s.averagePageSize > 10000)
        out.push_back("Large average page size (" + std::to_string(int64_t(s.averagePageSize)) +
                      " bytes). Consider using smaller page sizes.");
    if (s.currentSize < int64_t(double(s.capacity) * 0.1))
        out.emplace_back("Cache utilization is very low. Consider reducing capacity to save memory.");
    return out;
}

void PageCache::preloadPages(const std::vector<int64_t>& pageIndexes, const PageLoader& loader) {
    for (int64_t index : pageIndexes) {
        if (contains(index)) continue;
        try {
            std::vector<uint8_t> data = loader(index);
            store(index, std::move(data));
        } catch (const std::exception& e) {
            std::printf("Failed to preload page %lld: %s\n", static_cast<long long>(index), e.what());
            std::fflush(stdout);
        }
    }
}

void PageCache::preloadPageRange(int64_t lowerBound, int64_t upperBound, const PageLoader& loader) {
    std::vector<int64_t> indexes;
    for (int64_t i = lowerBound; i < upperBound; ++i) indexes.push_back(i);
    preloadPages(indexes, loader);
}

}  // namespace velmora
