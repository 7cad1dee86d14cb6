#pragma once
// The narrow view through which books read positions and play moves. Square numbers are
// rank x 8 + file (a1 = 0, h1 = 7, a8 = 56, h8 = 63).
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chess/ChessMove.h"
#include "chess/ChessPosition.h"
#include "chess/ChessTypes.h"

namespace velmora {

enum class GamePhase { opening, middlegame, endgame };
std::string_view rawValue(GamePhase phase);            // "opening", "middlegame", "endgame"
std::string gamePhaseDescription(GamePhase phase);     // "Opening", ...
std::optional<GamePhase> parseGamePhase(std::string_view raw);
inline constexpr GamePhase kAllGamePhases[] = {GamePhase::opening, GamePhase::middlegame, GamePhase::endgame};

class BookPositionAdapter {
public:
    virtual ~BookPositionAdapter() = default;

    virtual std::string canonicalFEN() const = 0;
    // The adapter after a ChessMove; any other value gives an unchanged copy.
    virtual std::unique_ptr<BookPositionAdapter> applying(const std::any& move) const = 0;
    // Like applying, but nothing when the value is not a ChessMove.
    virtual std::unique_ptr<BookPositionAdapter> makeMove(const std::any& move) const = 0;
    virtual ChessColor activeColor() const = 0;
    virtual bool isValid() const = 0;
    // Defaults read the FEN's third to sixth fields.
    virtual std::string castlingRights() const;
    virtual std::optional<std::string> enPassantTarget() const;
    virtual int64_t halfmoveClock() const;
    virtual int64_t fullmoveNumber() const;
    virtual std::optional<ChessPiece> piece(const ChessSquare& square) const = 0;
    // Every occupied square, a1, b1, ..., h1, a2, ..., h8.
    virtual std::vector<std::pair<ChessSquare, ChessPiece>> allPieces() const = 0;
    virtual std::optional<ChessPiece> piece(int squareNumber) const = 0;
    virtual std::optional<int> kingSquare(ChessColor color) const = 0;
    virtual bool canCastleWhiteKingside() const { return castlingRights().find('K') != std::string::npos; }
    virtual bool canCastleWhiteQueenside() const { return castlingRights().find('Q') != std::string::npos; }
    virtual bool canCastleBlackKingside() const { return castlingRights().find('k') != std::string::npos; }
    virtual bool canCastleBlackQueenside() const { return castlingRights().find('q') != std::string::npos; }
    // The n-th piece (from 1) of a type and colour, scanning a1, a2, ..., a8, b1, ..., h8.
    virtual std::optional<int> findNthPiece(PieceType type, ChessColor color, int n) const = 0;
};

// The adapter over the chess core's position value.
class VelmoraPositionAdapter final : public BookPositionAdapter {
public:
    explicit VelmoraPositionAdapter(ChessPosition position) : position_(std::move(position)) {}

    // Throws what ChessPosition's FEN reader throws.
    static VelmoraPositionAdapter fromFEN(std::string_view fen);
    static VelmoraPositionAdapter startingPosition();

    const ChessPosition& chessPosition() const { return position_; }

    std::string canonicalFEN() const override { return position_.toFEN(); }
    std::unique_ptr<BookPositionAdapter> applying(const std::any& move) const override;
    std::unique_ptr<BookPositionAdapter> makeMove(const std::any& move) const override;
    ChessColor activeColor() const override { return position_.activeColor; }
    bool isValid() const override;
    std::string castlingRights() const override { return position_.castlingRights.fenString(); }
    std::optional<std::string> enPassantTarget() const override;
    int64_t halfmoveClock() const override { return position_.halfmoveClock; }
    int64_t fullmoveNumber() const override { return position_.fullmoveNumber; }
    std::optional<ChessPiece> piece(const ChessSquare& square) const override;
    std::vector<std::pair<ChessSquare, ChessPiece>> allPieces() const override;
    std::optional<ChessPiece> piece(int squareNumber) const override;
    std::optional<int> kingSquare(ChessColor color) const override;
    std::optional<int> findNthPiece(PieceType type, ChessColor color, int n) const override;

    // Typed forms of the move operations.
    VelmoraPositionAdapter applyingMove(const ChessMove& move) const;
    VelmoraPositionAdapter applyingMoves(const std::vector<ChessMove>& moves) const;

    std::vector<ChessMove> legalMoves() const { return position_.generateAllLegalMoves(); }
    bool isInCheck() const;
    bool isCheckmate() const;
    bool isStalemate() const { return position_.isStalemate(position_.activeColor); }
    // Placement, side, castling and en passant (clocks ignored).
    std::string positionKey() const;
    bool isSamePosition(const VelmoraPositionAdapter& other) const { return positionKey() == other.positionKey(); }
    bool isStartingPosition() const;
    // Material by side: pawn 1, knight 3, bishop 3, rook 5, queen 9, king 0.
    std::pair<int, int> materialBalance() const;
    GamePhase gamePhase() const;
    int64_t moveNumber() const { return position_.fullmoveNumber; }
    int64_t plyCount() const;
    bool isOpeningPhase() const;
    std::string description() const { return canonicalFEN(); }

    // Equal when the whole FENs (clocks included) are equal.
    friend bool operator==(const VelmoraPositionAdapter& a, const VelmoraPositionAdapter& b) {
        return a.canonicalFEN() == b.canonicalFEN();
    }

private:
    ChessPosition position_;
};

}  // namespace velmora

template <>
struct std::hash<velmora::VelmoraPositionAdapter> {
    size_t operator()(const velmora::VelmoraPositionAdapter& a) const noexcept {
        return std::hash<std::string>()(a.canonicalFEN());
    }
};
