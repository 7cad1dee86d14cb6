#pragma once
// The value form of a position with strictly legal move generation, mate and stalemate.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessBoard.h"

namespace velmora {

struct ChessPosition {
    std::shared_ptr<ChessBoard> board;  // copies of a position share this board
    ChessColor activeColor = ChessColor::white;
    CastlingRights castlingRights;
    std::optional<ChessSquare> enPassantTarget;
    int64_t halfmoveClock = 0;
    int64_t fullmoveNumber = 1;

    // Throws ChessError::invalidFEN. Castling rights are kept as read.
    explicit ChessPosition(std::string_view fen);
    // Keeps the board object itself; castling rights are the board's sanitised ones.
    explicit ChessPosition(std::shared_ptr<ChessBoard> board);
    // Convenience: a position over a shared copy of the board (its observers are not carried).
    explicit ChessPosition(const ChessBoard& board);
    ChessPosition(std::shared_ptr<ChessBoard> board, ChessColor activeColor, CastlingRights castlingRights,
                  std::optional<ChessSquare> enPassantTarget = std::nullopt, int64_t halfmoveClock = 0,
                  int64_t fullmoveNumber = 1);

    std::string toFEN() const;
    std::optional<ChessPiece> pieceAt(const ChessSquare& square) const;
    // The position after the move (not checked); the receiver is unchanged.
    ChessPosition makeMove(const ChessMove& move) const;
    // Legal moves of the piece on a square (empty for the side not to move), in generation order.
    std::vector<ChessMove> generateLegalMoves(const ChessSquare& from) const;
    // Every legal move of the side to move: squares a1..h1, a2..h8, each piece in its fixed order.
    std::vector<ChessMove> generateAllLegalMoves() const;
    // Number of legal moves, without building the records.
    int legalMoveCount() const;
    bool isInCheck(ChessColor color) const;
    bool isCheckmate(ChessColor color) const;
    bool isStalemate(ChessColor color) const;

    JSON toJSON(DateCoding dates = DateCoding::secondsSinceReferenceDate) const;
    static ChessPosition fromJSON(const JSON& j, DateCoding dates = DateCoding::secondsSinceReferenceDate);
};

}  // namespace velmora
