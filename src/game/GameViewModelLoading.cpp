// Loading a game for playback (at once or in background stages), the load-time normalisation of
// its text, the re-synchronisation of its lines from the text, and the opening classification.
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

#include "annotations/GText.h"
#include "annotations/PGNArrowParser.h"
#include "annotations/PGNCommentEditor.h"
#include "game/GameComments.h"
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "pgn/ECODatabase.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNNormalizer.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora {

namespace {

template <class K, class V>
std::map<int, V> intKeyed(const std::map<K, V>& byPly) {
    std::map<int, V> out;
    for (const auto& [ply, list] : byPly) out.emplace(int(ply), list);
    return out;
}

void cancel(GameViewModel::CancelFlag& task) {
    if (task) task->store(true);
}

std::string firstCharacters(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(0, n); }

}  // namespace

// ----- normalisation -----

ChessGame GameViewModel::normalizeVerboseCaptureSANOnLoad(const ChessGame& game) {
    PGNNormalizer::VerboseCaptureResult r = PGNNormalizer::normalizeVerboseCaptureSAN(game.pgn);
    if (r.count <= 0 || r.pgn == game.pgn) return game;
    ChessGame out = game;
    out.pgn = std::move(r.pgn);
    out.cachedPlyCount.reset();
    return out;
}

ChessGame GameViewModel::normalizeLegacyMoveScopedPreCommentsOnLoad(const ChessGame& game) {
    using namespace gamecomments;
    // Most games carry no tag at all; the ply-by-ply reading below is only for those that do.
    if (!containsMoveScopedCommentTag(game.pgn)) return game;
    const int plies = int(PGNPlayback::mainlineSAN(game.pgn).size());
    if (plies == 0) return game;
    std::string pgn = game.pgn;
    bool changed = false;
    for (int n = 1; n <= plies; ++n) {
        const std::string pre = PGNCommentEditor::extractPrecedingCommentText(pgn, n);
        if (!containsMoveScopedCommentTag(pre)) continue;
        // Between two moves without a move number the same comment is the one after the move
        // before: that is the current form already, and moving it would drop it.
        if (n > 1) {
            const std::string withoutTrailing = repeatUntilStable(
                pgn, [&](const std::string& t) { return PGNCommentEditor::removeTrailingComment(t, n - 1); });
            if (PGNCommentEditor::extractPrecedingCommentText(withoutTrailing, n).empty()) continue;
        }
        const auto segments = moveScopedSegmentsByPrefix(pre);
        if (segments.empty()) continue;
        const int target = std::max(n - 1, 1);
        for (const std::string& tag : moveScopedTags()) {
            auto it = segments.find(tag);
            if (it == segments.end() || it->second.empty()) continue;
            const std::string lowerTag = normalizeCommentText(tag);
            if (normalizeCommentText(PGNCommentEditor::extractTrailingCommentText(pgn, target)).find(lowerTag) ==
                std::string::npos) {
                for (const std::string& segment : it->second)
                    pgn = PGNCommentEditor::insertComment(pgn, target, segment, false);
                changed = true;
            }
            std::string stripped = repeatUntilStable(
                pgn, [&](const std::string& t) { return PGNCommentEditor::removePrecedingCommentsWithPrefix(t, n, tag); });
            if (stripped != pgn) {
                pgn = std::move(stripped);
                changed = true;
            }
        }
    }
    if (!changed || pgn == game.pgn) return game;
    ChessGame out = game;
    out.pgn = std::move(pgn);
    out.cachedPlyCount.reset();
    return out;
}

void GameViewModel::persistNormalizedLoadedGameIfNeeded(const ChessGame& original, const ChessGame& normalized) {
    if (normalized.pgn == original.pgn) return;
    GameAppState* state = appState();
    if (!state) return;
    bool written = false;
    if (state->boardDisplayMode() == BoardDisplayMode::active) {
        if (auto active = state->activeGame(); active && active->id == original.id) {
            state->updateCurrentGameSilently(normalized);
            written = true;
        }
    } else if (state->scratchGame().id == original.id) {
        state->updateCurrentGameSilently(normalized);
        written = true;
    }
    if (written)
        VLOG_DEBUGF(Log::Category::ViewModel, "[PGN NORMALIZE] Persisted normalized PGN for game {}",
                    original.id.uuidString());
}

// ----- shared load steps -----

void GameViewModel::resetUserTablesAndUndo() {
    userArrowsByPly_.clear();
    userSquaresByPly_.clear();
    userSquareIconsByPly_.clear();
    if (!userNAGsByPly_.empty()) {
        userNAGsByPly_.clear();
        emit userNAGsByPlyChanged();
    }
    if (!userShortCommentsByPly_.empty()) {
        userShortCommentsByPly_.clear();
        emit userShortCommentsByPlyChanged();
    }
    clearDeletionHistory();
}

