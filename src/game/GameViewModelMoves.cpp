// Making a move: follow or enter an existing line, else build the move, change the board and write
// it into the mainline or a variation line; game status and castling.
#include <QVariantMap>

#include <chrono>

#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "pgn/ChessNotation.h"

namespace velmora {

using gamesupport::otherColor;

namespace {

// Moves are the same when their squares are; a promotion is the same only with the same piece,
// so an under-promotion never silently becomes the queen move already in the game.
bool sameMove(const ChessMove& m, ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) {
    if (m.from != from || m.to != to) return false;
    if (!promotion) return true;
    return m.specialType && m.specialType->isPromotion() && m.specialType->promotionPiece == *promotion;
}

// Milliseconds of each phase of a move, for the slow-move log.
class PhaseClock {
public:
    using Clock = std::chrono::steady_clock;
    long long phase() {
        const auto now = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - mark_).count();
        mark_ = now;
        return ms;
    }
    long long total() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }

private:
    Clock::time_point start_ = Clock::now();
    Clock::time_point mark_ = start_;
};

}  // namespace

void GameViewModel::makeMove(ChessSquare from, ChessSquare to, std::optional<PieceType> choice,
                             bool promptPromotionIfNeeded) {
    const std::optional<ChessPiece> moving = board_.piece(from);
    if (!moving) return;
    const ChessPiece piece = *moving;
    PhaseClock clock;
    // The book's view of the position before the move, kept for the book's suggestion after it.
    struct BookCapture {
        bool userMoveInBook = false;
        std::optional<ChessMove> topBookMove;
        bool moveCameFromVariation = false;
    } book;
    book.moveCameFromVariation = activeVariationId_.has_value();
    if (GameMoveProvider* provider = getActiveOpeningBookProvider(false)) {
        const std::vector<ChessMove> approved = provider->getApprovedMoves();
        for (const ChessMove& m : approved) book.userMoveInBook = book.userMoveInBook || (m.from == from && m.to == to);
        if (!approved.empty()) book.topBookMove = approved.front();
    }
    const long long bookMs = clock.phase();
    if (bookMs >= 50)
        VLOG_DEBUGF(Log::Category::UI, "[BOOK_UPDATE] Pre-move book capture took {} ms", bookMs);

    beginEditingFromPlaybackIfNeeded();

    // The promotion piece is settled before the move is compared with the game's moves.
    const bool promotion = piece.type == PieceType::pawn && to.rank == (piece.color == ChessColor::white ? 7 : 0);
    std::optional<PieceType> promotionChoice;
    if (promotion) {
        promotionChoice = choice;
        if (!promotionChoice) {
            const GameAppState* state = appState();
            if (state && !state->autoQueenPromotions() && promptPromotionIfNeeded) {
                setPendingPromotion(PendingPromotion{Uuid::random(), from, to, piece.color});
                setSelection(std::nullopt, {});
                return;
            }
            promotionChoice = PieceType::queen;
        }
        setPendingPromotion(std::nullopt);
    }

    // Follow the existing continuation.
    const VariationLine* active = activeVariationId_ ? findLine(*activeVariationId_) : nullptr;
    if (!active) {
        if (currentPly_ >= 0 && currentPly_ < int(mainlineMoves_.size()) &&
            sameMove(mainlineMoves_[size_t(currentPly_)], from, to, promotionChoice)) {
            jumpTo(currentPly_ + 1);
            return;
        }
    } else {
        const int i = currentPly_ - linePly(active->startPly) + 1;
        if (i >= 0 && i < int(active->moves.size()) && sameMove(active->moves[size_t(i)], from, to, promotionChoice)) {
            jumpTo(currentPly_ + 1);
            return;
        }
    }
    // Enter a line that starts with this move.
    {
        const int nextGamePly = gamePly(currentPly_ + 1);
        const std::optional<Uuid> parent = active ? std::optional<Uuid>(active->id) : std::nullopt;
        for (const VariationLine& line : variations_) {
            if (line.parentId != parent || line.startPly != nextGamePly || line.moves.empty()) continue;
            if (!sameMove(line.moves.front(), from, to, promotionChoice)) continue;
            setActiveVariationId(line.id);
            jumpTo(currentPly_ + 1);
            return;
        }
    }

    // Build the move on the position before it.
    const std::optional<ChessPiece> capturedOnTo = board_.piece(to);
    std::optional<SpecialMoveType> special;
    if (piece.type == PieceType::king && std::abs(to.file - from.file) == 2 && to.rank == from.rank)
        special = SpecialMoveType::castling(to.file < from.file ? CastlingSide::queenside : CastlingSide::kingside);
    else if (piece.type == PieceType::pawn && to.file != from.file && !capturedOnTo && board_.enPassantTarget() == to)
        special = SpecialMoveType::enPassant();
    else if (promotion)
        special = SpecialMoveType::promotion(*promotionChoice);
    std::optional<PieceType> capturedPiece =
        special && special->isEnPassant() ? std::optional<PieceType>(PieceType::pawn)
                                          : (capturedOnTo ? std::optional<PieceType>(capturedOnTo->type) : std::nullopt);
    const std::string san = createMoveNotation(from, to, piece.type, capturedPiece, special);
    const long long prepareMs = clock.phase();

    board_.setPiece(piece, to);
    board_.setPiece(std::nullopt, from);
    handleSpecialMoves(from, to, piece);
    if (promotion) board_.setPiece(ChessPiece(*promotionChoice, piece.color, true), to);
    const ChessColor movingPlayer = board_.currentPlayer();
    board_.setCurrentPlayer(otherColor(movingPlayer));
    updateBoardState(from, to, piece, capturedOnTo, movingPlayer);
    // The check flag comes from the position after the move, as the SAN's mark does: a check by
    // the promoted piece or by the castling rook is a check.
    ChessMove move(from, to, piece.type, capturedPiece, special, board_.isInCheck(board_.currentPlayer()), false, false,
                   san, board_.toFEN());
    emit boardChanged();
    const long long boardMs = clock.phase();

    setLastMove(writeMove(std::move(move)));
    QVariantMap record{{QStringLiteral("type"), QStringLiteral("move")},
                       {QStringLiteral("from"), QString::fromStdString(from.notation())},
                       {QStringLiteral("to"), QString::fromStdString(to.notation())}};
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::playbackRecordEvent), record);
    setSelection(std::nullopt, {});
    syncBoardHistory();
    refreshTotalPly();
    if (totalPly_ < currentPly_) setTotalPly(currentPly_);
    const long long historyMs = clock.phase();

    updateGameStatus();
    const long long statusMs = clock.phase();
    if (openingBookPaneVisible()) updateOpeningBookPosition();
    const long long bookScheduleMs = clock.phase();
    triggerLazyVariationLoad(currentPly_);
    const long long variationLazyMs = clock.phase();
    if (GameAppState* state = appState()) {
        if (!activeVariationId_)
            state->saveCurrentPosition(currentPly_, mainlineMoves_);
        else
            state->saveCurrentPosition(currentPly_, {});
    }
    const long long saveMs = clock.phase();
    updateCurrentAnnotations();
    const long long annotationsMs = clock.phase();
    suggestBookVariationIfNeeded(book.userMoveInBook, book.topBookMove, currentPly_ - 1, book.moveCameFromVariation);
    const long long bookVariationMs = clock.phase();
    if (const long long total = clock.total(); total >= 50)
        VLOG_DEBUGF(Log::Category::UI,
                    "[MOVE_LATENCY] makeMove took {} ms phases book={} prepare={} board={} history={} status={} "
                    "bookSchedule={} variationLazy={} save={} annotations={} bookVariation={}",
                    total, bookMs, prepareMs, boardMs, historyMs, statusMs, bookScheduleMs, variationLazyMs, saveMs,
                    annotationsMs, bookVariationMs);
}

