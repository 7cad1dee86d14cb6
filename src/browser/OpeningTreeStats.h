#pragma once
// Move statistics of one position of an opening tree, and the progress of a tree computation.
// Kept in memory only; the coded form exists for passing them around.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "chess/Coding.h"

namespace velmora {

struct OpeningTreeMoveStat {
    std::string id;
    std::string moveSAN;
    std::string moveUCI;
    int64_t count = 0;
    int64_t whiteWins = 0;
    int64_t draws = 0;
    int64_t blackWins = 0;
    double whiteWinPct = 0;
    double scorePct = 0;
    std::optional<int64_t> averageElo;
    std::optional<int64_t> firstYear;
    std::optional<int64_t> lastYear;
    std::optional<int64_t> bookGames;
    std::optional<int64_t> bookWins;
    std::optional<int64_t> bookDraws;
    std::optional<int64_t> bookLosses;
    std::optional<int64_t> bookAvgRating;
    std::optional<int64_t> bookYear;

    // The live statistics' percentages: 100 x wins / max(count, 1) and 100 x (wins + draws/2) / max(count, 1).
    static double whiteWinPercentage(int64_t whiteWins, int64_t count);
    static double scorePercentage(int64_t whiteWins, int64_t draws, int64_t count);
    // (bookWins + bookDraws / 2) / bookGames x 100, when the book figures allow it.
    std::optional<double> bookScorePct() const;

    friend bool operator==(const OpeningTreeMoveStat&, const OpeningTreeMoveStat&) = default;
    JSON toJSON() const;
    static OpeningTreeMoveStat fromJSON(const JSON& j);  // throws DecodingError
};

struct OpeningTreeProgress {
    struct Scanning {
        int64_t current = 0;
        int64_t total = 0;
        friend bool operator==(const Scanning&, const Scanning&) = default;
    };
    struct Complete {
        int64_t total = 0;
        friend bool operator==(const Complete&, const Complete&) = default;
    };
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    std::variant<Scanning, Complete, Idle> state = Idle{};
    friend bool operator==(const OpeningTreeProgress&, const OpeningTreeProgress&) = default;
};

}  // namespace velmora