void GameViewModel::clearDeletionHistory() {
    // A snapshot of another game or position must never be restored into this one.
    deletionUndoStack_.clear();
    deletionRedoStack_.clear();
    assign(deletionUndoAvailable_, false, &GameViewModel::deletionUndoAvailableChanged);
    assign(deletionRedoAvailable_, false, &GameViewModel::deletionRedoAvailableChanged);
}

bool GameViewModel::isCurrentGame(const Uuid& id) const { return currentGame_ && currentGame_->id == id; }

int GameViewModel::rootMoveCount() const {
    return int(playbackMoves_.empty() ? mainlineMoves_.size() : playbackMoves_.size());
}

void GameViewModel::setBoardFromGameStart(const std::string& pgn) {
    initialFEN_ = PGNPlayback::initialFEN(pgn);
    ChessBoard board;
    if (initialFEN_) {
        try {
            board = ChessBoard(gamesupport::trimmedFEN(*initialFEN_));
        } catch (const ChessError&) {
            board = ChessBoard();
        }
    }
    setBoard(std::move(board));
}

ChessGame GameViewModel::beginLoad(const ChessGame& game) {
    ChessGame n = normalizeLegacyMoveScopedPreCommentsOnLoad(normalizeVerboseCaptureSANOnLoad(game));
    persistNormalizedLoadedGameIfNeeded(game, n);
    cancel(currentAnnotationTask_);
    currentAnnotationTask_.reset();
    currentGame_ = n;
    emit currentGameChanged();
    setActiveVariationId(std::nullopt);
    setMainlineMoves({});
    setBoardFromGameStart(n.pgn);
    setIsPlaying(false);
    setCurrentPly(0);
    resetUserTablesAndUndo();
    return n;
}

void GameViewModel::applyParsedMarks(const std::string& pgn) {
    PGNArrowParser::Result marks = PGNArrowParser::parseByPly(pgn);
    arrowsByPly_ = intKeyed(marks.arrows);
    squaresByPly_ = intKeyed(marks.squares);
    squareIconsByPly_ = intKeyed(marks.icons);
    correspondingSquaresByPly_ = intKeyed(marks.correspondingSquares);
}

void GameViewModel::applyVariationStage(std::vector<VariationLine> lines) {
    setVariations(std::move(lines));
    sanitizeVariationAnchors(int(playbackMoves_.size()));
    syncCommentedRootVariationsFromCurrentPGN();
    loadedVariationAnchors_.clear();
    for (const auto& line : variations_)
        if (!line.parentId) loadedVariationAnchors_.insert(line.startPly);
    updateCurrentAnnotations();
    updateGameStatus();
    if (openingBookPaneVisible()) updateOpeningBookPosition();
}

// ----- the loads -----

void GameViewModel::loadForPlayback(const ChessGame& game) {
    const ChessGame n = beginLoad(game);
    setIsPlaybackLoading(false);
    playbackMoves_ = PGNPlayback::moves(n.pgn);
    if (playbackMoves_.empty()) playbackMoves_ = n.moves;
    refreshTotalPly();
    applyParsedMarks(n.pgn);
    setVariations({});
    applyVariationStage(variations::parseVariations(n.pgn, &playbackMoves_));
    computeBestECOForGame();
}

