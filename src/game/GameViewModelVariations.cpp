// Variation lines kept in step with the mainline and the PGN text: anchors, paths, writing lines
// into the text, lazy loading of root lines, removal, truncation, promotion and imported lines.
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <unordered_map>

#include "annotations/PGNCommentEditor.h"
#include "chess/ChessPosition.h"
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "pgn/ChessNotation.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora {

namespace {

using Editor = PGNCommentEditor;

std::vector<std::string> sansOf(const std::vector<ChessMove>& moves) {
    std::vector<std::string> out;
    out.reserve(moves.size());
    for (const auto& m : moves) out.push_back(m.notation);
    return out;
}

// The ids of the set and of every line whose parent chain reaches it.
std::set<Uuid> withDescendants(std::set<Uuid> ids, const std::vector<GameVariationLine>& lines) {
    for (bool added = true; added;) {
        added = false;
        for (const auto& l : lines)
            if (l.parentId && ids.count(*l.parentId) && ids.insert(l.id).second) added = true;
    }
    return ids;
}

// Moves are the same for duplicate detection when squares, piece and special kind agree.
bool sameMoveIdentity(const ChessMove& a, const ChessMove& b) {
    return a.from == b.from && a.to == b.to && a.piece == b.piece && a.specialType == b.specialType;
}

// A legal move of the side to move from coordinate text ("e2e4", "e7e8q"); none otherwise.
std::optional<ChessMove> legalMoveFromUCI(std::string_view uci, const ChessBoard& board) {
    if (uci.size() < 4) return std::nullopt;
    const auto from = ChessSquare::fromNotation(uci.substr(0, 2));
    const auto to = ChessSquare::fromNotation(uci.substr(2, 2));
    if (!from || !to) return std::nullopt;
    const auto piece = board.piece(*from);
    if (!piece || piece->color != board.currentPlayer()) return std::nullopt;
    const std::optional<PieceType> promotion = uci.size() >= 5 ? parsePieceType(uci.substr(4, 1)) : std::nullopt;
    for (ChessMove& m : gamesupport::positionOf(board).generateLegalMoves(*from)) {
        if (m.to != *to) continue;
        const bool promotes = m.specialType && m.specialType->isPromotion();
        if (promotes && m.specialType->promotionPiece != promotion.value_or(PieceType::queen)) continue;
        return std::move(m);
    }
    return std::nullopt;
}

ChessMove enrichedMove(const ChessMove& move, const std::string& notation, const std::string& fen) {
    ChessMove out = move;
    out.fen = fen;
    out.notation = notation.empty() ? move.simpleNotation() : notation;
    return out;
}

}  // namespace

// ----- anchors -----

void GameViewModel::sanitizeVariationAnchors(int rootMainlineCount) {
    if (variations_.empty()) return;
    const int offset = blackStartOffset();
    // Nothing changed since the list was last found sound for this mainline length.
    if (sanitizedRevision_ == variationsRevision_ && sanitizedCount_ == rootMainlineCount && sanitizedOffset_ == offset)
        return;
    const PlyRange root = rootVariationAnchorBounds(rootMainlineCount);
    bool changed = false;
    std::unordered_map<Uuid, size_t> index;
    for (size_t i = 0; i < variations_.size(); ++i) index.emplace(variations_[i].id, i);
    for (auto& line : variations_) {
        if (line.parentId && !index.count(*line.parentId)) {
            line.parentId.reset();
            changed = true;
        }
        if (!line.parentId) {
            const int clamped = std::clamp(line.startPly, root.lower, root.upper);
            if (clamped != line.startPly) {
                line.startPly = clamped;
                changed = true;
            }
        }
    }
    for (int pass = 0; pass < 4; ++pass) {
        const std::vector<VariationLine> before = variations_;
        bool passChanged = false;
        for (auto& line : variations_) {
            if (!line.parentId) continue;
            const VariationLine& parent = before[index.at(*line.parentId)];
            const int clamped = std::clamp(line.startPly, parent.startPly, parent.startPly + int(parent.moves.size()));
            if (clamped != line.startPly) {
                line.startPly = clamped;
                passChanged = true;
            }
        }
        if (!passChanged) break;
        changed = true;
    }
    if (changed) emit variationsChanged();
    const int removed = pruneVariationsForTruncatedMainline(rootMainlineCount);
    if (removed > 0)
        VLOG_ERRORF(Log::Category::ViewModel, "[VAR] Pruned {} invalid variation(s) during anchor sanitization", removed);
    if (changed || removed > 0) {
        if (activeVariationId_ && !findLine(*activeVariationId_)) setActiveVariationId(std::nullopt);
        loadedVariationAnchors_.clear();
        for (const auto& line : variations_)
            if (!line.parentId) loadedVariationAnchors_.insert(line.startPly);
    }
    sanitizedRevision_ = variationsRevision_;
    sanitizedCount_ = rootMainlineCount;
    sanitizedOffset_ = offset;
}