ChessMove GameViewModel::writeMove(ChessMove move) {
    auto markVariationMove = [](ChessMove& m, const Uuid& lineId, bool start) {
        m.metadata["variationId"] = lineId.uuidString();
        if (start) m.metadata["isVariationStart"] = true;
    };
    auto startLine = [&](int startPly, std::optional<Uuid> parentId) {
        markVariationMove(move, move.id, true);
        variations_.push_back(VariationLine{move.id, startPly, {move}, parentId});
        emit variationsChanged();
        setActiveVariationId(move.id);
        setCurrentPly(currentPly_ + 1);
        persistVariationToPGN(move.id);
    };

    if (activeVariationId_) {
        if (VariationLine* line = findLine(*activeVariationId_)) {
            const int end = linePly(line->startPly) + int(line->moves.size());
            if (currentPly_ < end - 1) {
                startLine(gamePly(currentPly_ + 1), line->id);
                return move;
            }
            const bool atLastMove = currentPly_ + 1 == end;
            markVariationMove(move, line->id, false);
            line->moves.push_back(move);
            const Uuid lineId = line->id;
            const int newEnd = linePly(line->startPly) + int(line->moves.size());
            emit variationsChanged();
            setActiveVariationId(lineId);
            setCurrentPly(atLastMove ? currentPly_ + 1 : newEnd);
            persistVariationToPGN(lineId);
            return move;
        }
    }

    if (currentPly_ < int(mainlineMoves_.size())) {
        const bool training = isTrainingSessionActive();
        if (training || isLivePlayEngineScratchGame()) {
            // The move replaces the tail after the shown position; appending after the old tail
            // would give an illegal sequence.
            const int cut = std::clamp(currentPly_, 0, int(mainlineMoves_.size()));
            std::vector<ChessMove> kept(mainlineMoves_.begin(), mainlineMoves_.begin() + cut);
            kept.push_back(move);
            const int removed = pruneVariationsForTruncatedMainline(cut);
            setActiveVariationId(std::nullopt);
            setMainlineMoves(std::move(kept));
            setCurrentPly(int(mainlineMoves_.size()));
            if (training)
                VLOG_DEBUGF(Log::Category::UI,
                            "[TRAINING] Replaced mainline after ply {} (training mode); removed {} stale variation(s), "
                            "count now: {}",
                            cut, removed, mainlineMoves_.size());
            else
                VLOG_DEBUGF(Log::Category::UI,
                            "[PLAY ENGINE] Replaced mainline after cursor move at ply {}; removed {} stale variation(s)",
                            cut, removed);
            return move;
        }
        startLine(rootVariationAnchorPlyForCurrentPosition(), std::nullopt);
        return move;
    }

    appendMainlineMove(move);
    setCurrentPly(int(mainlineMoves_.size()));
    return move;
}

