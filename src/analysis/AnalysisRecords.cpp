#include "analysis/AnalysisRecords.h"

namespace velmora {

bool operator==(const MoveChipContent& a, const MoveChipContent& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case MoveChipContent::Kind::centipawns: return a.centipawnValue == b.centipawnValue;
    case MoveChipContent::Kind::playPercentage: return a.percentage == b.percentage;
    case MoveChipContent::Kind::label: return a.text == b.text;
    }
    return false;
}

bool operator==(const AnalysisMoveOverlay& a, const AnalysisMoveOverlay& b) {
    return a.from == b.from && a.to == b.to && a.source == b.source && a.primaryContent == b.primaryContent &&
           a.alternateContent == b.alternateContent && a.agentColor == b.agentColor && a.agentColors == b.agentColors &&
           a.agentInfos == b.agentInfos && a.lineOverrideColor == b.lineOverrideColor;
}

std::optional<PieceValueWhiteWDL> whiteCentricWDL(const AnalysisWDL& wdl, ChessColor sideToMove) {
    const double total = static_cast<double>(wdl.wins()) + static_cast<double>(wdl.draws()) +
                         static_cast<double>(wdl.losses());
    if (total <= 0) return std::nullopt;
    const double wins = static_cast<double>(wdl.wins()) * 100.0 / total;
    const double draws = static_cast<double>(wdl.draws()) * 100.0 / total;
    const double losses = static_cast<double>(wdl.losses()) * 100.0 / total;
    if (sideToMove == ChessColor::white) return PieceValueWhiteWDL{wins, draws, losses};
    return PieceValueWhiteWDL{losses, draws, wins};
}

} // namespace velmora