// ----- paths and persistence -----

std::optional<std::vector<VariationPathElement>> GameViewModel::variationPathElements(const Uuid& lineId) const {
    std::vector<const VariationLine*> chain;
    const VariationLine* line = findLine(lineId);
    if (!line) return std::nullopt;
    for (size_t guard = 0; line; ++guard) {
        if (line->moves.empty() || guard > variations_.size()) return std::nullopt;
        chain.push_back(line);
        if (!line->parentId) break;
        line = findLine(*line->parentId);
        if (!line) return std::nullopt;
    }
    std::vector<VariationPathElement> path;
    const VariationLine* root = chain.back();
    path.push_back({root->moves.front().notation, int64_t(linePly(root->startPly)), std::nullopt});
    for (size_t i = chain.size() - 1; i-- > 0;)
        path.push_back({chain[i]->moves.front().notation, std::nullopt,
                        int64_t(std::max(0, chain[i]->startPly - chain[i + 1]->startPly))});
    return path;
}

std::optional<Uuid> GameViewModel::resolveVariationId(const std::string& navigationSignature) const {
    for (const auto& line : variations_)
        if (variations::variationPathSignature(line.id, variations_) == navigationSignature) return line.id;
    return std::nullopt;
}

void GameViewModel::persistVariationToPGN(const Uuid& lineId) {
    GameAppState* state = appState();
    if (!state) return;
    const std::optional<ChessGame> target = state->currentGame();
    if (!target) return;
    const VariationLine* line = findLine(lineId);
    if (!line || line->moves.empty()) return;
    const auto path = variationPathElements(lineId);
    if (!path) return;
    std::string pgn = Editor::upsertVariation(target->pgn, *path, sansOf(line->moves));
    if (pgn == target->pgn) return;
    storeEditedGame(gamesupport::rebuiltGame(*target, std::move(pgn)));
}

void GameViewModel::persistVariationRemovalToPGN(const Uuid& lineId) {
    GameAppState* state = appState();
    if (!state) return;
    const std::optional<ChessGame> target = state->currentGame();
    if (!target) return;
    const auto path = variationPathElements(lineId);
    if (!path) return;
    std::string pgn = Editor::removeVariation(target->pgn, *path);
    if (pgn == target->pgn) return;
    storeEditedGame(gamesupport::rebuiltGame(*target, std::move(pgn)));
}

// ----- lazy loading -----

