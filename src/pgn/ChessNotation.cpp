#include "pgn/ChessNotation.h"

#include "chess/ChessError.h"
#include "pgn/PGNNormalizer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora {

namespace {

std::optional<PieceType> pieceOfLetter(char c) {
    switch (c) {
    case 'N': return PieceType::knight;
    case 'B': return PieceType::bishop;
    case 'R': return PieceType::rook;
    case 'Q': return PieceType::queen;
    case 'K': return PieceType::king;
    default: return std::nullopt;
    }
}

char fileLetter(const ChessSquare& s) { return static_cast<char>('a' + s.file); }

// Splits a text into its code points (as byte ranges) so that a non-ASCII character counts once.
std::vector<std::string_view> characters(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto cp = pgntext::decodeAt(s, i);
        out.push_back(s.substr(i, cp.size));
        i += cp.size;
    }
    return out;
}

// The one legal move of the named kind that reaches the destination with the same capture
// status, narrowed by the disambiguation. Promotions to different pieces share their source
// square, so candidates are told apart by source square.
ChessMove findSourceMove(PieceType pieceType, const ChessSquare& destination, std::string_view disambiguation,
                         bool isCapture, const ChessPosition& position) {
    std::vector<ChessMove> candidates;
    for (ChessMove& m : position.generateAllLegalMoves()) {
        if (m.piece != pieceType || m.to != destination || m.capturedPiece.has_value() != isCapture) continue;
        const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const ChessMove& c) { return c.from == m.from; });
        if (!seen) candidates.push_back(std::move(m));
    }
    if (candidates.empty()) throw ChessError::invalidMove("No legal moves found for notation");
    if (candidates.size() == 1) return candidates.front();

    const std::vector<std::string_view> chars = characters(disambiguation);
    std::vector<ChessMove> kept;
    if (chars.size() == 1) {
        const std::string_view c = chars[0];
        if (c.size() == 1 && c[0] >= 'a' && c[0] <= 'z') {
            for (auto& m : candidates)
                if (m.from.file == c[0] - 'a') kept.push_back(m);
        } else if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') {
            for (auto& m : candidates)
                if (m.from.rank == c[0] - '1') kept.push_back(m);
        }
    } else if (chars.size() == 2) {
        const auto square = ChessSquare::fromNotation(disambiguation);
        if (!square) throw ChessError::invalidMove("Invalid square: " + std::string(disambiguation));
        for (auto& m : candidates)
            if (m.from == *square) kept.push_back(m);
    } else {
        kept = candidates;
    }
    if (kept.size() != 1) throw ChessError::invalidMove("Ambiguous move notation");
    return kept.front();
}

// Whether another piece of the same kind could legally make the move: the same pattern and
// blockers, a destination without an own piece, and the own king safe afterwards.
bool isLegalRival(const ChessBoard& board, const ChessPiece& piece, const ChessSquare& from, const ChessSquare& to) {
    if (!piece.canMove(from, to, board)) return false;
    const auto target = board.piece(to);
    if (target && target->color == piece.color) return false;
    ChessBoard after = board;
    after.setPiece(std::nullopt, from);
    after.setPiece(piece, to);
    return !after.isInCheck(piece.color);
}

std::string getDisambiguation(const ChessMove& move, const ChessPosition& position) {
    const ChessBoard& board = *position.board;
    bool anyRival = false;
    bool sharesFile = false;
    bool sharesRank = false;
    auto addRival = [&](const ChessSquare& from) {
        anyRival = true;
        sharesFile = sharesFile || from.file == move.from.file;
        sharesRank = sharesRank || from.rank == move.from.rank;
    };
    if (move.piece == PieceType::king) {
        // Kings castle and are never more than one in real play: ask the full move list.
        for (const ChessMove& m : position.generateAllLegalMoves())
            if (m.piece == move.piece && m.to == move.to && m.from != move.from) addRival(m.from);
    } else {
        for (int rank = 0; rank < 8; ++rank)
            for (int file = 0; file < 8; ++file) {
                const ChessSquare at(file, rank);
                if (at == move.from) continue;
                const auto& p = board.squares()[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)];
                if (p && p->type == move.piece && p->color == position.activeColor && isLegalRival(board, *p, at, move.to))
                    addRival(at);
            }
    }
    if (!anyRival) return {};
    if (!sharesFile) return std::string(1, fileLetter(move.from));
    if (sharesRank) return move.from.notation();
    return std::string(1, static_cast<char>('1' + move.from.rank));
}

