#include "books/OpeningTreeMoves.h"

#include <cstdlib>
#include <limits>

#include "books/BookInterfaces.h"

namespace velmora {

namespace OpeningTreeService {

std::optional<ChessMove> uciToMove(std::string_view uci, const ChessBoard& board) {
    if (uci.size() < 4) return std::nullopt;
    const auto from = ChessSquare::fromNotation(uci.substr(0, 2));
    const auto to = ChessSquare::fromNotation(uci.substr(2, 2));
    if (!from || !to) return std::nullopt;
    const auto mover = board.piece(*from);
    if (!mover || mover->color != board.currentPlayer()) return std::nullopt;
    std::optional<PieceType> captured;
    if (const auto target = board.piece(*to)) captured = target->type;
    std::optional<PieceType> promotion;
    if (uci.size() >= 5) promotion = parsePieceType(uci.substr(uci.size() - 1));

    std::optional<SpecialMoveType> special;
    if (mover->type == PieceType::king && from->rank == to->rank && std::abs(to->file - from->file) == 2) {
        special = SpecialMoveType::castling(to->file < from->file ? CastlingSide::queenside : CastlingSide::kingside);
    } else {
        if (promotion) special = SpecialMoveType::promotion(*promotion);
        if (mover->type == PieceType::pawn && from->file != to->file && !board.piece(*to) && board.enPassantTarget() &&
            *board.enPassantTarget() == *to) {
            special = SpecialMoveType::enPassant();
            captured = PieceType::pawn;
        }
    }

    std::string notation;
    if (special && special->isCastling()) {
        notation = special->castlingSide == CastlingSide::kingside ? "O-O" : "O-O-O";
    } else {
        const bool capture = captured.has_value() || (special && special->isEnPassant());
        if (mover->type == PieceType::pawn) {
            if (capture) {
                notation.push_back(char('a' + from->file));
                notation.push_back('x');
            }
        } else {
            notation.push_back(upperPieceLetter(mover->type));
            if (capture) notation.push_back('x');
        }
        notation += to->notation();
        if (special && special->isPromotion()) {
            notation.push_back('=');
            notation.push_back(upperPieceLetter(special->promotionPiece));
        }
    }
    ChessMove m(*from, *to, mover->type, captured, special, false, false, false, std::move(notation), board.toFEN());
    return m;
}

}  // namespace OpeningTreeService

bool isLegalMove(const ChessMove& move, const ChessPosition& position) {
    for (const ChessMove& legal : position.generateAllLegalMoves())
        if (sameSquaresAndPromotion(legal, move)) return true;
    return false;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

}  // namespace velmora
