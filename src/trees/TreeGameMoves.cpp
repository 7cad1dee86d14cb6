#include "trees/TreeGameMoves.h"

#include "pgn/PGNPlayback.h"

namespace velmora {

std::optional<TreeBoard> gameStartBoard(std::string_view pgn) {
    if (const auto fen = PGNPlayback::initialFEN(pgn)) {
        std::optional<ChessBoard> parsed;
        try {
            parsed.emplace(*fen);
        } catch (const std::exception&) {
        }
        if (parsed) return TreeBoard::fromBoard(*parsed);
    }
    return TreeBoard();
}

void replayMainline(std::string_view pgn, TreeBoard board,
                    const std::function<bool(const TreeBoard& before, fast::Move move, std::string_view san)>& visit) {
    for (const std::string& token : PGNPlayback::mainlineSAN(pgn)) {
        if (PGNPlayback::isResultToken(token)) return;
        if (token == ".") continue;
        const std::string cleaned = PGNPlayback::sanitizeNotation(token);
        auto move = board.resolveSAN(cleaned);
        if (!move) {
            // What the quick reader refuses, the tolerant reader may still place; legality decides.
            if (const auto loose = PGNPlayback::parseMove(token, board.toChessBoard())) move = board.resolveMove(*loose);
        }
        if (!move) return;
        if (!visit(board, *move, cleaned)) return;
        board.play(*move);
    }
}

}  // namespace velmora
