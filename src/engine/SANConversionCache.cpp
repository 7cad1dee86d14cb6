#include "engine/SANConversionCache.h"

#include <algorithm>

#include "engine/EngineText.h"

namespace velmora {

SANConversionCache::CacheKey::CacheKey(const std::string& text, const std::vector<std::string>& moves) : uciMoves(moves) {
    const auto fields = enginetext::splitDroppingEmpty(text, ' ');
    for (std::size_t i = 0; i < fields.size() && i < 4; ++i) {
        if (i) fen += ' ';
        fen += fields[i];
    }
}

SANConversionCache& SANConversionCache::shared() {
    static SANConversionCache instance;
    return instance;
}

std::optional<std::vector<std::string>> SANConversionCache::get(const std::string& fen,
                                                                const std::vector<std::string>& uciMoves) {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(CacheKey(fen, uciMoves));
    if (it == cache_.end()) return std::nullopt;
    it->second.lastAccessed = ++tick_;
    return it->second.sanMoves;
}

void SANConversionCache::set(const std::string& fen, const std::vector<std::string>& uciMoves,
                             std::vector<std::string> sanMoves) {
    std::lock_guard lock(mutex_);
    CacheKey key(fen, uciMoves);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second = {std::move(sanMoves), ++tick_};
        return;
    }
    if (cache_.size() >= maxSize) evictOldest();
    cache_.emplace(std::move(key), CacheEntry{std::move(sanMoves), ++tick_});
}

void SANConversionCache::clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

std::size_t SANConversionCache::size() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
}

void SANConversionCache::evictOldest() {
    const std::size_t n = cache_.size();
    const std::size_t toRemove = n >= 5 ? n / 5 : 1;
    std::vector<std::map<CacheKey, CacheEntry>::iterator> entries;
    entries.reserve(n);
    for (auto it = cache_.begin(); it != cache_.end(); ++it) entries.push_back(it);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a->second.lastAccessed < b->second.lastAccessed; });
    for (std::size_t i = 0; i < toRemove && i < entries.size(); ++i) cache_.erase(entries[i]);
}

} // namespace velmora