void GameViewModel::triggerLazyVariationLoad(int aroundPly) {
    const PlyRange bounds = rootVariationAnchorBounds(rootMoveCount());
    const int anchor = std::clamp(gamePly(aroundPly), bounds.lower, bounds.upper);
    if (std::any_of(variations_.begin(), variations_.end(),
                    [&](const VariationLine& l) { return !l.parentId && l.startPly == anchor; })) {
        loadedVariationAnchors_.insert(anchor);
        return;
    }
    if (loadedVariationAnchors_.count(anchor) || !currentGame_) return;
    loadedVariationAnchors_.insert(anchor);

    auto pgn = std::make_shared<const std::string>(currentGame_->pgn);
    const Uuid id = currentGame_->id;
    const int i = anchor - 2 - (PGNPlayback::startsWithBlack(*pgn) ? 1 : 0);
    std::optional<std::string> fen;
    if (i >= 0 && i < int(playbackMoves_.size())) fen = playbackMoves_[size_t(i)].fen;
    QPointer<GameViewModel> model(this);
    QThreadPool::globalInstance()->start([model, pgn, id, anchor, i, fen] {
        std::string start = fen.value_or(std::string());
        if (!fen) {
            const std::vector<ChessMove> moves = i >= 0 ? PGNPlayback::moves(*pgn) : std::vector<ChessMove>{};
            if (i >= 0 && i < int(moves.size()))
                start = moves[size_t(i)].fen;
            else
                start = PGNPlayback::initialFEN(*pgn).value_or(std::string(ChessBoard::kStartFEN));
        }
        auto lines = std::make_shared<std::vector<VariationLine>>(
            variations::RootVariationIndexCache::shared().indexFor(*pgn)->linesAt(anchor, kLazyVarSiblingCap, start));
        gamesupport::postToModelThread([model, pgn, id, anchor, lines] {
            if (!model) return;
            GameViewModel& vm = *model;
            if (!vm.currentGame_ || vm.currentGame_->id != id || vm.currentGame_->pgn != *pgn) {
                vm.loadedVariationAnchors_.erase(anchor);
                return;
            }
            std::set<std::string> keys;
            for (const auto& l : vm.variations_) keys.insert(variations::stableVariationKey(l));
            std::vector<VariationLine> merged = vm.variations_;
            bool taken = false;
            for (auto& l : *lines)
                if (keys.insert(variations::stableVariationKey(l)).second) {
                    merged.push_back(std::move(l));
                    taken = true;
                }
            if (!taken) return;
            vm.setVariations(variations::collapseSiblingVariationsByFirstSAN(std::move(merged)));
            vm.sanitizeVariationAnchors(vm.rootMoveCount());
        });
    });
}

// ----- removing and truncating -----

void GameViewModel::removeVariation(const Uuid& lineId) {
    if (!findLine(lineId)) return;
    persistVariationRemovalToPGN(lineId);
    const std::set<Uuid> doomed = withDescendants({lineId}, variations_);
    std::vector<VariationLine> kept;
    for (auto& l : variations_)
        if (!doomed.count(l.id)) kept.push_back(std::move(l));
    variations_ = std::move(kept);
    emit variationsChanged();
    if (activeVariationId_ && doomed.count(*activeVariationId_)) setActiveVariationId(std::nullopt);
}

void GameViewModel::truncateVariationAfter(const Uuid& lineId, int atPly) {
    VariationLine* line = findLine(lineId);
    if (!line) return;
    const int k = std::max(0, atPly - linePly(line->startPly));
    if (k >= int(line->moves.size())) return;
    line->moves.resize(size_t(k) + 1);
    const int newEnd = line->startPly + k + 1;
    std::set<Uuid> children;
    for (const auto& l : variations_)
        if (l.parentId == lineId && l.startPly > newEnd) children.insert(l.id);
    const std::set<Uuid> doomed = withDescendants(children, variations_);
    if (!doomed.empty()) {
        std::vector<VariationLine> kept;
        for (auto& l : variations_)
            if (!doomed.count(l.id)) kept.push_back(std::move(l));
        variations_ = std::move(kept);
    }
    emit variationsChanged();
    if (activeVariationId_ && doomed.count(*activeVariationId_)) setActiveVariationId(lineId);
    persistVariationToPGN(lineId);
    if (currentPly_ > linePly(newEnd)) jumpTo(linePly(newEnd));
}

void GameViewModel::reloadEditedGame(const ChessGame& game, int ply, bool clearActiveLine) {
    if (GameAppState* state = appState()) state->updateCurrentGame(game);
    loadForPlayback(game);
    if (clearActiveLine) setActiveVariationId(std::nullopt);
    jumpTo(std::min(int(playbackMoves_.size()), ply));
}

void GameViewModel::truncateMainlineAfter(int ply) {
    GameAppState* state = appState();
    if (!state) return;
    if (state->boardDisplayMode() == BoardDisplayMode::scratch) {
        truncateEditableMainline(ply);
        return;
    }
    std::optional<ChessGame> game = state->activeGame();
    if (!game) game = state->currentGame();
    if (!game) return;
    ChessGame edited = gamesupport::rebuiltGame(*game, Editor::truncateMainlineAfter(game->pgn, ply));
    // The record's moves follow the text, so the cut moves never come back from them.
    if (ply >= 0 && size_t(ply) < edited.moves.size()) edited.moves.resize(size_t(ply));
    reloadEditedGame(edited, ply, false);
}

