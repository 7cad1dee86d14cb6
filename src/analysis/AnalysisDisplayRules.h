#pragma once
// The rules by which engine lines become the lines the analysis shows: one line per root move up
// to the wanted count, the score order with its promotion and win/draw/loss tie-breaks, the
// centipawn filters, the conversion to White's point of view, the change test of shown lines, the
// FEN comparisons that ignore the move counters, the playable first moves of a position, and the
// duplicate test of engine reports. Pure functions; the opening-tree panes use some on their own
// lines.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisRecords.h"
#include "chess/ChessTypes.h"
#include "engine/AnalysisModels.h"

namespace velmora::AnalysisDisplayRules {

// "uci:" + first UCI move, else "san:" + first SAN move, else "slot:" + the line's id.
std::string displayCandidateRootMoveKey(const PVLine& line);
// 1 when the first estimate's expected score is higher, -1 when lower, 0 when equal; none when
// either is missing.
std::optional<int> compareExpectedWDL(const std::optional<AnalysisWDL>& a, const std::optional<AnalysisWDL>& b);
// The name contains "lc0" or "leela", in any letter case.
bool isLc0LikeEngineName(std::string_view name);
// At most max(1, intendedCount) lines, one per root move, in engine order or, with sortByScore,
// best first (scores from the side to move's point of view).
std::vector<PVLine> topDisplayCandidateLines(const std::vector<PVLine>& lines, int intendedCount, bool sortByScore,
                                             std::string_view engineName);
// Lines within the threshold of the best one (side to move's view); a threshold outside 0...9998
// keeps every line; never empty for a non-empty input.
std::vector<PVLine> filterPVLinesForCentipawnThreshold(const std::vector<PVLine>& lines, int threshold);
// The root-move line cache after a report: old entries survive when their root move was reported
// again or they searched at least the node minimum; every incoming line with a move is stored.
std::map<std::string, PVLine> updatedDistinctRootCache(const std::map<std::string, PVLine>& existing,
                                                       const std::vector<PVLine>& incoming,
                                                       std::int64_t minimumNodesForRetainedLines);
// A hash of the shown fields of the lines (search counters left out).
std::size_t filterCacheLinesHash(const std::vector<PVLine>& lines);

// The order key of a score: centipawns, or 30000 - n for a mate in n > 0 and -30000 - n otherwise.
std::int64_t scoreKey(const AnalysisScore& score);
std::int64_t scoreKey(const EngineScore& score);

// The displayed form of an engine line for a position with this side to move: the score turned to
// White's view, the bound dropped; none for a line without moves.
std::optional<EnginePVLine> displayLine(const PVLine& line, ChessColor sideToMove, Instant now);
// With sortByScore the side to move's best line first (stable), else by multipv.
void orderDisplayLines(std::vector<EnginePVLine>& lines, ChessColor sideToMove, bool sortByScore);
// Filters, converts and orders candidate lines into display lines.
std::vector<EnginePVLine> buildDisplayLines(const std::vector<PVLine>& candidates, int threshold, ChessColor sideToMove,
                                            bool sortByScore, Instant now);
// The display filter of White-relative lines: mates, and lines within the threshold of the side to
// move's best centipawn value.
std::vector<EnginePVLine> applyUIFiltering(const std::vector<EnginePVLine>& lines, int threshold,
                                           ChessColor activeColor);
// How many of the first `intended` lines (by multipv) pass the display filter.
int filteredCount(const std::vector<EnginePVLine>& lines, int intended, int threshold, ChessColor activeColor);
// Whether the new lines differ from the old in a shown field (nodes and speed left out).
bool displayedPVLinesChanged(const std::vector<EnginePVLine>& oldLines, const std::vector<EnginePVLine>& newLines);

// The first four FEN fields joined by single blanks; the whole text when it has fewer.
std::string positionKey(std::string_view fen);
// Same position: first four fields equal (counters ignored); texts equal when either has fewer.
bool fensMatchIgnoringCounters(std::string_view a, std::string_view b);
// The moves of the side to move as UCI texts (pseudo-legal); empty for an unreadable FEN.
std::set<std::string> legalFirstMoves(std::string_view fen);

// A report that changes nothing worth showing after the previous one: same search state, depth
// within 1, the same lines with the same moves (UCI and SAN) and win/draw/loss, scores within 4 centipawns or
// the same mate. Node counts, speed, time and hash use do not count.
bool isDuplicateReport(const UCIAnalysisState& previous, const UCIAnalysisState& next);

// A chip's number for a score: centipawns; 30000 - 100n for a mate in n > 0, -(30000 + 100|n|)
// when mated.
std::int64_t chipValue(const EngineScore& score);

} // namespace velmora::AnalysisDisplayRules
