#include "pgn/PositionValidator.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace velmora::PositionValidator {

namespace {

bool hasPiece(const ChessBoard& board, int file, int rank, PieceType type, ChessColor color) {
    const auto p = board.piece(ChessSquare(file, rank));
    return p && p->type == type && p->color == color;
}

// Every problem in report order; `blocking` marks those no game can be played from.
struct Problem {
    std::string sentence;
    bool blocking = false;
};

std::vector<Problem> findProblems(const ChessBoard& board) {
    struct List {
        std::vector<Problem> items;
        void push_back(std::string s, bool blocking = false) { items.push_back({std::move(s), blocking}); }
    } problems;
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

    if (count(ChessColor::white, PieceType::king) != 1) problems.push_back("White must have exactly one king", true);
    if (count(ChessColor::black, PieceType::king) != 1) problems.push_back("Black must have exactly one king", true);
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

    const bool whiteInCheck = board.isInCheck(ChessColor::white);
    const bool blackInCheck = board.isInCheck(ChessColor::black);
    if (whiteInCheck && blackInCheck) {
        problems.push_back("Both kings cannot be in check", true);
    } else if (board.currentPlayer() == ChessColor::white ? blackInCheck : whiteInCheck) {
        // The side to move could take the king.
        problems.push_back(board.currentPlayer() == ChessColor::white ? "Black cannot be in check when White is to move"
                                                                      : "White cannot be in check when Black is to move",
                           true);
    }
    const auto whiteKing = board.findKing(ChessColor::white);
    const auto blackKing = board.findKing(ChessColor::black);
    if (whiteKing && blackKing && std::abs(whiteKing->file - blackKing->file) <= 1 &&
        std::abs(whiteKing->rank - blackKing->rank) <= 1)
        problems.push_back("Kings cannot stand on adjacent squares", true);
    return problems.items;
}

}  // namespace

std::vector<std::string> validate(const ChessBoard& board) {
    std::vector<std::string> out;
    for (auto& p : findProblems(board)) out.push_back(std::move(p.sentence));
    return out;
}

std::vector<std::string> blockingProblems(const ChessBoard& board) {
    std::vector<std::string> out;
    for (auto& p : findProblems(board))
        if (p.blocking) out.push_back(std::move(p.sentence));
    return out;
}

std::optional<std::string> startPositionRefusal(const ChessBoard& board) {
    const auto problems = blockingProblems(board);
    if (problems.empty()) return std::nullopt;
    std::string reason = "Invalid start position: ";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (i) reason += "; ";
        reason += problems[i];
    }
    return reason;
}

}  // namespace velmora::PositionValidator
