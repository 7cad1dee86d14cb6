#pragma once
// The values the analysis publishes and hands out: displayed engine lines, the engine's identity,
// the board's move overlays, the tablebase answer, and the evaluations made for the board's
// comparison tools. Plain values, copied freely.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "books/MoveAgentTypes.h"
#include "chess/ChessTypes.h"
#include "chess/Coding.h"
#include "chess/Uuid.h"
#include "engine/AnalysisModels.h"
#include "engine/EngineUtilities.h"
#include "model/Color.h"

namespace velmora {

// One displayed principal variation; its score is from White's point of view, its win/draw/loss
// values as the engine reported them (side to move).
struct EnginePVLine {
    std::int64_t multipv = 1;
    std::int64_t depth = 0;
    std::optional<std::int64_t> seldepth;
    EngineScore score;
    std::vector<std::string> pv;                  // SAN, or UCI when no SAN was available
    std::optional<std::vector<std::string>> uci;  // UCI moves
    std::optional<std::int64_t> nodes;
    std::optional<std::int64_t> nps;
    std::optional<std::int64_t> tbhits;
    std::optional<AnalysisWDL> wdl;
    Instant lastUpdated{};

    std::int64_t id() const { return multipv; }
    bool operator==(const EnginePVLine&) const = default;
};

struct EngineMetadata {
    std::string name = "Engine";
    std::optional<std::string> version;
    std::optional<std::string> author;
    std::optional<std::int64_t> hashMB;
    bool operator==(const EngineMetadata&) const = default;
};

enum class MoveOverlaySource { analysis, book, both, multipleAgents, legalMoves, moveAnalysis, locationEvaluation };

struct MoveChipContent {
    enum class Kind { centipawns, playPercentage, label };
    Kind kind = Kind::centipawns;
    std::int64_t centipawnValue = 0;
    double percentage = 0;
    std::string text;

    static MoveChipContent centipawns(std::int64_t value) { return {Kind::centipawns, value, 0, {}}; }
    static MoveChipContent playPercentage(double value) { return {Kind::playPercentage, 0, value, {}}; }
    static MoveChipContent label(std::string value) { return {Kind::label, 0, 0, std::move(value)}; }
    // Same case and the same payload of that case.
    friend bool operator==(const MoveChipContent& a, const MoveChipContent& b);
};

struct AgentMoveInfo {
    Color color;
    MoveChipContent content;
    std::optional<MoveAgentKind> kind;
    bool operator==(const AgentMoveInfo&) const = default;
};

// One move drawn on the board as a line with a chip. Equality leaves the id out, so a rebuilt list
// that shows the same moves compares equal to the published one.
struct AnalysisMoveOverlay {
    Uuid id = Uuid::random();
    ChessSquare from;
    ChessSquare to;
    MoveOverlaySource source = MoveOverlaySource::analysis;
    MoveChipContent primaryContent;
    std::optional<MoveChipContent> alternateContent;
    std::optional<Color> agentColor;
    std::optional<std::vector<Color>> agentColors;
    std::optional<std::vector<AgentMoveInfo>> agentInfos;
    std::optional<Color> lineOverrideColor;

    friend bool operator==(const AnalysisMoveOverlay& a, const AnalysisMoveOverlay& b);
};

// The tablebase's verdict, from the side to move's point of view.
enum class TablebaseOutcome { win, draw, loss };

struct TablebaseMove {
    std::string uci;
    std::optional<std::string> san;
    TablebaseOutcome outcome = TablebaseOutcome::draw;
    std::optional<std::int64_t> dtz;
    std::optional<std::int64_t> preciseDtz;
    std::optional<std::int64_t> dtm;
    bool zeroing = false;
    bool conversion = false;
    bool checkmate = false;
    bool stalemate = false;
    bool operator==(const TablebaseMove&) const = default;
};

struct TablebaseProbe {
    TablebaseOutcome outcome = TablebaseOutcome::draw;
    std::optional<std::int64_t> dtz;
    std::optional<std::int64_t> preciseDtz;
    std::optional<std::int64_t> dtm;
    bool checkmate = false;
    bool stalemate = false;
    bool insufficientMaterial = false;
    std::vector<TablebaseMove> moves;
    bool operator==(const TablebaseProbe&) const = default;
};

struct TablebaseResult {
    TablebaseOutcome outcome = TablebaseOutcome::draw;
    std::optional<std::int64_t> dtm;
    bool operator==(const TablebaseResult&) const = default;
};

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
