#include "analysis/AnalysisRecords.h"

namespace velmora {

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