// ----- move construction -----

std::string GameViewModel::createMoveNotation(ChessSquare from, ChessSquare to, PieceType piece,
                                              std::optional<PieceType> capturedPiece,
                                              std::optional<SpecialMoveType> specialType) const {
    const ChessMove provisional(from, to, piece, capturedPiece, specialType);
    return ChessNotation::moveToAlgebraicNotation(provisional, gamesupport::positionOf(board_));
}

std::optional<ChessSquare> GameViewModel::temporaryEnPassantCaptureSquare(ChessSquare from, ChessSquare to,
                                                                          const std::optional<ChessPiece>& piece) const {
    if (!piece || piece->type != PieceType::pawn || from.file == to.file || board_.piece(to)) return std::nullopt;
    if (board_.enPassantTarget() != to) return std::nullopt;
    return ChessSquare(to.file, from.rank);
}

void GameViewModel::handleSpecialMoves(ChessSquare from, ChessSquare to, const ChessPiece& piece) {
    if (piece.type == PieceType::king && std::abs(to.file - from.file) == 2 && to.rank == from.rank) {
        const bool kingside = to.file > from.file;
        const ChessSquare rookFrom(kingside ? 7 : 0, from.rank);
        if (const std::optional<ChessPiece> rook = board_.piece(rookFrom)) {
            board_.setPiece(rook, ChessSquare(kingside ? 5 : 3, from.rank));
            board_.setPiece(std::nullopt, rookFrom);
        }
    } else if (piece.type == PieceType::pawn && board_.enPassantTarget() == to) {
        board_.setPiece(std::nullopt, ChessSquare(to.file, to.rank + (piece.color == ChessColor::white ? -1 : 1)));
    }
}