void GameViewModel::removeAllVariationsFromPGN() {
    GameAppState* state = appState();
    if (!state) return;
    const std::optional<ChessGame> game = state->currentGame();
    if (!game) return;
    std::string pgn = Editor::removeAllVariations(game->pgn);
    if (pgn == game->pgn) return;
    reloadEditedGame(gamesupport::rebuiltGame(*game, std::move(pgn)), currentPly_, true);
    VLOG_DEBUGF(Log::Category::ViewModel, "[VAR] Removed all variations from PGN; mainline plies={}", playbackMoves_.size());
}

int GameViewModel::removeDuplicateVariationsFromPGN() {
    GameAppState* state = appState();
    if (!state) return 0;
    const std::optional<ChessGame> game = state->currentGame();
    if (!game) return 0;
    std::vector<ChessMove> reference = !playbackMoves_.empty()   ? playbackMoves_
                                       : !mainlineMoves_.empty() ? mainlineMoves_
                                                                 : PGNPlayback::moves(game->pgn);
    if (reference.empty()) return 0;
    std::vector<std::pair<int, std::string>> pairs;
    for (const auto& line : variations_) {
        if (line.parentId || line.moves.empty()) continue;
        const int index = linePly(line.startPly) - 1;
        if (line.startPly < 1 || index < 0 || index >= int(reference.size())) continue;
        if (sameMoveIdentity(line.moves.front(), reference[size_t(index)]))
            pairs.emplace_back(index + 1, line.moves.front().notation);
    }
    if (pairs.empty()) return 0;
    std::string pgn = game->pgn;
    int count = 0;
    for (const auto& [anchor, san] : pairs) {
        std::string next = Editor::removeRootVariation(pgn, anchor, san);
        if (next != pgn) ++count;
        pgn = std::move(next);
    }
    if (count == 0 || pgn == game->pgn) return 0;
    ChessGame edited = gamesupport::rebuiltGame(*game, std::move(pgn));
    edited.moves = reference;
    reloadEditedGame(edited, currentPly_, true);
    VLOG_DEBUGF(Log::Category::ViewModel, "[VAR] Removed {} duplicate root variations from PGN; mainline plies={}", count,
                playbackMoves_.size());
    return count;
}

// ----- promotion -----

