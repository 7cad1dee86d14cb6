#include "game/GameSupport.h"

#include "annotations/PGNCommentEditor.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNPlayback.h"

namespace velmora::gamesupport {

std::string textWithMainline(const ChessGame& game, const std::vector<std::string>& sans) {
    ChessGame base = game;
    const std::vector<std::string> existing = PGNPlayback::mainlineSAN(game.pgn);
    size_t common = 0;
    while (common < existing.size() && common < sans.size() && existing[common] == sans[common]) ++common;
    // The exporter only extends a mainline: cut what differs first.
    if (common < existing.size()) base.pgn = PGNCommentEditor::truncateMainlineAfter(game.pgn, int64_t(common));
    return PGNExporter::exportGameWithNewMoves(base, sans);
}

}  // namespace velmora::gamesupport
