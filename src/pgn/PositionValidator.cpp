#include "pgn/PositionValidator.h"

#include <algorithm>
#include <array>

namespace velmora::PositionValidator {

namespace {

bool hasPiece(const ChessBoard& board, int file, int rank, PieceType type, ChessColor color) {
    const auto p = board.piece(ChessSquare(file, rank));
    return p && p->type == type && p->color == color;
}

}  // namespace

std::vector<std::string> validate(const ChessBoard& board) {
    std::vector<std::string> problems;
    std::array<std::array<int, 6>, 2> counts{};
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const auto p = board.piece(ChessSquare(file, rank));
            if (!p) continue;
            ++counts[static_cast<std::size_t>(p->color)][static_cast<std::size_t>(p->type)];
            if (p->type == PieceType::pawn && (rank == 0 || rank == 7))
                problems.push_back("Pawns cannot be on rank " + std::to_string(rank + 1));
        }
    auto count = [&](ChessColor c, PieceType t) {
        return counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(t)];
    };

    if (count(ChessColor::white, PieceType::king) != 1) problems.push_back("White must have exactly one king");
    if (count(ChessColor::black, PieceType::king) != 1) problems.push_back("Black must have exactly one king");
    if (count(ChessColor::white, PieceType::pawn) > 8) problems.push_back("White has more than 8 pawns");
    if (count(ChessColor::black, PieceType::pawn) > 8) problems.push_back("Black has more than 8 pawns");

    for (ChessColor color : {ChessColor::white, ChessColor::black}) {
        const int excess = std::max(0, count(color, PieceType::queen) - 1) + std::max(0, count(color, PieceType::rook) - 2) +
                           std::max(0, count(color, PieceType::bishop) - 2) +
                           std::max(0, count(color, PieceType::knight) - 2);
        const int missingPawns = std::max(0, 8 - count(color, PieceType::pawn));
        if (excess > missingPawns)
            problems.push_back(std::string(color == ChessColor::white ? "White" : "Black") +
                               " has too many promoted pieces (needs at least " + std::to_string(excess - missingPawns) +
                               " more missing pawn(s))");
    }

    const CastlingRights& rights = board.castlingRights();
    auto castlingOK = [&](ChessColor color, int rookFile) {
        const int rank = color == ChessColor::white ? 0 : 7;
        return hasPiece(board, 4, rank, PieceType::king, color) && hasPiece(board, rookFile, rank, PieceType::rook, color);
    };
    if (rights.whiteKingside && !castlingOK(ChessColor::white, 7))
        problems.push_back("White O-O requires king on e1 and rook on h1");
    if (rights.whiteQueenside && !castlingOK(ChessColor::white, 0))
        problems.push_back("White O-O-O requires king on e1 and rook on a1");
    if (rights.blackKingside && !castlingOK(ChessColor::black, 7))
        problems.push_back("Black O-O requires king on e8 and rook on h8");
    if (rights.blackQueenside && !castlingOK(ChessColor::black, 0))
        problems.push_back("Black O-O-O requires king on e8 and rook on a8");

    if (const auto& ep = board.enPassantTarget()) {
        if (board.currentPlayer() == ChessColor::white && ep->rank != 5)
            problems.push_back("En passant target must be on rank 6 when White to move");
        if (board.currentPlayer() == ChessColor::black && ep->rank != 2)
            problems.push_back("En passant target must be on rank 3 when Black to move");
        if (board.piece(*ep)) problems.push_back("En passant target square must be empty");
    }

    if (board.isInCheck(ChessColor::white) && board.isInCheck(ChessColor::black))
        problems.push_back("Both kings cannot be in check");
    return problems;
}

}  // namespace velmora::PositionValidator
