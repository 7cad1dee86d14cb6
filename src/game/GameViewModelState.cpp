// Construction, the published state, and the lookups that find the line being followed.
#include <algorithm>
#include <utility>

#include "game/GameViewModel.h"
#include "game/LineView.h"
#include "platform/Log.h"

namespace velmora {

GameViewModel::GameViewModel(GameAppState* appState, QObject* parent) : QObject(parent), appState_(appState) {
    if (auto* object = dynamic_cast<QObject*>(appState)) {
        appStateGuard_ = object;
        appStateIsQObject_ = true;
    }
    scratchGame_.white = "Player 1";
    scratchGame_.black = "Player 2";
    // Every change of the lines moves the revision on; anchor checks skip an unchanged list.
    connect(this, &GameViewModel::variationsChanged, this, [this] { ++variationsRevision_; });
    VLOG_DEBUG(Log::Category::Service, "[GAMEVM DEBUG] GameViewModel.init() called");
    startNewGame(QStringLiteral("Player 1"), QStringLiteral("Player 2"));
}

GameViewModel::~GameViewModel() = default;

GameAppState* GameViewModel::appState() const {
    if (appStateIsQObject_ && !appStateGuard_) return nullptr;
    return appState_;
}

GamePaneVisibility* GameViewModel::paneManager() const {
    if (paneManagerIsQObject_ && !paneManagerGuard_) return nullptr;
    return paneManager_;
}

void GameViewModel::setPaneManager(GamePaneVisibility* paneManager) {
    paneManager_ = paneManager;
    auto* object = dynamic_cast<QObject*>(paneManager);
    paneManagerGuard_ = object;
    paneManagerIsQObject_ = object != nullptr;
}

bool GameViewModel::openingBookPaneVisible() const {
    const GamePaneVisibility* panes = paneManager();
    return panes && panes->isPaneKindVisible(GamePaneVisibility::openingBookKinds());
}

void GameViewModel::startNewGame(const QString& white, const QString& black) {
    VLOG_DEBUGF(Log::Category::Service, "[GAMEVM DEBUG] startNewGame called with white={}, black={}",
                white.toStdString(), black.toStdString());
    if (loadTask_) loadTask_->store(true);
    loadTask_.reset();
    setPlaybackMovesEmpty();
    setIsPlaybackLoading(false);
    setIsPlaying(false);
    setBoard(ChessBoard());
    setSelection(std::nullopt, {});
    setLastMove(std::nullopt);
    setGameStatus(GameStatus::ongoing());
    setMainlineMoves({});
    if (currentGame_) {
        currentGame_.reset();
        emit currentGameChanged();
    }
    setCurrentPly(0);
    setVariations({});
    setActiveVariationId(std::nullopt);
    loadedVariationAnchors_.clear();
    refreshTotalPly();
    arrowsByPly_.clear();
    initialFEN_.reset();
    squaresByPly_.clear();
    squareIconsByPly_.clear();
    correspondingSquaresByPly_.clear();
    userArrowsByPly_.clear();
    userSquaresByPly_.clear();
    userSquareIconsByPly_.clear();
    resetUserTablesAndUndo();
    updateCurrentAnnotations();
    if (openingBookPaneVisible()) updateOpeningBookPosition();
}

// ----- published state -----

void GameViewModel::setBoard(ChessBoard board) {
    board_ = std::move(board);
    emit boardChanged();
}

void GameViewModel::setSelection(std::optional<ChessSquare> square, std::vector<ChessSquare> destinations) {
    assign(selectedSquare_, square, &GameViewModel::selectedSquareChanged);
    assign(possibleMoves_, std::move(destinations), &GameViewModel::possibleMovesChanged);
}

void GameViewModel::clearCurrentGame() {
    if (!currentGame_) return;
    currentGame_.reset();
    emit currentGameChanged();
}

void GameViewModel::setCurrentPly(int ply) { assign(currentPly_, ply, &GameViewModel::currentPlyChanged); }
void GameViewModel::setTotalPly(int ply) { assign(totalPly_, ply, &GameViewModel::totalPlyChanged); }

void GameViewModel::setLastMove(std::optional<ChessMove> move) {
    // Moves compare by content; the id tells two equal-looking moves apart.
    if (lastMove_.has_value() == move.has_value() && (!move || lastMove_->id == move->id)) return;
    lastMove_ = std::move(move);
    emit lastMoveChanged();
}

void GameViewModel::setGameStatus(GameStatus status) { assign(gameStatus_, status, &GameViewModel::gameStatusChanged); }

void GameViewModel::setActiveVariationId(std::optional<Uuid> id) {
    assign(activeVariationId_, id, &GameViewModel::activeVariationIdChanged);
}

void GameViewModel::setPendingPromotion(std::optional<PendingPromotion> promotion) {
    assign(pendingPromotion_, promotion, &GameViewModel::pendingPromotionChanged);
}

void GameViewModel::setIsPlaying(bool playing) { assign(isPlaying_, playing, &GameViewModel::isPlayingChanged); }

void GameViewModel::setIsPlaybackLoading(bool loading) {
    assign(isPlaybackLoading_, loading, &GameViewModel::isPlaybackLoadingChanged);
}

void GameViewModel::setPlaybackMovesEmpty() { playbackMoves_.clear(); }

void GameViewModel::setMainlineMoves(std::vector<ChessMove> moves) {
    const bool wasEmpty = mainlineMoves_.empty();
    mainlineMoves_ = std::move(moves);
    syncBoardHistory();
    if (!(wasEmpty && mainlineMoves_.empty())) emit mainlineMovesChanged();
}

void GameViewModel::appendMainlineMove(ChessMove move) {
    mainlineMoves_.push_back(move);
    if (board_.moveHistory().size() + 1 == mainlineMoves_.size())
        board_.appendToHistory(std::move(move));
    else
        syncBoardHistory();
    emit mainlineMovesChanged();
}

void GameViewModel::setVariations(std::vector<VariationLine> lines) {
    if (variations_.empty() && lines.empty()) return;
    variations_ = std::move(lines);
    emit variationsChanged();
}

void GameViewModel::syncBoardHistory() {
    const auto& history = board_.moveHistory();
    const bool same = history.size() == mainlineMoves_.size() &&
                      std::equal(history.begin(), history.end(), mainlineMoves_.begin(),
                                 [](const ChessMove& a, const ChessMove& b) { return a.id == b.id; });
    if (!same) board_.setMoveHistory(mainlineMoves_);
}

int GameViewModel::selectionCount(const std::optional<QString>& paneId) const {
    auto it = dbSelectionCountsByPaneId_.find(paneId.value_or(QStringLiteral("default")));
    return it == dbSelectionCountsByPaneId_.end() ? 0 : it->second;
}

void GameViewModel::setActiveDatabasePaneId(std::optional<QString> paneId) {
    assign(activeDatabasePaneId_, std::move(paneId), &GameViewModel::activeDatabasePaneIdChanged);
}

void GameViewModel::setSelectionCount(const QString& paneId, int count) {
    auto it = dbSelectionCountsByPaneId_.find(paneId);
    if (it != dbSelectionCountsByPaneId_.end() && it->second == count) return;
    dbSelectionCountsByPaneId_[paneId] = count;
    emit dbSelectionCountsByPaneIdChanged();
}

void GameViewModel::setIsBoardDragging(bool dragging) {
    assign(isBoardDragging_, dragging, &GameViewModel::isBoardDraggingChanged);
}
void GameViewModel::setDraggingFrom(std::optional<ChessSquare> square) {
    assign(draggingFrom_, square, &GameViewModel::draggingFromChanged);
}
void GameViewModel::setDraggingPiece(std::optional<ChessPiece> piece) {
    assign(draggingPiece_, piece, &GameViewModel::draggingPieceChanged);
}
void GameViewModel::setDragLocation(std::optional<DragPoint> location) {
    assign(dragLocation_, location, &GameViewModel::dragLocationChanged);
}
void GameViewModel::setSelectedPalettePiece(std::optional<ChessPiece> piece) {
    assign(selectedPalettePiece_, piece, &GameViewModel::selectedPalettePieceChanged);
}
void GameViewModel::setIsJumpForAnalysis(bool value) {
    assign(isJumpForAnalysis_, value, &GameViewModel::isJumpForAnalysisChanged);
}
void GameViewModel::setPlaybackDelay(double seconds) {
    assign(playbackDelay_, seconds, &GameViewModel::playbackDelayChanged);
}
void GameViewModel::setSpeakMovesDuringPlayback(bool value) {
    assign(speakMovesDuringPlayback_, value, &GameViewModel::speakMovesDuringPlaybackChanged);
}
void GameViewModel::setWaitForSpeechDuringPlayback(bool value) {
    assign(waitForSpeechDuringPlayback_, value, &GameViewModel::waitForSpeechDuringPlaybackChanged);
}

void GameViewModel::cancelPendingPromotion() { setPendingPromotion(std::nullopt); }

void GameViewModel::setBoardPiece(std::optional<ChessPiece> piece, ChessSquare square) {
    if (!square.isOnBoard() || board_.piece(square) == piece) return;
    board_.setPiece(piece, square);
    emit boardChanged();
}

// ----- lines -----

int GameViewModel::blackStartOffset() const { return sideToMoveFromInitialFEN() == ChessColor::black ? 1 : 0; }

const GameViewModel::VariationLine* GameViewModel::findLine(const Uuid& id) const {
    // The same few lines are looked up over and over (the active line and its parents); the
    // remembered index is checked before it is trusted, so edits of the list never mislead it.
    for (size_t hint : lineLookupHints_)
        if (hint < variations_.size() && variations_[hint].id == id) return &variations_[hint];
    for (size_t i = 0; i < variations_.size(); ++i)
        if (variations_[i].id == id) {
            lineLookupHints_[nextLineLookupHint_] = i;
            nextLineLookupHint_ = (nextLineLookupHint_ + 1) % lineLookupHints_.size();
            return &variations_[i];
        }
    return nullptr;
}

GameViewModel::VariationLine* GameViewModel::findLine(const Uuid& id) {
    return const_cast<VariationLine*>(std::as_const(*this).findLine(id));
}

std::optional<GameViewModel::VariationLine> GameViewModel::activeVariation() const {
    if (!activeVariationId_) return std::nullopt;
    if (const VariationLine* line = findLine(*activeVariationId_)) return *line;
    return std::nullopt;
}

void GameViewModel::setActiveVariation(const std::optional<VariationLine>& line) {
    setActiveVariationId(line ? std::optional<Uuid>(line->id) : std::nullopt);
}

std::vector<GameViewModel::VariationLine> GameViewModel::variations(int atPly, const std::optional<Uuid>& parentId) const {
    std::vector<VariationLine> out;
    for (const auto& line : variations_)
        if (line.startPly == atPly && line.parentId == parentId) out.push_back(line);
    return out;
}

const std::vector<ChessMove>& GameViewModel::baseMovesForLineContext() const {
    if (currentGame_ && !playbackMoves_.empty()) return playbackMoves_;
    return board_.moveHistory();
}

GameViewModel::PlyRange GameViewModel::rootVariationAnchorBounds(int rootMainlineCount) const {
    const int b = blackStartOffset();
    const int lower = 1 + b;
    const int upper = rootMainlineCount + b + 1;
    return {lower, std::max(lower, upper)};
}

int GameViewModel::rootVariationAnchorPlyForCurrentPosition() const { return gamePly(currentPly_ + 1); }

LineView GameViewModel::pathOf(const VariationLine& line, const std::vector<ChessMove>& rootMoves) const {
    LineView view;
    view.prepend(line.moves, line.moves.size());
    const VariationLine* current = &line;
    // A parent chain longer than the list is a cycle; stop there.
    for (size_t guard = 0; current->parentId && guard < variations_.size(); ++guard) {
        const VariationLine* parent = findLine(*current->parentId);
        if (!parent) break;
        view.prepend(parent->moves, size_t(std::max(0, current->startPly - parent->startPly)));
        current = parent;
    }
    view.prepend(rootMoves, size_t(std::max(0, linePly(current->startPly) - 1)));
    return view;
}

std::vector<ChessMove> GameViewModel::reconstructPath(const VariationLine& line,
                                                      const std::vector<ChessMove>& rootMoves) const {
    return pathOf(line, rootMoves).materialize();
}

LineView GameViewModel::followedLine() const {
    const std::vector<ChessMove>& base = baseMovesForLineContext();
    if (activeVariationId_)
        if (const VariationLine* line = findLine(*activeVariationId_))
            if (rootVariationAnchorBounds(int(base.size())).contains(line->startPly)) return pathOf(*line, base);
    LineView view;
    view.prepend(base, base.size());
    return view;
}

std::optional<GameViewModel::VariationLine> GameViewModel::resolveVariationContext(
    int atPly, const std::optional<Uuid>& variationId) const {
    auto holds = [&](const VariationLine& line) {
        const int first = linePly(line.startPly);
        return first <= atPly && atPly < first + int(line.moves.size());
    };
    if (variationId)
        if (const VariationLine* line = findLine(*variationId)) return *line;
    if (auto active = activeVariation(); active && holds(*active)) return active;
    auto depth = [&](const VariationLine& line) {
        int d = 0;
        const VariationLine* current = &line;
        for (size_t guard = 0; current->parentId && guard < variations_.size(); ++guard) {
            current = findLine(*current->parentId);
            if (!current) break;
            ++d;
        }
        return d;
    };
    const VariationLine* best = nullptr;
    int bestDepth = -1;
    for (const auto& line : variations_) {
        if (!holds(line)) continue;
        const int d = depth(line);
        const bool better = !best || d > bestDepth || (d == bestDepth && line.startPly > best->startPly) ||
                            (d == bestDepth && line.startPly == best->startPly && line.moves.size() < best->moves.size());
        if (better) {
            best = &line;
            bestDepth = d;
        }
    }
    if (best) return *best;
    for (const auto& line : variations_)
        if (!line.parentId && line.startPly == gamePly(std::max(atPly, 1))) return line;
    return std::nullopt;
}

std::vector<ChessMove> GameViewModel::moveList(const MoveAnnotationContext& context, int targetPly) const {
    const std::vector<ChessMove>& base = baseMovesForLineContext();
    switch (context.kind) {
        case MoveAnnotationContext::Kind::mainline: return base;
        case MoveAnnotationContext::Kind::currentSelection: return followedLine().materialize();
        case MoveAnnotationContext::Kind::variation: {
            auto line = resolveVariationContext(targetPly, context.variationId);
            if (!line) return base;
            return reconstructPath(*line, base);
        }
    }
    return base;
}

void GameViewModel::refreshTotalPly() { setTotalPly(int(followedLine().size())); }

bool GameViewModel::isTrainingSessionActive() const {
    if (const GameAppState* state = appState()) return state->trainingIsActive();
    return isTrainingMode_ && !currentGame_;
}

bool GameViewModel::isLivePlayEngineScratchGame() const {
    const GameAppState* state = appState();
    return state && state->boardDisplayMode() == BoardDisplayMode::scratch && state->hasPlayEngineGame();
}

int GameViewModel::pruneVariationsForTruncatedMainline(int keptMainlineCount) {
    const size_t before = variations_.size();
    const PlyRange range = rootVariationAnchorBounds(keptMainlineCount);
    std::set<Uuid> kept;
    for (const auto& line : variations_)
        if (!line.parentId && range.contains(line.startPly)) kept.insert(line.id);
    for (bool added = true; added;) {
        added = false;
        for (const auto& line : variations_) {
            if (kept.count(line.id) || !line.parentId || !kept.count(*line.parentId)) continue;
            const VariationLine* parent = findLine(*line.parentId);
            if (parent && parent->startPly <= line.startPly &&
                line.startPly <= parent->startPly + int(parent->moves.size())) {
                kept.insert(line.id);
                added = true;
            }
        }
    }
    std::vector<VariationLine> remaining;
    remaining.reserve(variations_.size());
    for (auto& line : variations_)
        if (kept.count(line.id)) remaining.push_back(std::move(line));
    const bool removed = remaining.size() != variations_.size();
    variations_ = std::move(remaining);
    if (removed) emit variationsChanged();
    if (activeVariationId_ && !kept.count(*activeVariationId_)) setActiveVariationId(std::nullopt);
    return int(before - variations_.size());
}

}  // namespace velmora