bool GameViewModel::promoteVariation(const Uuid& lineId) {
    if (isTrainingSessionActive()) {
        VLOG_DEBUG(Log::Category::ViewModel, "[PROMOTE] Disabled in training mode");
        return false;
    }
    auto it = std::find_if(variations_.begin(), variations_.end(), [&](const VariationLine& l) { return l.id == lineId; });
    if (it == variations_.end()) return false;
    const size_t i = size_t(it - variations_.begin());
    const int savedPly = currentPly_;
    if (it->parentId) {
        performNestedPromotionSwap(i, savedPly);
        return true;
    }
    GameAppState* state = appState();
    std::optional<ChessGame> record = state ? state->currentGame() : std::nullopt;
    if (state && !record) record = currentGame_;
    // Without a text holding moves there is nothing the in-memory swap could lose.
    if (!state || !record || PGNPlayback::mainlineSAN(record->pgn).empty()) {
        performInMemoryRootPromotion(i, savedPly);
        return true;
    }
    const VariationLine line = *it;
    const std::string firstSAN = line.moves.empty() ? std::string() : line.moves.front().notation;
    const int anchor = linePly(line.startPly);
    std::string pgn = Editor::promoteRootVariationToMainline(record->pgn, anchor, firstSAN);
    if (pgn == record->pgn && anchor > 1) pgn = Editor::promoteRootVariationToMainline(record->pgn, anchor - 1, firstSAN);
    const std::vector<VariationPathElement> path{{firstSAN, int64_t(anchor), std::nullopt}};
    const bool inText = Editor::readVariationContent(record->pgn, path).has_value();
    if (pgn == record->pgn && inText) {
        // The rewrite takes no line that opens with a comment: the comment is set aside and put
        // back before the promoted move.
        std::string pre;
        const std::string without = Editor::rewriteVariationContent(record->pgn, path, [&](const std::string& content) {
            const size_t open = content.find_first_not_of(" \t\r\n");
            if (open == std::string::npos || content[open] != '{') return content;
            const size_t close = content.find('}', open);
            if (close == std::string::npos) return content;
            pre = content.substr(open + 1, close - open - 1);
            return content.substr(close + 1);
        });
        if (!pre.empty() && without != record->pgn) {
            const std::string promoted = Editor::promoteRootVariationToMainline(without, anchor, firstSAN);
            if (promoted != without) pgn = Editor::insertPrecedingComment(promoted, anchor, pre, false);
        }
    }
    if (pgn == record->pgn && !line.moves.empty() && !inText) {
        // The line is not in the text (a book suggestion, an unsaved line): write it there first,
        // so that the rewrite keeps every comment, symbol and line of the game.
        VLOG_DEBUG(Log::Category::ViewModel,
                   "[PROMOTE] Root PGN rewrite not applied (no matching group) — writing the line into the text first");
        const std::string withLine = Editor::upsertVariation(record->pgn, path, sansOf(line.moves));
        pgn = Editor::promoteRootVariationToMainline(withLine, anchor, firstSAN);
        if (pgn == withLine) pgn = record->pgn;
    }
    if (pgn == record->pgn) {
        VLOG_ERRORF(Log::Category::ViewModel,
                    "[PROMOTE] Promotion refused: the line at ply {} could not be placed in the game's text", line.startPly);
        return false;
    }
    ChessGame edited = gamesupport::rebuiltGame(*record, pgn);
    if (std::vector<ChessMove> moves = PGNPlayback::moves(pgn); !moves.empty()) edited.moves = std::move(moves);
    state->updateCurrentGame(edited);
    loadForPlayback(edited);
    if (state->boardDisplayMode() == BoardDisplayMode::scratch) setMainlineMoves(playbackMoves_);
    setActiveVariationId(std::nullopt);
    jumpTo(std::min(int(playbackMoves_.size()), savedPly));
    VLOG_DEBUGF(Log::Category::ViewModel, "[PROMOTE] Root-level promotion (PGN) complete at ply {}", line.startPly);
    return true;
}

std::vector<ChessMove> GameViewModel::rootPromotionSourceMainline() const {
    if (!mainlineMoves_.empty()) return mainlineMoves_;
    if (!playbackMoves_.empty()) return playbackMoves_;
    const GameAppState* state = appState();
    std::optional<ChessGame> record = state ? state->currentGame() : std::nullopt;
    if (!record) record = currentGame_;
    return record ? PGNPlayback::moves(record->pgn) : std::vector<ChessMove>{};
}

void GameViewModel::performInMemoryRootPromotion(size_t rootIndex, int savedPly) {
    const VariationLine line = variations_[rootIndex];
    const std::vector<ChessMove> source = rootPromotionSourceMainline();
    const size_t k = size_t(std::clamp(linePly(line.startPly) - 1, 0, int(source.size())));
    std::vector<ChessMove> promoted(source.begin(), source.begin() + long(k));
    promoted.insert(promoted.end(), line.moves.begin(), line.moves.end());
    const std::vector<ChessMove> tail(source.begin() + long(k), source.end());
    setMainlineMoves(promoted);
    playbackMoves_ = promoted;
    refreshTotalPly();
    variations_[rootIndex].moves = tail;
    for (auto& l : variations_)
        if (l.parentId == line.id) l.parentId.reset();
    emit variationsChanged();
    sanitizeVariationAnchors(int(mainlineMoves_.size()));
    if (activeVariationId_ == line.id) setActiveVariationId(std::nullopt);
    jumpTo(std::min(totalPly_, savedPly));
    persistFallbackRootPromotionToPGN(linePly(line.startPly), mainlineMoves_, tail);
    if (GameAppState* state = appState()) state->saveCurrentPosition(currentPly_, {});
    VLOG_DEBUGF(Log::Category::ViewModel, "[PROMOTE] Root in-memory promotion complete at ply {} tail={}", line.startPly,
                tail.size());
}

