// Moving the board along the followed line: jumps, steps across the edges of lines, and the FEN or
// side to move at any ply.
#include <algorithm>

#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "game/LineView.h"
#include "platform/Log.h"

namespace velmora {

namespace {

// The second blank-separated field of a FEN, or nothing.
std::optional<std::string_view> sideField(const std::optional<std::string>& fen) {
    if (!fen) return std::nullopt;
    std::string_view text(*fen);
    auto skipBlanks = [&] {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    };
    skipBlanks();
    const size_t placementEnd = text.find(' ');
    if (text.empty() || placementEnd == std::string_view::npos) return std::nullopt;
    text.remove_prefix(placementEnd);
    skipBlanks();
    if (text.empty()) return std::nullopt;
    return text.substr(0, text.find(' '));
}

}  // namespace

std::optional<ChessColor> GameViewModel::sideToMoveFromInitialFEN() const {
    const auto side = sideField(initialFEN_);
    if (!side) return std::nullopt;
    if (*side == "w") return ChessColor::white;
    if (*side == "b") return ChessColor::black;
    return std::nullopt;
}

ChessColor GameViewModel::expectedSideToMove(int atPly) const {
    const bool blackFirst = sideField(initialFEN_) == std::optional<std::string_view>("b");
    const bool even = atPly % 2 == 0;
    return even == blackFirst ? ChessColor::black : ChessColor::white;
}

void GameViewModel::jumpTo(int ply) {
    VLOG_DEBUGF(Log::Category::ViewModel, "[JUMP DEBUG] jumpTo(ply: {}) called. Current ply: {}", ply, currentPly_);
    const bool editing = playbackMoves_.empty() || !mainlineMoves_.empty();
    if (editing) syncBoardHistory();
    sanitizeVariationAnchors(rootMoveCount());

    const LineView line = followedLine();
    const int target = std::clamp(ply, 0, int(line.size()));
    setCurrentPly(target);

    // The position is read from the FEN stored with the target's move; the board object keeps
    // its move history, so nothing is copied per jump.
    std::optional<ChessBoard> next;
    try {
        if (target > 0)
            next.emplace(line.at(size_t(target - 1)).fen);
        else
            next.emplace(initialFEN_ ? ChessBoard(gamesupport::trimmedFEN(*initialFEN_)) : ChessBoard());
    } catch (const ChessError&) {
        if (target == 0) next.emplace();
    }
    if (next) {
        board_.setSquares(next->squares());
        board_.setCurrentPlayer(next->currentPlayer());
        board_.setCastlingRights(next->castlingRights());
        board_.setEnPassantTarget(next->enPassantTarget());
        board_.setHalfmoveClock(next->halfmoveClock());
        board_.setFullmoveNumber(next->fullmoveNumber());
        if (!editing && !board_.moveHistory().empty()) board_.setMoveHistory({});
    }
    if (editing) syncBoardHistory();

    if (activeVariationId_)
        if (const VariationLine* active = findLine(*activeVariationId_); active && target < linePly(active->startPly))
            setActiveVariationId(std::nullopt);
    setSelection(std::nullopt, {});
    if (!suppressStopOnJump_ && playbackSource_ != PlaybackSource::linkedMedia) stopPlay();
    triggerLazyVariationLoad(target);
    if (playbackMoves_.empty() && board_.currentPlayer() != expectedSideToMove(target))
        board_.setCurrentPlayer(expectedSideToMove(target));
    emit boardChanged();
    setLastMove(target >= 1 ? std::optional<ChessMove>(line.at(size_t(target - 1))) : std::nullopt);
    refreshTotalPly();
    updateCurrentAnnotations();
    VLOG_DEBUGF(Log::Category::ViewModel, "[JUMP DEBUG] jumpTo completed. New currentPly: {}", currentPly_);
    if (openingBookPaneVisible()) updateOpeningBookPosition();
}

void GameViewModel::stepForward() {
    VLOG_DEBUGF(Log::Category::ViewModel, "[STEP DEBUG] stepForward called. currentPly={}, totalPly={}", currentPly_,
                totalPly_);
    if (activeVariationId_)
        if (const VariationLine* active = findLine(*activeVariationId_);
            active && currentPly_ >= linePly(active->startPly) + int(active->moves.size())) {
            const int target = linePly(active->startPly) + 1;
            const bool parentKnown = active->parentId && findLine(*active->parentId);
            setActiveVariationId(parentKnown ? active->parentId : std::nullopt);
            jumpTo(target);
            return;
        }
    if (playbackMoves_.empty() || !mainlineMoves_.empty()) syncBoardHistory();
    refreshTotalPly();
    if (currentPly_ < totalPly_) {
        jumpTo(currentPly_ + 1);
    } else {
        VLOG_DEBUGF(Log::Category::ViewModel,
                    "[STEP DEBUG] Guard failed: currentPly ({}) >= totalPly ({}). Cannot step forward.", currentPly_,
                    totalPly_);
    }
}

void GameViewModel::stepBackward() {
    if (currentPly_ < 1) return;
    const int target = currentPly_ - 1;
    if (activeVariationId_)
        if (const VariationLine* active = findLine(*activeVariationId_)) {
            const int first = linePly(active->startPly);
            auto known = [&](const std::optional<Uuid>& id) -> const VariationLine* { return id ? findLine(*id) : nullptr; };
            if (currentPly_ == first) {
                const VariationLine* parent = known(active->parentId);
                setActiveVariationId(parent ? std::optional<Uuid>(parent->id) : std::nullopt);
            } else if (currentPly_ < first) {
                const VariationLine* parent = known(active->parentId);
                const VariationLine* grandParent = parent ? known(parent->parentId) : nullptr;
                setActiveVariationId(grandParent ? std::optional<Uuid>(grandParent->id) : std::nullopt);
            }
        }
    if (playbackMoves_.empty() || !mainlineMoves_.empty()) syncBoardHistory();
    jumpTo(target);
}

std::optional<std::string> GameViewModel::navigationFEN(int ply, const std::optional<Uuid>& variationId) const {
    if (ply < 0) return std::nullopt;
    const std::vector<ChessMove>& root = playbackMoves_.empty() ? mainlineMoves_ : playbackMoves_;
    LineView line;
    if (variationId) {
        const VariationLine* variation = findLine(*variationId);
        if (!variation) return std::nullopt;
        line = pathOf(*variation, root);
    } else {
        line.prepend(root, root.size());
    }
    if (ply > int(line.size())) return std::nullopt;
    if (ply == 0) return initialFEN_.value_or(std::string(ChessBoard::kStartFEN));
    return line.at(size_t(ply - 1)).fen;
}

}  // namespace velmora