void GameViewModel::updateBoardState(ChessSquare from, ChessSquare to, const ChessPiece& piece,
                                     const std::optional<ChessPiece>& capturedPiece, ChessColor movingPlayer) {
    const bool doubleStep = piece.type == PieceType::pawn && std::abs(to.rank - from.rank) == 2;
    board_.setEnPassantTarget(doubleStep ? std::optional<ChessSquare>(ChessSquare(from.file, (from.rank + to.rank) / 2))
                                         : std::nullopt);
    if (!doubleStep) {
        CastlingRights rights = board_.castlingRights();
        auto clearCorner = [&](ChessSquare corner) {
            if (corner == ChessSquare(0, 0)) rights.whiteQueenside = false;
            if (corner == ChessSquare(7, 0)) rights.whiteKingside = false;
            if (corner == ChessSquare(0, 7)) rights.blackQueenside = false;
            if (corner == ChessSquare(7, 7)) rights.blackKingside = false;
        };
        if (piece.type == PieceType::king) {
            if (piece.color == ChessColor::white)
                rights.whiteKingside = rights.whiteQueenside = false;
            else
                rights.blackKingside = rights.blackQueenside = false;
        }
        if (piece.type == PieceType::rook) clearCorner(from);
        if (capturedPiece && capturedPiece->type == PieceType::rook) {
            const int home = capturedPiece->color == ChessColor::white ? 0 : 7;
            if (to.rank == home) clearCorner(to);
        }
        if (!(rights == board_.castlingRights())) board_.setCastlingRights(rights);
    }
    board_.setHalfmoveClock(piece.type == PieceType::pawn || capturedPiece ? 0 : board_.halfmoveClock() + 1);
    if (movingPlayer == ChessColor::black) board_.setFullmoveNumber(board_.fullmoveNumber() + 1);
}

bool GameViewModel::hasLegalMoves() const { return gamesupport::positionOf(board_).legalMoveCount() > 0; }

void GameViewModel::updateGameStatus() {
    const ChessColor side = board_.currentPlayer();
    const bool inCheck = board_.isInCheck(side);
    const bool legal = hasLegalMoves();
    if (inCheck)
        setGameStatus(legal ? GameStatus::check() : GameStatus::checkmate(otherColor(side)));
    else
        setGameStatus(legal ? GameStatus::ongoing() : GameStatus::stalemate());
}

bool GameViewModel::canCastle(ChessSquare from, ChessSquare to) const {
    const std::optional<ChessPiece> king = board_.piece(from);
    if (!king || king->type != PieceType::king) return false;
    if (to.rank != from.rank || std::abs(to.file - from.file) != 2) return false;
    const bool kingside = to.file > from.file;
    const CastlingRights& rights = board_.castlingRights();
    const bool white = king->color == ChessColor::white;
    if (!(kingside ? (white ? rights.whiteKingside : rights.blackKingside)
                   : (white ? rights.whiteQueenside : rights.blackQueenside)))
        return false;
    const std::optional<ChessPiece> rook = board_.piece(ChessSquare(kingside ? 7 : 0, to.rank));
    if (!rook || rook->type != PieceType::rook || rook->color != king->color) return false;
    const int step = kingside ? 1 : -1;
    for (int n = 1; n <= (kingside ? 2 : 3); ++n) {
        const ChessSquare between(from.file + step * n, from.rank);
        if (!between.isOnBoard() || board_.piece(between)) return false;
    }
    if (board_.isInCheck(king->color)) return false;
    return !wouldLeaveKingInCheck(from, ChessSquare(from.file + step, from.rank)) && !wouldLeaveKingInCheck(from, to);
}

}  // namespace velmora