void GameViewModel::persistFallbackRootPromotionToPGN(int anchor, const std::vector<ChessMove>& promotedMainline,
                                                      const std::vector<ChessMove>& demotedTail) {
    GameAppState* state = appState();
    if (!state) return;
    std::optional<ChessGame> record = state->currentGame();
    if (!record && state->boardDisplayMode() == BoardDisplayMode::scratch) record = state->scratchGame();
    if (!record || promotedMainline.empty()) return;
    std::string pgn = gamesupport::textWithMainline(*record, sansOf(promotedMainline));
    if (!demotedTail.empty()) pgn = Editor::insertManualVariationAtPly(pgn, anchor, sansOf(demotedTail));
    ChessGame edited = *record;
    edited.pgn = std::move(pgn);
    edited.moves = promotedMainline;
    edited.cachedPlyCount = int64_t(promotedMainline.size());
    storeEditedGame(edited);
}

void GameViewModel::performNestedPromotionSwap(size_t childIndex, int savedPly) {
    VariationLine child = variations_[childIndex];
    if (!child.parentId) return;
    auto parentIt = std::find_if(variations_.begin(), variations_.end(),
                                 [&](const VariationLine& l) { return l.id == *child.parentId; });
    if (parentIt == variations_.end()) {
        VLOG_ERRORF(Log::Category::ViewModel, "[PROMOTE] Parent variation not found for child {}", child.id.uuidString());
        return;
    }
    const int cut = child.startPly - parentIt->startPly;
    if (int(parentIt->moves.size()) < cut) {
        VLOG_ERRORF(Log::Category::ViewModel, "[PROMOTE] Invalid anchor (cut={}) for parent length={}", std::max(0, cut),
                    parentIt->moves.size());
        return;
    }
    const size_t k = size_t(std::max(0, cut));
    std::vector<ChessMove> parentMoves(parentIt->moves.begin(), parentIt->moves.begin() + long(k));
    parentMoves.insert(parentMoves.end(), child.moves.begin(), child.moves.end());
    std::vector<ChessMove> tail(parentIt->moves.begin() + long(k), parentIt->moves.end());
    const Uuid parentId = parentIt->id;
    parentIt->moves = std::move(parentMoves);
    variations_[childIndex].moves = tail;
    for (auto& l : variations_)
        if (l.parentId == child.id) l.parentId = parentId;
    emit variationsChanged();
    sanitizeVariationAnchors(rootMoveCount());
    if (activeVariationId_ == child.id) setActiveVariationId(std::nullopt);
    jumpTo(std::min(totalPly_, savedPly));
    VLOG_DEBUGF(Log::Category::ViewModel, "[PROMOTE] Nested swap complete at ply {} parent={} child={} tail={}",
                child.startPly, parentId.uuidString(), child.id.uuidString(), tail.size());
}

// ----- imported lines -----

std::vector<ChessMove> GameViewModel::validatedMoves(const std::optional<std::vector<std::string>>& uci,
                                                     const std::vector<std::string>& pv) const {
    ChessBoard b = board_.copy();
    b.setMoveHistory({});
    std::vector<ChessMove> out;
    if (uci && !uci->empty()) {
        for (const std::string& text : *uci) {
            // Engine output is checked: the line stops at its first move that is not legal.
            std::optional<ChessMove> m = legalMoveFromUCI(text, b);
            if (!m) break;
            const std::string san = ChessNotation::moveToAlgebraicNotation(*m, gamesupport::positionOf(b));
            ChessBoard next = b.makeMove(*m);
            out.push_back(enrichedMove(*m, san, next.toFEN()));
            b = std::move(next);
        }
        return out;
    }
    for (const std::string& text : pv) {
        std::optional<ChessMove> m;
        try {
            m = ChessNotation::algebraicNotationToMove(text, gamesupport::positionOf(b));
        } catch (const std::exception&) {
            break;
        }
        const std::string san = ChessNotation::moveToAlgebraicNotation(*m, gamesupport::positionOf(b));
        ChessBoard next = b.makeMove(*m);
        out.push_back(enrichedMove(*m, san, next.toFEN()));
        b = std::move(next);
    }
    return out;
}

bool GameViewModel::currentLineHasForwardMove() const {
    const VariationLine* active = activeVariationId_ ? findLine(*activeVariationId_) : nullptr;
    if (!active) return currentPly_ < int(mainlineMoves_.size());
    return currentPly_ < linePly(active->startPly) + int(active->moves.size()) - 1;
}

