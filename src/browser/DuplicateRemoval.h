#pragma once
// Finding games stored more than once: the same players (case and surrounding blanks ignored),
// result, day, start position and main line. Of each group the richest copy stays.
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/GameListRow.h"
#include "chess/ChessGame.h"

namespace velmora {

struct DuplicateCandidatePayload {
    int64_t rowId = 0;
    int64_t sequenceNumber = 0;
    std::string white;
    std::string black;
    std::string result;
    std::string dateKey;
    std::vector<std::string> moveNotations;
    std::string pgn;
};

struct DuplicateGameKey {
    std::string white;
    std::string black;
    std::string result;
    std::string dateKey;
    std::string startFEN;
    std::vector<std::string> moveNotations;
    // Set when no move could be read from a non-empty movetext: games whose moves cannot be read
    // are the same game only when their movetext is the same.
    std::optional<uint64_t> movetextHash;
    friend bool operator==(const DuplicateGameKey&, const DuplicateGameKey&) = default;
};

struct DuplicateRemovalPlan {
    std::set<int64_t> keptRowIds;
    std::set<int64_t> removedRowIds;
};

struct DuplicateRemovalSummary {
    int64_t initialCount = 0;
    int64_t remainingCount = 0;
    int64_t removedCount = 0;
    std::set<int64_t> removedRowIds;
    friend bool operator==(const DuplicateRemovalSummary&, const DuplicateRemovalSummary&) = default;
};

namespace DuplicateRemoval {

DuplicateCandidatePayload candidate(int64_t rowId, int64_t sequenceNumber, const ChessGame& game);
// The candidates of the rows, in row order, made on every core.
std::vector<DuplicateCandidatePayload> candidates(const GameListRows& rows);
DuplicateGameKey key(const DuplicateCandidatePayload& candidate);
// Off the GUI thread; reads the candidates' moves on every core. Nothing when cancelled.
std::optional<DuplicateRemovalPlan> plan(const std::vector<DuplicateCandidatePayload>& candidates,
                                         const std::atomic<bool>* cancelled = nullptr);
int64_t preservationScore(const std::string& pgn);
// "yyyymmdd" of the date's day (a stored game date is a day in UTC).
std::string dateKey(Instant date);

}  // namespace DuplicateRemoval

}  // namespace velmora
