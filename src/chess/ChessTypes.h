#pragma once
// The vocabulary of every chess structure: colours, piece kinds, pieces, squares, castling rights.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/Coding.h"

namespace velmora {

enum class ChessColor : uint8_t { white, black };
inline constexpr std::array<ChessColor, 2> kAllChessColors{ChessColor::white, ChessColor::black};
std::string_view rawValue(ChessColor c);                        // "w" / "b"
std::optional<ChessColor> parseChessColor(std::string_view raw);  // exact lower-case letter only

enum class PieceType : uint8_t { pawn, rook, knight, bishop, queen, king };
inline constexpr std::array<PieceType, 6> kAllPieceTypes{PieceType::pawn,   PieceType::rook,  PieceType::knight,
                                                         PieceType::bishop, PieceType::queen, PieceType::king};
std::string_view rawValue(PieceType t);                        // "p" "r" "n" "b" "q" "k"
std::optional<PieceType> parsePieceType(std::string_view raw);  // exact lower-case letter only
char pieceLetter(PieceType t);                                  // lower-case letter
char upperPieceLetter(PieceType t);                             // "P" "R" "N" "B" "Q" "K"

class ChessBoard;
struct ChessSquare;

struct ChessPiece {
    PieceType type = PieceType::pawn;
    ChessColor color = ChessColor::white;
    bool hasMoved = false;

    ChessPiece() = default;
    constexpr ChessPiece(PieceType t, ChessColor c, bool moved = false) : type(t), color(c), hasMoved(moved) {}

    std::string unicodeSymbol() const;
    // FEN letter: upper case for White.
    char fenLetter() const;

    // Movement pattern and blockers; the destination's occupant is not looked at.
    bool canMove(const ChessSquare& from, const ChessSquare& to, const ChessBoard& board) const;
    bool canPawnMove(const ChessSquare& from, const ChessSquare& to, const ChessBoard& board) const;

    friend bool operator==(const ChessPiece&, const ChessPiece&) = default;
};

struct ChessSquare {
    int file = 0;  // 0 = a-file
    int rank = 0;  // 0 = first rank

    ChessSquare() = default;
    constexpr ChessSquare(int f, int r) : file(f), rank(r) {}
    // "e4" -> file 4, rank 3; anything that is not a lower-case file letter and a digit 1-8 gives nothing.
    static std::optional<ChessSquare> fromNotation(std::string_view text);

    constexpr bool isOnBoard() const { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
    // Off-board squares are written as "?" plus the numbers, never fail.
    std::string notation() const;
    std::string description() const { return notation(); }
    // Squares strictly between this square (S) and `to` (T), from the T end towards S.
    std::vector<ChessSquare> squaresBetween(const ChessSquare& to) const;

    friend bool operator==(const ChessSquare&, const ChessSquare&) = default;
};

struct CastlingRights {
    bool whiteKingside = true;
    bool whiteQueenside = true;
    bool blackKingside = true;
    bool blackQueenside = true;

    CastlingRights() = default;
    constexpr CastlingRights(bool wk, bool wq, bool bk, bool bq)
        : whiteKingside(wk), whiteQueenside(wq), blackKingside(bk), blackQueenside(bq) {}
    // Each flag is set when the text contains its letter anywhere; never fails.
    static CastlingRights fromFEN(std::string_view field);
    static constexpr CastlingRights none() { return {false, false, false, false}; }
    std::string fenString() const;  // "KQkq" subset or "-"

    friend bool operator==(const CastlingRights&, const CastlingRights&) = default;
};

// JSON: colours and kinds as their letters; pieces, squares and rights as keyed objects.
void to_json(JSON& j, ChessColor c);
void from_json(const JSON& j, ChessColor& c);
void to_json(JSON& j, PieceType t);
void from_json(const JSON& j, PieceType& t);
void to_json(JSON& j, const ChessPiece& p);
void from_json(const JSON& j, ChessPiece& p);
void to_json(JSON& j, const ChessSquare& s);
void from_json(const JSON& j, ChessSquare& s);
void to_json(JSON& j, const CastlingRights& r);
void from_json(const JSON& j, CastlingRights& r);

}  // namespace velmora

template <>
struct std::hash<velmora::ChessSquare> {
    size_t operator()(const velmora::ChessSquare& s) const noexcept {
        return std::hash<int64_t>()((int64_t(s.file) << 32) ^ int64_t(uint32_t(s.rank)));
    }
};
template <>
struct std::hash<velmora::ChessPiece> {
    size_t operator()(const velmora::ChessPiece& p) const noexcept {
        return size_t(p.type) * 31 * 31 + size_t(p.color) * 31 + size_t(p.hasMoved);
    }
};