void GameViewModel::loadForPlaybackAsync(const ChessGame& game) {
    const ChessGame n = beginLoad(game);
    cancel(loadTask_);
    setIsPlaybackLoading(true);
    playbackMoves_.clear();
    correspondingSquaresByPly_.clear();
    if (!correspondingSquareAnnotations_.empty()) {
        correspondingSquareAnnotations_.clear();
        emit correspondingSquareAnnotationsChanged();
    }
    refreshTotalPly();

    auto cancelled = std::make_shared<std::atomic_bool>(false);
    loadTask_ = cancelled;
    QPointer<GameViewModel> model(this);
    const Uuid id = n.id;
    auto pgn = std::make_shared<const std::string>(n.pgn);
    std::vector<ChessMove> fallback = n.moves;
    QThreadPool::globalInstance()->start([model, id, pgn, fallback = std::move(fallback), cancelled]() mutable {
        auto moves = std::make_shared<std::vector<ChessMove>>(PGNPlayback::moves(*pgn));
        if (moves->empty()) *moves = std::move(fallback);
        if (*cancelled) return;
        gamesupport::postToModelThread([model, id, moves] {
            if (!model || !model->isCurrentGame(id)) return;
            model->playbackMoves_ = *moves;
            model->setIsPlaybackLoading(false);
            model->refreshTotalPly();
        });
        auto marks = std::make_shared<PGNArrowParser::Result>(PGNArrowParser::parseByPly(*pgn));
        if (*cancelled) return;
        gamesupport::postToModelThread([model, id, marks] {
            if (!model || !model->isCurrentGame(id)) return;
            model->arrowsByPly_ = intKeyed(marks->arrows);
            model->squaresByPly_ = intKeyed(marks->squares);
            model->squareIconsByPly_ = intKeyed(marks->icons);
            model->correspondingSquaresByPly_ = intKeyed(marks->correspondingSquares);
            model->updateCurrentAnnotations();
        });
        // The lines are read here too (the text is the same); the model applies them in order.
        auto lines = std::make_shared<std::vector<VariationLine>>(variations::parseVariations(*pgn, moves.get()));
        if (*cancelled) return;
        gamesupport::postToModelThread([model, id, lines, cancelled] {
            if (!model || !model->isCurrentGame(id)) return;
            model->applyVariationStage(std::move(*lines));
            if (*cancelled) return;
            model->computeBestECOForGame();
        });
    });
}

// ----- lines from the text -----

std::string GameViewModel::fenBeforeRootAnchor(int anchorPly, const std::string& pgn,
                                               const std::vector<ChessMove>& mainline) const {
    const int i = anchorPly - (PGNPlayback::startsWithBlack(pgn) ? 3 : 2);
    if (i >= 0 && i < int(mainline.size())) return mainline[size_t(i)].fen;
    if (auto fen = PGNPlayback::initialFEN(pgn)) return *fen;
    return ChessBoard().toFEN();
}

void GameViewModel::syncCommentedRootVariationsFromCurrentPGN() {
    if (!currentGame_) return;
    const std::string text = currentGame_->pgn;
    std::set<int> anchors;
    for (const auto& [ply, bySAN] : variations::parseRootVariationPreCommentsByPlyAndSAN(text)) anchors.insert(ply);
    for (const auto& [ply, bySAN] : variations::parseRootVariationTrailingCommentsByPlyAndSAN(text)) anchors.insert(ply);
    if (anchors.empty()) return;
    const std::vector<ChessMove> replayed = playbackMoves_.empty() ? PGNPlayback::moves(text) : std::vector<ChessMove>{};
    const std::vector<ChessMove>& mainline = playbackMoves_.empty() ? replayed : playbackMoves_;
    std::set<std::string> keys;
    for (const auto& line : variations_) keys.insert(variations::stableVariationKey(line));
    const auto index = variations::RootVariationIndexCache::shared().indexFor(text);
    std::vector<VariationLine> added;
    for (int p : anchors) {
        if (std::any_of(variations_.begin(), variations_.end(),
                        [&](const VariationLine& l) { return !l.parentId && l.startPly == p; }))
            continue;
        for (auto& line : index->linesAt(p, 12, fenBeforeRootAnchor(p, text, mainline)))
            if (keys.insert(variations::stableVariationKey(line)).second) added.push_back(std::move(line));
    }
    if (added.empty()) return;
    std::vector<VariationLine> lines = variations_;
    for (auto& line : added) lines.push_back(std::move(line));
    setVariations(std::move(lines));
    setVariations(variations::collapseSiblingVariationsByFirstSAN(variations_));
    sanitizeVariationAnchors(playbackMoves_.empty() ? int(mainlineMoves_.size()) : int(playbackMoves_.size()));
    loadedVariationAnchors_.clear();
    for (const auto& line : variations_)
        if (!line.parentId) loadedVariationAnchors_.insert(line.startPly);
}

