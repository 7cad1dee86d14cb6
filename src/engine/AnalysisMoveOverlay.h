#pragma once
// Candidate moves as analysis and study put them on the board: one line from origin to target
// with a text chip. Plain values; the board draws them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "books/MoveAgentTypes.h"
#include "chess/ChessTypes.h"
#include "chess/Uuid.h"
#include "model/Color.h"

namespace velmora {

enum class MoveOverlaySource { analysis, book, both, multipleAgents, legalMoves, moveAnalysis, locationEvaluation };

struct MoveChipContent {
    enum class Kind { centipawns, playPercentage, label };
    Kind kind = Kind::centipawns;
    std::int64_t centipawnValue = 0;  // White's point of view for engine lines
    double percentage = 0;            // already in percent
    std::string text;

    static MoveChipContent centipawns(std::int64_t value) { return {Kind::centipawns, value, 0, {}}; }
    static MoveChipContent playPercentage(double value) { return {Kind::playPercentage, 0, value, {}}; }
    static MoveChipContent label(std::string value) { return {Kind::label, 0, 0, std::move(value)}; }

    // "+0.35" ("%+.2f" of centipawns / 100), "45.3%" ("%.1f%%", no scaling), or the label.
    std::string displayString() const;
    // Same case and the same payload of that case (the double compared exactly).
    friend bool operator==(const MoveChipContent& a, const MoveChipContent& b);
};

struct AgentMoveInfo {
    Color color;
    MoveChipContent content;
    std::optional<MoveAgentKind> kind;
    bool operator==(const AgentMoveInfo&) const = default;
};

// One move drawn on the board. Equality leaves the id out, so a rebuilt list that shows the same
// moves with the same chips compares equal to the published one.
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

    // The override, else the source's fixed colour (blue, green or purple at 80 %, the two
    // piece-option colours at 80 % and 85 %).
    Color lineColor() const;
    friend bool operator==(const AnalysisMoveOverlay& a, const AnalysisMoveOverlay& b);
};

} // namespace velmora
