// Square clicks, legal destinations, promotion choice, programmatic and overlay moves, and the
// hand-over from playback to editing.
#include <algorithm>

#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"

namespace velmora {

using gamesupport::colorLetter;
using gamesupport::colorName;

bool GameViewModel::trainingTraceEnabled() const {
    const GameAppState* state = appState();
    return state && state->trainingIsActive() && state->trainingDebugLogging();
}

void GameViewModel::selectSquare(ChessSquare square) {
    if (pendingPromotion_) return;
    const bool trace = trainingTraceEnabled();
    const ChessColor side = board_.currentPlayer();
    const std::optional<ChessPiece> piece = board_.piece(square);
    auto traceBlocked = [&] {
        if (trace && piece)
            VLOG_DEBUGF(Log::Category::UI, "[TrainingInput] Blocked: {}{} at {} (side={})", colorLetter(piece->color),
                        pieceLetter(piece->type), square.notation(), colorLetter(side));
    };
    auto select = [&] {
        std::vector<ChessSquare> destinations = calculatePossibleMoves(square);
        if (trace)
            VLOG_DEBUGF(Log::Category::UI, "[TrainingInput] Select piece: {}{} at {} moves={}", colorLetter(piece->color),
                        pieceLetter(piece->type), square.notation(), destinations.size());
        setSelection(square, std::move(destinations));
    };
    const bool ownPiece = piece && piece->color == side;

    if (selectedSquare_) {
        const ChessSquare selected = *selectedSquare_;
        if (square == selected) {
            setSelection(std::nullopt, {});
        } else if (std::find(possibleMoves_.begin(), possibleMoves_.end(), square) != possibleMoves_.end()) {
            if (trace)
                VLOG_DEBUGF(Log::Category::UI, "[TrainingInput] Move attempt: {} -> {} side={}", selected.notation(),
                            square.notation(), colorLetter(side));
            makeMove(selected, square, std::nullopt, true);
        } else if (ownPiece) {
            select();
        } else {
            traceBlocked();
            setSelection(std::nullopt, {});
        }
        return;
    }
    if (ownPiece)
        select();
    else
        traceBlocked();
}

std::vector<ChessSquare> GameViewModel::calculatePossibleMoves(ChessSquare from) const {
    std::vector<ChessSquare> out;
    const std::optional<ChessPiece> piece = board_.piece(from);
    if (!piece || piece->color != board_.currentPlayer()) return out;
    // The rules core's generator answers every destination but castling, which follows canCastle
    // so that the board and the castling test never disagree.
    uint64_t targets = 0;
    for (const ChessMove& m : gamesupport::positionOf(board_).generateLegalMoves(from)) {
        const bool castling = piece->type == PieceType::king && std::abs(m.to.file - from.file) == 2 && m.to.rank == from.rank;
        if (!castling) targets |= uint64_t(1) << (m.to.rank * 8 + m.to.file);
    }
    if (piece->type == PieceType::king)
        for (int df : {-2, 2}) {
            const ChessSquare to(from.file + df, from.rank);
            if (to.isOnBoard() && canCastle(from, to)) targets |= uint64_t(1) << (to.rank * 8 + to.file);
        }
    for (int sq = 0; sq < 64; ++sq)
        if (targets & (uint64_t(1) << sq)) out.emplace_back(sq % 8, sq / 8);
    return out;
}

std::vector<ChessSquare> GameViewModel::legalDestinationsForPiece(ChessSquare at) const {
    const std::optional<ChessPiece> piece = board_.piece(at);
    if (!piece || piece->color != board_.currentPlayer()) return {};
    return calculatePossibleMoves(at);
}

bool GameViewModel::wouldLeaveKingInCheck(ChessSquare from, ChessSquare to) const {
    // Tried on a copy: the shown board is never touched, so observers never see the trial.
    trialBoard_.setSquares(board_.squares());
    trialBoard_.setEnPassantTarget(board_.enPassantTarget());
    const std::optional<ChessPiece> moving = board_.piece(from);
    const std::optional<ChessSquare> ep = temporaryEnPassantCaptureSquare(from, to, moving);
    trialBoard_.setPiece(moving, to);
    trialBoard_.setPiece(std::nullopt, from);
    if (ep) trialBoard_.setPiece(std::nullopt, *ep);
    return trialBoard_.isInCheck(board_.currentPlayer());
}

void GameViewModel::choosePromotion(PieceType piece) {
    if (!pendingPromotion_) return;
    const PendingPromotion pending = *pendingPromotion_;
    setPendingPromotion(std::nullopt);
    makeMove(pending.from, pending.to, piece, false);
}

void GameViewModel::applyMoveProgrammatically(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) {
    auto refuse = [](int code, const std::string& message) {
        return GameModelError(GameModelError::kModelDomain, code, message);
    };
    const std::string move = from.notation() + "-" + to.notation();
    if (pendingPromotion_) {
        setPendingPromotion(std::nullopt);
        throw refuse(GameModelError::promotionPending, "Promotion pending");
    }
    const std::optional<ChessPiece> piece = board_.piece(from);
    if (!piece) throw refuse(GameModelError::noPieceAtSource, "No piece at " + from.notation());
    if (piece->color != board_.currentPlayer())
        throw refuse(GameModelError::wrongSideToMove, std::string("Not ") + colorName(piece->color) + " to move");
    const std::vector<ChessSquare> legal = legalDestinationsForPiece(from);
    if (std::find(legal.begin(), legal.end(), to) == legal.end())
        throw refuse(GameModelError::illegalMove, "Illegal move: " + move);
    const int before = currentPly_;
    makeMove(from, to, promotion, false);
    if (currentPly_ == before) throw refuse(GameModelError::moveNotApplied, "Move application failed: " + move);
}

bool GameViewModel::tryApplyOverlayMove(ChessSquare from, ChessSquare to) {
    if (pendingPromotion_) return false;
    const std::optional<ChessPiece> piece = board_.piece(from);
    if (!piece || piece->color != board_.currentPlayer()) return false;
    const std::vector<ChessSquare> legal = legalDestinationsForPiece(from);
    if (std::find(legal.begin(), legal.end(), to) == legal.end()) return false;
    const int before = currentPly_;
    makeMove(from, to, std::nullopt, true);
    return currentPly_ > before || pendingPromotion_.has_value();
}

void GameViewModel::beginEditingFromPlaybackIfNeeded() {
    if (playbackMoves_.empty()) return;
    if (mainlineMoves_.empty()) {
        VLOG_DEBUGF(Log::Category::ViewModel, "[PLAYBACK->EDIT] Seeding mainlineMoves from playback (count={})",
                    playbackMoves_.size());
        setMainlineMoves(playbackMoves_);
    }
    playbackMoves_.clear();
    setIsPlaying(false);
    refreshTotalPly();
}

void GameViewModel::exitPlaybackMode() {
    setIsPlaybackLoading(false);
    if (!playbackMoves_.empty() && mainlineMoves_.empty()) setMainlineMoves(playbackMoves_);
    playbackMoves_.clear();
    setIsPlaying(false);
    if (mainlineMoves_.empty()) {
        setVariations({});
        setActiveVariationId(std::nullopt);
        loadedVariationAnchors_.clear();
    }
    refreshTotalPly();
}

}  // namespace velmora
