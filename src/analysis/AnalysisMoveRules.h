#pragma once
// Move and number rules of the analysis: engine moves in UCI text turned into board moves, the
// judgement of a trainee's move against engine lines, the search limits of the pane, the budgets
// of a node-count extension, and the scores handed to the board's evaluation tools. Pure
// functions apart from the node-limit guard, which only logs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisRecords.h"
#include "chess/ChessBoard.h"
#include "chess/ChessMove.h"
#include "engine/AnalysisModels.h"

namespace velmora::AnalysisMoveRules {

// A move from coordinate text (e2e4, e7e8q, e1g1) on a board: the piece on the first square goes to
// the second, with castling, en passant or a promotion read from the text; no legality test. The
// position after it (promoted piece, en-passant square, castling rights, clocks) comes from the
// rules core; the notation is short algebraic without disambiguation, "+" on check. None for a
// text shorter than 4, squares that do not read, or an empty origin.
std::optional<ChessMove> convertUCIToChessMove(std::string_view uci, const ChessBoard& board);

// "e2e4", and the promotion piece's letter for a promotion.
std::string fromToText(const ChessMove& move);

// Lines within the tolerance of the first line's centipawn score (mates always kept); a tolerance
// outside 1...9998, an empty list or a first line with a mate score keeps the whole list.
std::vector<EnginePVLine> applyCentipawnFiltering(const std::vector<EnginePVLine>& lines, int tolerance);
// What choosing the engine line instead of the best line costs the side to move, in centipawns.
std::int64_t calculateCentipawnLoss(const EnginePVLine& engineLine, const EnginePVLine& bestLine,
                                    ChessColor sideToMove);

// The inputs of the pane's search limits.
struct LimitsInput {
    int engineTimeSeconds = 0;
    int engineDepth = 999;
    int configuredLines = 3; // lines wanted for the side to move
    bool multiPVEnabled = true;
    std::string engineName;  // the trimmed engine name, else the display name, else "Engine"
    std::optional<int> multipvOverride;
};
// movetime when a time is set, depth 1...998, else infinite; lines per side capped at 10 (x3 for
// Lc0-like engines); an override is clamped to 1...500. Win/draw/loss always asked for.
SearchLimits makeLimits(const LimitsInput& input);

// The time budgets of extending a search to a node count.
struct ExtendBudget {
    std::int64_t chunkMs = 0;
    std::int64_t thousands = 0;
    std::int64_t budgetMs = 0;
    std::int64_t waitLimitSeconds = 0;
    std::int64_t readyLimitSeconds = 0;
    bool operator==(const ExtendBudget&) const = default;
};
ExtendBudget extendBudget(std::int64_t minNodes, int engineTimeSeconds, std::int64_t timeoutSeconds);

// True when both FENs have four fields and the first four agree; false without a first FEN.
bool positionsMatch(const std::optional<std::string>& a, std::string_view b);
// Logs an error when a node minimum is enforced with a node-limited search; never stops the caller.
void assertNoNodesLimitWhenMinNodes(std::int64_t minNodes, const SearchLimits& limits);

// One number for an engine score (side to move's view): centipawns; 30000 - 100m for a mate in
// m > 0, -30000 - 100|m| otherwise.
std::int64_t singleMoveScore(const AnalysisScore& score);
// The evaluation of the board's comparisons from an engine line of a position with this side to move.
PieceValueEngineEvaluation counterfactualEvaluation(const PVLine& line, ChessColor sideToMove);
// Milliseconds of a fixed-time search of `seconds`: at least 1; none when not finite or too large.
std::optional<std::int64_t> movetimeMilliseconds(double seconds);

} // namespace velmora::AnalysisMoveRules