std::string checkMark(const ChessMove& move, const ChessPosition& position) {
    ChessBoard after = position.board->makeMove(move);
    const ChessColor toMove = after.currentPlayer();
    const ChessColor other = toMove == ChessColor::white ? ChessColor::black : ChessColor::white;
    const auto king = after.findKing(toMove);
    // Mate needs check, so the costly mate test runs only for a side in check.
    if (!king || !after.isSquareAttacked(other, *king)) return {};
    const CastlingRights rights = after.castlingRights();
    const auto ep = after.enPassantTarget();
    const auto half = after.halfmoveClock();
    const auto full = after.fullmoveNumber();
    const ChessPosition next(std::make_shared<ChessBoard>(std::move(after)), toMove, rights, ep, half, full);
    return next.isCheckmate(toMove) ? "#" : "+";
}

}  // namespace

namespace ChessNotation {

ChessMove algebraicNotationToMove(std::string_view san, const ChessPosition& position) {
    auto isMark = [](char c) { return c == '+' || c == '#' || c == '!' || c == '?'; };
    while (!san.empty() && isMark(san.front())) san.remove_prefix(1);
    while (!san.empty() && isMark(san.back())) san.remove_suffix(1);

    if (san == "O-O" || san == "O-O-O") {
        const bool kingside = san == "O-O";
        const int rank = position.activeColor == ChessColor::white ? 0 : 7;
        return ChessMove(ChessSquare(4, rank), ChessSquare(kingside ? 6 : 2, rank), PieceType::king, std::nullopt,
                         SpecialMoveType::castling(kingside ? CastlingSide::kingside : CastlingSide::queenside),
                         false, false, false, std::string(san));
    }

    std::string text(san);
    std::optional<PieceType> promotion;
    if (const std::size_t eq = text.find('='); eq != std::string::npos) {
        const char c = eq + 1 < text.size() ? text[eq + 1] : '\0';
        promotion = (c == 'Q' || c == 'R' || c == 'B' || c == 'N') ? pieceOfLetter(c) : std::nullopt;
        if (!promotion) throw ChessError::invalidMove("Invalid promotion piece");
        text.resize(eq);
    }
    const bool isCapture = text.find('x') != std::string::npos;
    std::erase(text, 'x');
    PieceType piece = PieceType::pawn;
    if (!text.empty())
        if (auto p = pieceOfLetter(text.front())) {
            piece = *p;
            text.erase(0, 1);
        }
    const std::vector<std::string_view> chars = characters(text);
    if (chars.size() < 2) throw ChessError::invalidMove("Invalid notation format");
    const std::size_t destBegin = static_cast<std::size_t>(chars[chars.size() - 2].data() - text.data());
    const std::string_view destText = std::string_view(text).substr(destBegin);
    const auto destination = ChessSquare::fromNotation(destText);
    if (!destination) throw ChessError::invalidMove("Invalid square: " + std::string(destText));
    const std::string_view disambiguation = std::string_view(text).substr(0, destBegin);

    const ChessMove legal = findSourceMove(piece, *destination, disambiguation, isCapture, position);

    std::optional<PieceType> captured;
    std::optional<SpecialMoveType> special;
    if (legal.specialType && legal.specialType->isEnPassant()) {
        // The captured pawn is not on the destination; the legal move knows it.
        captured = legal.capturedPiece;
        special = SpecialMoveType::enPassant();
    } else {
        if (isCapture)
            if (auto on = position.pieceAt(*destination)) captured = on->type;
        if (promotion) special = SpecialMoveType::promotion(*promotion);
    }

    std::string notation;
    if (piece == PieceType::pawn) {
        if (captured) {
            notation.push_back(fileLetter(legal.from));
            notation.push_back('x');
        }
    } else {
        notation.push_back(upperPieceLetter(piece));
        if (captured) notation.push_back('x');
    }
    notation += destination->notation();
    if (promotion) {
        notation.push_back('=');
        notation.push_back(upperPieceLetter(*promotion));
    }
    return ChessMove(legal.from, *destination, piece, captured, special, false, false, false, std::move(notation));
}

ChessMove coordinateNotationToMove(std::string_view coordinate, const ChessPosition& position) {
    const std::string text(coordinate);
    const std::vector<std::string_view> chars = characters(coordinate);
    if (chars.size() < 4) throw ChessError::invalidMove("Invalid coordinate notation: " + text);
    auto squareOf = [&](std::size_t first) {
        const std::size_t begin = static_cast<std::size_t>(chars[first].data() - coordinate.data());
        const std::size_t end = static_cast<std::size_t>(chars[first + 1].data() - coordinate.data()) + chars[first + 1].size();
        return ChessSquare::fromNotation(coordinate.substr(begin, end - begin));
    };
    const auto from = squareOf(0);
    const auto to = squareOf(2);
    if (!from || !to) throw ChessError::invalidMove("Invalid squares in coordinate notation: " + text);
    std::optional<PieceType> promotion;
    if (chars.size() >= 5 && chars.back().size() == 1) {
        const char c = chars.back()[0];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        promotion = parsePieceType(std::string_view(&lower, 1));
    }
    for (ChessMove& m : position.generateAllLegalMoves()) {
        if (m.from != *from || m.to != *to) continue;
        if (promotion && !(m.specialType && m.specialType->isPromotion() && m.specialType->promotionPiece == *promotion))
            continue;
        return std::move(m);
    }
    // No legal move: still a move, built from what stands on the board.
    const auto moving = position.pieceAt(*from);
    const PieceType piece = moving ? moving->type : PieceType::pawn;
    std::optional<PieceType> captured;
    if (auto on = position.pieceAt(*to)) captured = on->type;
    std::optional<SpecialMoveType> special;
    if (promotion) special = SpecialMoveType::promotion(*promotion);
    if (piece == PieceType::king && from->rank == to->rank && std::abs(to->file - from->file) == 2)
        special = SpecialMoveType::castling(to->file < from->file ? CastlingSide::queenside : CastlingSide::kingside);
    return ChessMove(*from, *to, piece, captured, special, false, false, false, text);
}

std::string moveToAlgebraicNotation(const ChessMove& move, const ChessPosition& position) {
    std::string san;
    san.reserve(8);
    const auto& special = move.specialType;
    if (special && special->isCastling()) {
        san = special->castlingSide == CastlingSide::kingside ? "O-O" : "O-O-O";
    } else if (special && special->isEnPassant()) {
        san.push_back(fileLetter(move.from));
        san.push_back('x');
        san += move.to.notation();
    } else if (special && special->isPromotion()) {
        if (move.capturedPiece) {
            san.push_back(fileLetter(move.from));
            san.push_back('x');
        }
        san += move.to.notation();
        san.push_back('=');
        san.push_back(upperPieceLetter(special->promotionPiece));
    } else if (move.piece == PieceType::pawn) {
        if (move.capturedPiece) {
            san.push_back(fileLetter(move.from));
            san.push_back('x');
        }
        san += move.to.notation();
    } else {
        san.push_back(upperPieceLetter(move.piece));
        san += getDisambiguation(move, position);
        if (move.capturedPiece) san.push_back('x');
        san += move.to.notation();
    }
    san += checkMark(move, position);
    return san;
}

std::string moveToExplanatoryNotation(const ChessMove& move, const ChessPosition& position) {
    std::string san = moveToAlgebraicNotation(move, position);
    if (!move.capturedPiece || *move.capturedPiece == PieceType::pawn || san.starts_with("O-O")) return san;
    const std::size_t x = san.find('x');
    if (x == std::string::npos) return san;
    const char letter = upperPieceLetter(*move.capturedPiece);
    if (x + 1 < san.size() && san[x + 1] == letter) return san;
    san.insert(x + 1, 1, letter);
    return san;
}

std::string moveToCoordinateNotation(const ChessMove& move) { return move.uciString(); }

}  // namespace ChessNotation

namespace ChessConstants {

std::string getTimeControlCategory(std::int64_t minutes) {
    if (minutes < 0) return "unknown";
    if (minutes <= 2) return "bullet";
    if (minutes <= 9) return "blitz";
    if (minutes <= 59) return "rapid";
    return "classical";
}

}  // namespace ChessConstants

}  // namespace velmora
