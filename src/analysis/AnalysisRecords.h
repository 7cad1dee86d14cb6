#pragma once
// The values the analysis publishes and hands out: the engine's records (lines, identity, move
// overlays, tablebase answers) and the evaluations made for the board's comparison tools. Plain
// values, copied freely.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chess/ChessTypes.h"
#include "engine/AnalysisModels.h"
#include "engine/AnalysisMoveOverlay.h"
#include "engine/EnginePVLine.h"
#include "engine/EngineUtilities.h"
#include "engine/TablebaseRecords.h"

namespace velmora {

// White's percentages of an engine's win/draw/loss estimate.
struct PieceValueWhiteWDL {
    double whiteWin = 0;
    double draw = 0;
    double blackWin = 0;
    bool operator==(const PieceValueWhiteWDL&) const = default;
};

// One evaluation for the board's piece comparisons, all from White's point of view.
struct PieceValueEngineEvaluation {
    struct Score {
        enum class Kind { centipawns, mate };
        Kind kind = Kind::centipawns;
        std::int64_t value = 0;
        static Score centipawns(std::int64_t v) { return {Kind::centipawns, v}; }
        static Score mate(std::int64_t v) { return {Kind::mate, v}; }
        bool operator==(const Score&) const = default;
    };
    Score whiteScore;
    std::optional<double> whiteExpectedScore;
    std::optional<PieceValueWhiteWDL> whiteWDL;
    std::int64_t depth = 0;
    std::optional<std::int64_t> nodes;
    bool operator==(const PieceValueEngineEvaluation&) const = default;
};

// White's percentages from the engine's counts (side to move's point of view); none when the
// counts add up to nothing.
std::optional<PieceValueWhiteWDL> whiteCentricWDL(const AnalysisWDL& wdl, ChessColor sideToMove);

// Where an engine goes back to after a counterfactual comparison.
struct CounterfactualAnalysisRestorePoint {
    std::string fen;
    bool resumeAnalyzing = false;
    bool operator==(const CounterfactualAnalysisRestorePoint&) const = default;
};

} // namespace velmora
