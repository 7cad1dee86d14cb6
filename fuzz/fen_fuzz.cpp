// FEN reading and everything a read board feeds: writing it back, move lists, move making, perft.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chess/ChessPosition.h"
#include "chess/PGNDate.h"
#include "chess/Perft.h"
#include "chess/internal/Reference.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)parsePGNDate(text);
    try {
        ChessBoard board(text);
        // A board's own FEN always reads back to the same FEN.
        std::string fen = board.toFEN();
        if (ChessBoard(fen).toFEN() != fen) __builtin_trap();
        (void)board.getLegalMoves(ChessColor::white);
        (void)board.getLegalMoves(ChessColor::black);
        (void)board.hasInsufficientMaterial();

        ChessPosition pos(text);
        auto moves = pos.generateAllLegalMoves();
        auto plain = reference::legalMoves(pos);
        if (moves.size() != plain.size()) __builtin_trap();
        for (size_t i = 0; i < moves.size(); ++i)
            if (moves[i].uciString() != plain[i].uciString() || moves[i].notation != plain[i].notation) __builtin_trap();
        // No legal move takes a king, whatever the position.
        for (const auto& m : moves)
            if (m.capturedPiece == PieceType::king) __builtin_trap();
        uint64_t expected = 0;
        for (const auto& m : moves) {
            ChessPosition next = pos.makeMove(m);
            expected += reference::legalMoves(next).size();
            (void)next.toFEN();
        }
        if (perft(pos, 2) != expected) __builtin_trap();
        (void)pos.isCheckmate(pos.activeColor);
        (void)pos.isStalemate(pos.activeColor);
    } catch (const ChessError&) {
    }
    return 0;
}