std::optional<GameViewModel::EngineLineInsertionResult> GameViewModel::insertValidatedLineIntoCurrentGame(
    const std::vector<ChessMove>& moves) {
    if (moves.empty()) return std::nullopt;
    beginEditingFromPlaybackIfNeeded();
    const int count = int(moves.size());
    if (currentLineHasForwardMove()) {
        const int anchor = activeVariationId_ ? gamePly(currentPly_ + 1) : rootVariationAnchorPlyForCurrentPosition();
        const std::optional<Uuid> id = importValidatedLineAsVariation(moves, anchor, activeVariationId_);
        if (!id) return std::nullopt;
        return EngineLineInsertionResult{EngineLineInsertionResult::Kind::variation, id, count};
    }
    const std::optional<Uuid> remembered = activeVariationId_;
    for (const ChessMove& m : moves) {
        const std::optional<PieceType> promotion =
            m.specialType && m.specialType->isPromotion() ? std::optional<PieceType>(m.specialType->promotionPiece)
                                                          : std::nullopt;
        try {
            applyMoveProgrammatically(m.from, m.to, promotion);
        } catch (const GameModelError& e) {
            VLOG_ERRORF(Log::Category::ViewModel, "[ENGINE LINE] Failed to append engine line move {}: {}", m.notation,
                        e.message());
            return std::nullopt;
        }
    }
    const std::optional<Uuid> id = activeVariationId_ ? activeVariationId_ : remembered;
    if (!id) return EngineLineInsertionResult{EngineLineInsertionResult::Kind::mainline, std::nullopt, count};
    return EngineLineInsertionResult{EngineLineInsertionResult::Kind::variation, id, count};
}

std::optional<Uuid> GameViewModel::importValidatedLineAsVariation(const std::vector<ChessMove>& moves, int anchorPly,
                                                                  const std::optional<Uuid>& parentId) {
    if (moves.empty()) return std::nullopt;
    std::optional<Uuid> id;
    for (auto& line : variations_)
        if (line.parentId == parentId && line.startPly == anchorPly && !line.moves.empty() &&
            line.moves.front().notation == moves.front().notation) {
            line.moves = moves;
            id = line.id;
            break;
        }
    if (!id) {
        variations_.push_back(VariationLine{moves.front().id, anchorPly, moves, parentId});
        id = moves.front().id;
    }
    emit variationsChanged();
    sanitizeVariationAnchors(rootMoveCount());
    persistVariationToPGN(*id);
    setActiveVariationId(id);
    refreshTotalPly();
    jumpTo(std::min(totalPly_, linePly(anchorPly) + int(moves.size()) - 1));
    return id;
}

bool GameViewModel::importValidatedLineAsMainline(const std::vector<ChessMove>& moves, const std::string& startFEN,
                                                  const std::string& finalFEN) {
    if (moves.empty()) return false;
    const std::optional<ChessGame> game = editableGameForCurrentMode();
    if (!game) return false;
    const bool hadMainline = !PGNPlayback::mainlineSAN(game->pgn).empty();
    std::string text = gamesupport::textWithMainline(*game, sansOf(moves));
    if (!hadMainline) {
        // A comment followed by a move number ends its line.
        static const QRegularExpression commentBeforeNumber(QStringLiteral("\\}\\s+(\\d+\\.(?:\\.{2})?\\s+)"));
        text = QString::fromStdString(text).replace(commentBeforeNumber, QStringLiteral("}\n\\1")).toStdString();
    }
    ChessGame record = *game;
    record.pgn = std::move(text);
    record.moves = moves;
    record.cachedPlyCount = int64_t(moves.size());
    record = PGNExporter::withSyncedCoreHeaders(record);
    GameAppState* state = appState();
    if (!state) return false;
    if (state->boardDisplayMode() == BoardDisplayMode::scratch) {
        state->updateCurrentGameSilently(record);  // the scratch game
        loadScratchLine(startFEN, moves, finalFEN);
    } else {
        currentGame_ = record;
        emit currentGameChanged();
        state->updateCurrentGameSilently(record);
        loadForPlayback(record);
        jumpTo(int(moves.size()));
    }
    state->saveCurrentPosition(int(moves.size()), {});
    return true;
}

}  // namespace velmora