void GameViewModel::syncScratchVariationTreeFromCurrentPGN() {
    GameAppState* state = appState();
    if (!state || state->boardDisplayMode() != BoardDisplayMode::scratch) return;
    const ChessGame scratch = state->scratchGame();
    const std::vector<VariationLine> old = variations_;
    const std::optional<Uuid> activeId = activeVariationId_;
    const std::optional<std::string> signature = variations::variationPathSignature(activeId, old);
    std::vector<VariationLine> parsed = variations::parseVariations(scratch.pgn, nullptr);
    if (activeId && signature) {
        const bool found = std::any_of(parsed.begin(), parsed.end(), [&](const VariationLine& l) {
            return variations::variationPathSignature(l.id, parsed) == signature;
        });
        auto active = std::find_if(old.begin(), old.end(), [&](const VariationLine& l) { return l.id == *activeId; });
        if (!found && active != old.end()) {
            const std::string firstSAN = active->moves.empty() ? std::string() : active->moves.front().notation;
            if (variations::pgnContainsVariationFirstSAN(scratch.pgn, firstSAN)) {
                const std::set<Uuid> family = variations::variationFamilyIds(*activeId, old);
                std::set<std::string> parsedSignatures;
                for (const auto& l : parsed)
                    if (auto s = variations::variationPathSignature(l.id, parsed)) parsedSignatures.insert(*s);
                for (const auto& l : old) {
                    if (!family.count(l.id)) continue;
                    const auto s = variations::variationPathSignature(l.id, old);
                    if (s && !parsedSignatures.count(*s)) parsed.push_back(l);
                }
            }
        }
    }
    setVariations(std::move(parsed));
    syncCommentedRootVariationsFromCurrentPGN();
    loadedVariationAnchors_.clear();
    for (const auto& line : variations_)
        if (!line.parentId) loadedVariationAnchors_.insert(line.startPly);
    if (signature) {
        for (const auto& l : variations_)
            if (variations::variationPathSignature(l.id, variations_) == signature) {
                setActiveVariationId(l.id);
                return;
            }
    }
    if (activeId && !findLine(*activeId)) setActiveVariationId(std::nullopt);
}

// ----- opening classification -----

void GameViewModel::computeBestECOForGame() {
    if (!currentGame_) {
        VLOG_INFO(Log::Category::ViewModel, "[ECO] computeBestECOForGame: currentGame is nil");
        return;
    }
    const ChessGame& game = *currentGame_;
    VLOG_DEBUGF(Log::Category::ViewModel, "[ECO] computeBestECOForGame: gameId={}, white={}, black={}",
                game.id.uuidString().substr(0, 8), game.white, game.black);
    VLOG_DEBUGF(Log::Category::ViewModel, "[ECO] game.pgn first 200 chars: {}", firstCharacters(game.pgn, 200));
    std::vector<std::string> sans;
    if (!playbackMoves_.empty()) {
        for (const auto& m : playbackMoves_) sans.push_back(m.notation);
        VLOG_DEBUGF(Log::Category::ViewModel, "[ECO] Using {} moves from playbackMoves (PGN parsed)", sans.size());
    } else if (game.moves.empty()) {
        VLOG_INFO(Log::Category::ViewModel, "[ECO] No moves available");
        return;
    } else {
        for (const auto& m : game.moves) sans.push_back(m.notation);
        VLOG_DEBUGF(Log::Category::ViewModel, "[ECO] Using {} moves from game.moves", sans.size());
    }
    const std::string headerECO = game.eco.value_or("");
    const std::string headerOpening = game.opening.value_or("");
    cancel(ecoTask_);
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    ecoTask_ = cancelled;
    QPointer<GameViewModel> model(this);
    const Uuid id = game.id;
    OpeningLookup lookup = openingLookup_;
    QThreadPool::globalInstance()->start([=] {
        std::optional<std::pair<std::string, std::string>> match;
        if (lookup) {
            match = lookup(sans);
        } else if (auto opening = ECODatabase::shared().findBestMatchingOpening(sans)) {
            match = std::make_pair(opening->ecoCode, opening->name);
        }
        gamesupport::postToModelThread([=] {
            if (*cancelled || !model || !model->isCurrentGame(id)) return;
            if (!match) {
                VLOG_DEBUG(Log::Category::ViewModel, "[ECO] No match found in database");
                return;
            }
            const auto& [eco, opening] = *match;
            VLOG_DEBUGF(Log::Category::ViewModel, "[ECO] Match: {} - {}", eco, opening);
            auto lowerTrim = [](const std::string& s) { return text::toLower(text::trim(s)); };
            if (!headerECO.empty() && headerECO == eco && !text::trim(headerOpening).empty() &&
                lowerTrim(headerOpening) == lowerTrim(opening)) {
                VLOG_DEBUGF(Log::Category::ViewModel, "[ECO] Skipped - current header already has {}", headerECO);
                return;
            }
            ChessGame updated = *model->currentGame_;
            updated.eco = eco;
            updated.opening = opening;
            updated = PGNExporter::withSyncedCoreHeaders(updated);
            model->currentGame_ = updated;
            emit model->currentGameChanged();
            if (GameAppState* state = model->appState()) {
                state->updateCurrentGameSilently(updated);
                if (state->hasActiveDatabase()) state->markActiveDatabaseModified();
            }
            VLOG_DEBUGF(Log::Category::ViewModel, "[ECO] Updated to {} - {}", eco, opening);
        });
    });
}

}  // namespace velmora
