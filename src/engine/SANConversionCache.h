#pragma once
// Remembers the SAN of recently converted engine lines. Safe to call from any thread.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class SANConversionCache {
public:
    static constexpr std::size_t maxSize = 500;

    static SANConversionCache& shared();

    std::optional<std::vector<std::string>> get(const std::string& fen, const std::vector<std::string>& uciMoves);
    void set(const std::string& fen, const std::vector<std::string>& uciMoves, std::vector<std::string> sanMoves);
    void clear();
    std::size_t size() const;

private:
    struct CacheKey {
        std::string fen; // placement, side, castling, en passant: move counters do not matter
        std::vector<std::string> uciMoves;
        CacheKey(const std::string& fen, const std::vector<std::string>& uciMoves);
        bool operator<(const CacheKey& other) const {
            return fen != other.fen ? fen < other.fen : uciMoves < other.uciMoves;
        }
    };
    struct CacheEntry {
        std::vector<std::string> sanMoves;
        std::uint64_t lastAccessed; // a use counter: strictly ordered, unlike clock readings
    };
    void evictOldest();

    mutable std::mutex mutex_;
    std::map<CacheKey, CacheEntry> cache_;
    std::uint64_t tick_ = 0;
};

} // namespace velmora
