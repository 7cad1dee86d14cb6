#pragma once
// The move record shared by boards, positions, notation, games, books and engines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/AnyCodable.h"
#include "chess/ChessTypes.h"
#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

enum class CastlingSide : uint8_t { kingside, queenside };
std::string_view rawValue(CastlingSide s);                          // "O-O" / "O-O-O"
std::optional<CastlingSide> parseCastlingSide(std::string_view raw);

struct SpecialMoveType {
    enum class Kind : uint8_t { castling, enPassant, promotion };
    Kind kind = Kind::enPassant;
    CastlingSide castlingSide = CastlingSide::kingside;  // meaningful for castling only
    PieceType promotionPiece = PieceType::queen;         // meaningful for promotion only

    static constexpr SpecialMoveType castling(CastlingSide s) { return {Kind::castling, s, PieceType::queen}; }
    static constexpr SpecialMoveType enPassant() { return {Kind::enPassant, CastlingSide::kingside, PieceType::queen}; }
    static constexpr SpecialMoveType promotion(PieceType p) { return {Kind::promotion, CastlingSide::kingside, p}; }

    bool isCastling() const { return kind == Kind::castling; }
    bool isEnPassant() const { return kind == Kind::enPassant; }
    bool isPromotion() const { return kind == Kind::promotion; }

    friend bool operator==(const SpecialMoveType& a, const SpecialMoveType& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::castling) return a.castlingSide == b.castlingSide;
        if (a.kind == Kind::promotion) return a.promotionPiece == b.promotionPiece;
        return true;
    }
};

struct ChessMove {
    Uuid id;
    ChessSquare from;
    ChessSquare to;  // for castling the king's destination
    PieceType piece = PieceType::pawn;
    std::optional<PieceType> capturedPiece;
    std::optional<SpecialMoveType> specialType;
    bool isCheck = false;
    bool isCheckmate = false;
    bool isStalemate = false;
    std::string notation;
    std::string fen;
    Instant timestamp;
    AnyCodableMap metadata;

    // A blank record (new id, now); mostly for decoding and containers.
    ChessMove();
    // A new move: new id, current time, empty metadata; an empty notation becomes the simple notation.
    ChessMove(ChessSquare from, ChessSquare to, PieceType piece, std::optional<PieceType> capturedPiece = std::nullopt,
              std::optional<SpecialMoveType> specialType = std::nullopt, bool isCheck = false, bool isCheckmate = false,
              bool isStalemate = false, std::string notation = {}, std::string fen = {});

    // A move value without identity (nil id, zero timestamp), for code that decodes moves by the
    // thousand only to compare or play them; reading the clock per move would dominate there.
    // Give it an identity before it becomes a move of its own.
    struct WithoutIdentity {};
    ChessMove(WithoutIdentity, ChessSquare from, ChessSquare to, PieceType piece,
              std::optional<PieceType> capturedPiece = std::nullopt,
              std::optional<SpecialMoveType> specialType = std::nullopt, bool isCheck = false, bool isCheckmate = false,
              bool isStalemate = false, std::string notation = {}, std::string fen = {});
    bool hasIdentity() const { return id != Uuid{}; }
    // A new id and the current time.
    void assignNewIdentity();

    // Piece letter, "x", destination, promotion, check/mate mark; castling as "O-O"/"O-O-O".
    std::string simpleNotation() const;
    // Display text naming the captured piece after the capture mark (BxNf7+).
    std::string uiNotation() const;
    // Coordinate text: e2e4, e7e8q; castling as the king move it holds.
    std::string uciString() const;
    // Reads coordinate text such as e2e4 or e7e8q; nothing when malformed.
    static std::optional<ChessMove> fromLongAlgebraicNotation(std::string_view text);

    std::optional<std::string> variationIdString() const;
    bool isFirstMoveOfVariation() const;

    JSON toJSON(DateCoding dates = DateCoding::secondsSinceReferenceDate) const;
    static ChessMove fromJSON(const JSON& j, DateCoding dates = DateCoding::secondsSinceReferenceDate);

    friend bool operator==(const ChessMove& a, const ChessMove& b);
};

void to_json(JSON& j, const SpecialMoveType& s);
void from_json(const JSON& j, SpecialMoveType& s);
void to_json(JSON& j, const ChessMove& m);
void from_json(const JSON& j, ChessMove& m);

}  // namespace velmora
