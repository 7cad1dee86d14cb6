#pragma once

#include "pgn/PGNVisitor.h"

#include <cstdint>
#include <memory>

namespace velmora {

// Running totals of parser callbacks; shared by reference.
class Stats {
public:
    int64_t games = 0;
    int64_t headers = 0;
    int64_t sans = 0;
    int64_t nags = 0;
    int64_t comments = 0;
    int64_t variations = 0;
    int64_t outcomes = 0;
};

// Counts callbacks without looking at any byte. The counters are never reset,
// so one visitor over a whole file gives file totals; every result is the same object.
struct StatsVisitor {
    using Result = std::shared_ptr<Stats>;

    std::shared_ptr<Stats> stats = std::make_shared<Stats>();

    void beginGame() {}
    void beginHeaders() {}
    void header(ByteSlice, ByteSlice) { ++stats->headers; }
    void endHeaders() {}
    void sanToken(ByteSlice) { ++stats->sans; }
    void nagToken(ByteSlice) { ++stats->nags; }
    void commentToken(ByteSlice) { ++stats->comments; }
    void beginVariation() {}
    void endVariation() { ++stats->variations; }
    void outcomeToken(ByteSlice) { ++stats->outcomes; }
    Result endGame()
    {
        ++stats->games;
        return stats;
    }
};

static_assert(PGNVisitor<StatsVisitor>);

} // namespace velmora
