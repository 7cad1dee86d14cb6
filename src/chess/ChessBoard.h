#pragma once
// The mutable board: pieces, side to move, history, castling, en passant, clocks; FEN in and out.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/ChessError.h"
#include "chess/ChessMove.h"
#include "chess/ChessTypes.h"
#include "chess/Coding.h"

namespace velmora {

class ChessBoard {
public:
    using Row = std::array<std::optional<ChessPiece>, 8>;
    using Squares = std::array<Row, 8>;  // squares[rank][file], rank 0 = White's back rank

    static constexpr std::string_view kStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

    // The standard start position.
    ChessBoard();
    // A six-field FEN; throws ChessError::invalidFEN with the fixed reasons.
    explicit ChessBoard(std::string_view fen);
    // A board with every square empty and the default fields.
    static ChessBoard empty();

    // C++ copies carry every field, history included, but never the observers.
    ChessBoard(const ChessBoard& other);
    ChessBoard& operator=(const ChessBoard& other);
    ChessBoard(ChessBoard&& other) noexcept;
    ChessBoard& operator=(ChessBoard&& other) noexcept;

    // --- observable state: every setter tells the observers once, before the change ---
    using Observer = std::function<void()>;
    using ObserverId = uint64_t;
    ObserverId addObserver(Observer observer);
    void removeObserver(ObserverId id);

    const Squares& squares() const { return squares_; }
    void setSquares(const Squares& s);
    ChessColor currentPlayer() const { return currentPlayer_; }
    void setCurrentPlayer(ChessColor c);
    const std::vector<ChessMove>& moveHistory() const { return moveHistory_; }
    void setMoveHistory(std::vector<ChessMove> history);
    void appendToHistory(ChessMove move);
    const std::optional<ChessSquare>& enPassantTarget() const { return enPassantTarget_; }
    void setEnPassantTarget(std::optional<ChessSquare> target);
    const CastlingRights& castlingRights() const { return castlingRights_; }
    void setCastlingRights(const CastlingRights& rights);
    int64_t halfmoveClock() const { return halfmoveClock_; }
    void setHalfmoveClock(int64_t v);
    int64_t fullmoveNumber() const { return fullmoveNumber_; }
    void setFullmoveNumber(int64_t v);

    // --- squares ---
    std::optional<ChessPiece> piece(const ChessSquare& at) const;  // none off the board
    std::optional<ChessPiece> pieceAt(const ChessSquare& at) const { return piece(at); }
    void setPiece(const std::optional<ChessPiece>& p, const ChessSquare& at);  // off-board ignored

    // --- FEN ---
    std::string toBoardPositionFEN() const;
    std::string toFEN() const;
    std::string positionKey() const;  // first four FEN fields
    CastlingRights sanitizedCastlingRights() const;
    // A new board read back from this board's FEN: no history, hasMoved cleared, sanitised rights.
    ChessBoard copy() const;

    // --- rules ---
    bool isPathClear(const ChessSquare& from, const ChessSquare& to) const;
    std::optional<ChessSquare> findKing(ChessColor color) const;
    bool isInCheck(ChessColor color) const;
    bool isSquareAttacked(ChessColor by, const ChessSquare& square) const;
    // Pseudo-legal moves of one colour, whatever the side to move; castling last.
    std::vector<ChessMove> getLegalMoves(ChessColor color) const;
    std::vector<ChessMove> getPossibleMoves(const ChessPiece& piece, const ChessSquare& at) const;
    std::vector<ChessMove> generateCastlingMoves(ChessColor color) const;
    // The board after the move, built as if read from this board's FEN; the receiver is unchanged.
    ChessBoard makeMove(const ChessMove& move) const;
    bool hasInsufficientMaterial() const;

    JSON toJSON(DateCoding dates = DateCoding::secondsSinceReferenceDate) const;
    // Throws DecodingError; also rejects a "squares" value that is not 8 rows of 8.
    static ChessBoard fromJSON(const JSON& j, DateCoding dates = DateCoding::secondsSinceReferenceDate);

private:
    void willChange();
    void updateCastlingRightsOnMove(const ChessPiece& moving, const ChessSquare& from, const ChessSquare& to,
                                    const std::optional<ChessPiece>& capturedOnTo);

    Squares squares_{};
    ChessColor currentPlayer_ = ChessColor::white;
    std::vector<ChessMove> moveHistory_;
    std::optional<ChessSquare> enPassantTarget_;
    CastlingRights castlingRights_;
    int64_t halfmoveClock_ = 0;
    int64_t fullmoveNumber_ = 1;
    std::vector<std::pair<ObserverId, Observer>> observers_;
    ObserverId nextObserverId_ = 1;
};

void to_json(JSON& j, const ChessBoard& b);
void from_json(const JSON& j, ChessBoard& b);

}  // namespace velmora
