// The user's board marks, NAGs and short comments per ply, and writing them, merged with the
// marks read from the PGN, into the game's PGN text.
#include <algorithm>

#include "annotations/GText.h"
#include "annotations/PGNCommentEditor.h"
#include "annotations/PGNCommentExtractor.h"
#include "chess/ChessError.h"
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora {

namespace {

bool sameArrow(const ArrowAnnotation& a, const ArrowAnnotation& b) {
    return a.from == b.from && a.to == b.to && a.color == b.color && a.thin == b.thin;
}

template <class T, class Pred>
void eraseAt(std::map<int, std::vector<T>>& byPly, int ply, Pred pred) {
    auto it = byPly.find(ply);
    if (it == byPly.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
    if (list.empty()) byPly.erase(it);
}

template <class T, class Pred>
bool holdsAt(const std::map<int, std::vector<T>>& byPly, int ply, Pred pred) {
    auto it = byPly.find(ply);
    return it != byPly.end() && std::any_of(it->second.begin(), it->second.end(), pred);
}

// Which ply an edit of a shown mark applies to: where the mark is stored, the current ply first.
template <class T, class Pred>
int editablePly(int current, const std::map<int, std::vector<T>>& user, const std::map<int, std::vector<T>>& fromPGN,
                Pred matches) {
    if (holdsAt(user, current, matches) || holdsAt(fromPGN, current, matches)) return current;
    if (current != 0 && (holdsAt(user, 0, matches) || holdsAt(fromPGN, 0, matches))) return 0;
    return current;
}

std::string pawnPlacement(const ChessBoard& board) {
    std::string s(64, '.');
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (auto p = board.piece(ChessSquare(file, rank)); p && p->type == PieceType::pawn)
                s[size_t(rank * 8 + file)] = p->color == ChessColor::white ? 'P' : 'p';
    return s;
}

std::string firstFourFields(std::string_view fen) {
    fen = gamesupport::trimmedFEN(fen);
    std::string out;
    int fields = 0;
    bool inBlank = false;
    for (char c : fen) {
        if (c == ' ') {
            if (!inBlank && ++fields == 4) break;
            inBlank = true;
            continue;
        }
        if (inBlank && !out.empty()) out.push_back(' ');
        inBlank = false;
        out.push_back(c);
    }
    return out;
}

}  // namespace

// ----- refusals inside lines -----

bool GameViewModel::canEditMarksAtPly(int ply) const {
    if (!activeVariationId_) return true;
    const VariationLine* line = findLine(*activeVariationId_);
    for (size_t guard = 0; line && line->parentId && guard < variations_.size(); ++guard) {
        const VariationLine* parent = findLine(*line->parentId);
        if (!parent) break;
        line = parent;
    }
    // Positions before the topmost line's first move are the mainline's.
    return !line || ply < linePly(line->startPly);
}

bool GameViewModel::refuseMarkEditInVariation(int ply, const char* what) const {
    if (canEditMarksAtPly(ply)) return false;
    VLOG_INFOF(Log::Category::ViewModel, "[MARKS] {} at ply {} refused: a variation is shown", what, ply);
    return true;
}

// ----- arrows, squares, icons -----

int GameViewModel::editableArrowPly(const ArrowAnnotation& arrow) const {
    return editablePly(currentPly_, userArrowsByPly_, arrowsByPly_, [&](const ArrowAnnotation& a) { return sameArrow(a, arrow); });
}

int GameViewModel::editableSquarePly(ChessSquare square) const {
    return editablePly(currentPly_, userSquaresByPly_, squaresByPly_, [&](const SquareHighlight& s) { return s.square == square; });
}

int GameViewModel::editableSquareIconPly(ChessSquare square) const {
    return editablePly(currentPly_, userSquareIconsByPly_, squareIconsByPly_,
                       [&](const SquareIconAnnotation& i) { return i.square == square; });
}

void GameViewModel::addUserArrow(ChessSquare from, ChessSquare to, const Color& color, int thin) {
    if (from == to || refuseMarkEditInVariation(currentPly_, "Arrow")) return;
    const ArrowAnnotation arrow(from, to, color, thin);
    const int ply = editableArrowPly(arrow);
    auto same = [&](const ArrowAnnotation& a) { return sameArrow(a, arrow); };
    if (holdsAt(userArrowsByPly_, ply, same) || holdsAt(arrowsByPly_, ply, same))
        removeArrow(arrow, ply);  // drawing an arrow again takes it away
    else
        userArrowsByPly_[ply].push_back(arrow);
    updateCurrentAnnotations();
}

void GameViewModel::removeArrow(const ArrowAnnotation& arrow, int ply) {
    if (refuseMarkEditInVariation(ply, "Arrow removal")) return;
    auto same = [&](const ArrowAnnotation& a) { return sameArrow(a, arrow); };
    eraseAt(arrowsByPly_, ply, same);
    eraseAt(userArrowsByPly_, ply, same);
}

void GameViewModel::removeVisibleArrows(ChessSquare touching) {
    std::vector<ArrowAnnotation> selected;
    for (const auto& a : arrows_)
        if (a.from == touching || a.to == touching) selected.push_back(a);
    if (selected.empty() || refuseMarkEditInVariation(currentPly_, "Arrow removal")) return;
    for (const auto& a : selected) removeArrow(a, editableArrowPly(a));
    updateCurrentAnnotations();
}

void GameViewModel::addUserSquare(ChessSquare square, const Color& color) {
    if (refuseMarkEditInVariation(currentPly_, "Square mark")) return;
    userSquaresByPly_[currentPly_].emplace_back(square, color);
    updateCurrentAnnotations();
}

void GameViewModel::toggleUserSquare(ChessSquare square, const Color& color) {
    if (refuseMarkEditInVariation(currentPly_, "Square mark")) return;
    auto shown = std::find_if(squareHighlights_.begin(), squareHighlights_.end(),
                              [&](const SquareHighlight& s) { return s.square == square; });
    const int ply = editableSquarePly(square);
    if (shown != squareHighlights_.end() && shown->color == color)
        removeSquareHighlight(square, ply);
    else
        upsertSquareHighlight(square, color, ply);
    updateCurrentAnnotations();
}

void GameViewModel::removeSquareHighlight(ChessSquare square, int ply) {
    if (refuseMarkEditInVariation(ply, "Square mark removal")) return;
    auto on = [&](const SquareHighlight& s) { return s.square == square; };
    eraseAt(squaresByPly_, ply, on);
    eraseAt(userSquaresByPly_, ply, on);
}

void GameViewModel::removeSquareIcon(ChessSquare square, std::optional<SquareIconAnnotation::Kind> kind, int ply) {
    if (refuseMarkEditInVariation(ply, "Square icon removal")) return;
    auto on = [&](const SquareIconAnnotation& i) { return i.square == square && (!kind || i.kind == *kind); };
    eraseAt(squareIconsByPly_, ply, on);
    eraseAt(userSquareIconsByPly_, ply, on);
}

void GameViewModel::upsertSquareHighlight(ChessSquare square, const Color& color, int ply) {
    if (refuseMarkEditInVariation(ply, "Square mark")) return;
    const bool fromPGN = holdsAt(squaresByPly_, ply, [&](const SquareHighlight& s) { return s.square == square; });
    removeSquareHighlight(square, ply);
    (fromPGN ? squaresByPly_ : userSquaresByPly_)[ply].emplace_back(square, color);
}

void GameViewModel::upsertSquareIcon(const SquareIconAnnotation& icon, int ply) {
    if (refuseMarkEditInVariation(ply, "Square icon")) return;
    const bool fromPGN = holdsAt(squareIconsByPly_, ply, [&](const SquareIconAnnotation& i) {
        return i.square == icon.square && i.kind == icon.kind;
    });
    removeSquareIcon(icon.square, icon.kind, ply);
    (fromPGN ? squareIconsByPly_ : userSquareIconsByPly_)[ply].push_back(icon);
}

void GameViewModel::clearUserArrows() {
    if (refuseMarkEditInVariation(currentPly_, "Clearing arrows")) return;
    userArrowsByPly_[currentPly_] = {};
    updateCurrentAnnotations();
}

void GameViewModel::clearUserSquares() {
    if (refuseMarkEditInVariation(currentPly_, "Clearing square marks")) return;
    std::set<std::string> shown;
    for (const auto& s : squareHighlights_) shown.insert(s.square.notation());
    std::vector<int> plies{0};
    if (currentPly_ != 0) plies.insert(plies.begin(), currentPly_);
    for (int ply : plies) eraseAt(userSquaresByPly_, ply, [&](const SquareHighlight& s) { return shown.count(s.square.notation()) > 0; });
    updateCurrentAnnotations();
}

// ----- NAGs and short comments -----

bool GameViewModel::isNAGSet(int nag, int ply) const {
    auto it = userNAGsByPly_.find(ply);
    return it != userNAGsByPly_.end() && it->second.count(nag) > 0;
}

bool GameViewModel::hasShortComment(const std::string& textIn, int ply) const {
    auto it = userShortCommentsByPly_.find(ply);
    return it != userShortCommentsByPly_.end() && std::find(it->second.begin(), it->second.end(), textIn) != it->second.end();
}

void GameViewModel::toggleNAG(int nag, int ply) {
    if (refuseMarkEditInVariation(ply, "NAG")) return;
    std::set<int>& set = userNAGsByPly_[ply];
    if (!set.erase(nag)) set.insert(nag);
    if (set.empty()) userNAGsByPly_.erase(ply);
    emit userNAGsByPlyChanged();
}

void GameViewModel::removeNAGsBefore(int ply) {
    const auto end = userNAGsByPly_.lower_bound(ply);
    if (end == userNAGsByPly_.begin()) return;
    userNAGsByPly_.erase(userNAGsByPly_.begin(), end);
    emit userNAGsByPlyChanged();
}

void GameViewModel::removeNAGsAfter(int ply) {
    const auto begin = userNAGsByPly_.upper_bound(ply);
    if (begin == userNAGsByPly_.end()) return;
    userNAGsByPly_.erase(begin, userNAGsByPly_.end());
    emit userNAGsByPlyChanged();
}

void GameViewModel::addShortComment(const std::string& textIn, int ply) {
    if (refuseMarkEditInVariation(ply, "Short comment")) return;
    std::vector<std::string>& list = userShortCommentsByPly_[ply];
    if (auto it = std::find(list.begin(), list.end(), textIn); it != list.end())
        list.erase(it);
    else
        list.push_back(textIn);
    if (list.empty()) userShortCommentsByPly_.erase(ply);
    emit userShortCommentsByPlyChanged();
}

void GameViewModel::removeSymbolsFromPGN(int ply) {
    GameAppState* state = appState();
    if (!state || refuseMarkEditInVariation(ply, "Symbol removal")) return;
    const bool scratch = state->boardDisplayMode() == BoardDisplayMode::scratch;
    const std::optional<ChessGame> game = scratch ? std::optional<ChessGame>(state->scratchGame()) : state->activeGame();
    if (!game) return;
    ChessGame edited = *game;
    edited.pgn = PGNCommentEditor::removeSymbolsAtPly(game->pgn, ply);
    edited.cachedPlyCount.reset();
    state->updateCurrentGameSilently(edited);
    if (!scratch) loadForPlayback(edited);
}

bool GameViewModel::hasBaselineSymbol(int ply) const {
    const GameAppState* state = appState();
    if (!state) return false;
    const std::optional<ChessGame> game = state->currentGame();
    return game && PGNCommentEditor::hasSymbolsAtPly(game->pgn, ply);
}

// ----- writing into the PGN -----

std::map<int, std::vector<ArrowAnnotation>> GameViewModel::persistedArrowsForPGN() const {
    std::set<int> plies;
    for (const auto& e : arrowsByPly_) plies.insert(e.first);
    for (const auto& e : userArrowsByPly_) plies.insert(e.first);
    std::map<int, std::vector<ArrowAnnotation>> out;
    for (int ply : plies) {
        std::vector<ArrowAnnotation> list;
        for (const auto* table : {&arrowsByPly_, &userArrowsByPly_})
            if (auto it = table->find(ply); it != table->end())
                for (const auto& a : it->second)
                    if (std::none_of(list.begin(), list.end(), [&](const ArrowAnnotation& b) { return sameArrow(a, b); }))
                        list.push_back(a);
        if (!list.empty()) out[ply] = std::move(list);
    }
    return out;
}

std::map<int, std::vector<SquareHighlight>> GameViewModel::persistedSquaresForPGN() const {
    std::set<int> plies;
    for (const auto& e : squaresByPly_) plies.insert(e.first);
    for (const auto& e : userSquaresByPly_) plies.insert(e.first);
    std::map<int, std::vector<SquareHighlight>> out;
    for (int ply : plies) {
        std::map<std::string, std::pair<ChessSquare, Color>> bySquare;  // the user's colour wins
        for (const auto* table : {&squaresByPly_, &userSquaresByPly_})
            if (auto it = table->find(ply); it != table->end())
                for (const auto& s : it->second) bySquare[s.square.notation()] = {s.square, s.color};
        std::vector<SquareHighlight> list;
        for (const auto& [name, entry] : bySquare) list.emplace_back(entry.first, entry.second);
        if (!list.empty()) out[ply] = std::move(list);
    }
    return out;
}

std::map<int, std::vector<SquareIconAnnotation>> GameViewModel::persistedSquareIconsForPGN() const {
    std::set<int> plies;
    for (const auto& e : squareIconsByPly_) plies.insert(e.first);
    for (const auto& e : userSquareIconsByPly_) plies.insert(e.first);
    std::map<int, std::vector<SquareIconAnnotation>> out;
    for (int ply : plies) {
        std::map<std::pair<std::string, int>, SquareIconAnnotation> byKey;
        for (const auto* table : {&squareIconsByPly_, &userSquareIconsByPly_})
            if (auto it = table->find(ply); it != table->end())
                for (const auto& i : it->second) byKey[{i.square.notation(), gamesupport::iconKindOrder(i.kind)}] = i;
        std::vector<SquareIconAnnotation> list;
        for (auto& [key, icon] : byKey) list.push_back(std::move(icon));  // square name, then kind order
        if (!list.empty()) out[ply] = std::move(list);
    }
    return out;
}

void GameViewModel::commitOverlaysToPGN() {
    GameAppState* state = appState();
    if (!state) return;
    const std::optional<ChessGame> game = state->currentGame();
    if (!game) return;
    using Ply = PGNCommentEditor::Ply;
    std::map<Ply, std::set<int>> nags;
    for (const auto& [ply, set] : userNAGsByPly_) nags.emplace(ply, set);
    // A short comment written by an earlier commit is in the text already; writing it again
    // would double it.
    std::map<Ply, std::vector<std::string>> notes;
    if (!userShortCommentsByPly_.empty()) {
        const int offset = PGNPlayback::startsWithBlack(game->pgn) ? 1 : 0;
        const auto present = PGNCommentExtractor::mainlineCommentsByPly(game->pgn);
        for (const auto& [ply, comments] : userShortCommentsByPly_) {
            std::string joined;
            for (const auto& c : comments) {
                if (text::trim(c).empty()) continue;
                if (!joined.empty()) joined += "  ";
                joined += c;
            }
            const std::string cleaned = PGNCommentEditor::cleanComment(joined);
            auto it = present.find(ply + offset);
            const bool written = !cleaned.empty() && it != present.end() &&
                                 std::any_of(it->second.begin(), it->second.end(), [&](const std::string& c) {
                                     return PGNCommentEditor::cleanComment(c) == cleaned;
                                 });
            if (!written) notes.emplace(ply, comments);
        }
    }
    auto toPly = [](const auto& byPly) {
        std::map<Ply, typename std::decay_t<decltype(byPly)>::mapped_type> out;
        for (const auto& [ply, list] : byPly) out.emplace(ply, list);
        return out;
    };
    const std::string base = nags.empty() ? game->pgn : gamesupport::separateGluedMoveNumbers(game->pgn);
    std::string pgn = PGNCommentEditor::applyOverlays(base, nags, notes, toPly(persistedArrowsForPGN()),
                                                      toPly(persistedSquaresForPGN()), toPly(persistedSquareIconsForPGN()),
                                                      toPly(correspondingSquaresByPly_));
    // Taking a directive out leaves its blanks behind; a text that differs only in them is the same.
    auto squeezed = [](std::string s) {
        s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == ' ' && b == ' '; }), s.end());
        return s;
    };
    if (pgn == game->pgn || squeezed(pgn) == squeezed(game->pgn)) return;
    ChessGame edited = *game;
    edited.pgn = std::move(pgn);
    edited.cachedPlyCount.reset();
    storeEditedGame(edited);
}

// ----- corresponding squares -----

std::vector<MotifInstance::KeySquare> GameViewModel::normalizedCorrespondingSquares(
    const std::vector<MotifInstance::KeySquare>& squares) {
    std::vector<MotifInstance::KeySquare> out;
    std::set<std::string> seen;
    for (const auto& k : squares) {
        if (!k.annotationLabel || k.annotationLabel->empty() || !k.owner) continue;
        const std::string& label = *k.annotationLabel;
        if (text::characterCount(label) > 12) continue;
        bool ok = true;
        for (size_t i = 0; i < label.size() && ok;) {
            const char32_t c = text::decodeAt(label, i);
            ok = text::isAlphanumeric(c) || c == U'-' || c == U'_';
        }
        if (!ok) continue;
        if (k.square.size() != 2 || k.square[0] < 'a' || k.square[0] > 'h' || k.square[1] < '1' || k.square[1] > '8')
            continue;
        const std::string key = label + '\n' + (*k.owner == PositionFeatures::Side::w ? "w" : "b") + '\n' + k.square;
        if (!seen.insert(key).second) continue;
        MotifInstance::KeySquare kept = k;
        kept.target = *k.owner == PositionFeatures::Side::w ? PositionFeatures::Side::b : PositionFeatures::Side::w;
        kept.kind = MotifInstance::KeySquare::Kind::generic;
        kept.annotationStyle = MotifInstance::KeySquare::AnnotationStyle::numbered;
        kept.annotationRegion = MotifInstance::KeySquare::AnnotationRegion::full;
        out.push_back(std::move(kept));
    }
    return out;
}

void GameViewModel::saveCorrespondingSquaresToCurrentComment(const std::vector<MotifInstance::KeySquare>& squares) {
    if (refuseMarkEditInVariation(currentPly_, "Corresponding squares")) return;
    std::vector<MotifInstance::KeySquare> kept = normalizedCorrespondingSquares(squares);
    if (kept.empty())
        correspondingSquaresByPly_.erase(currentPly_);
    else
        correspondingSquaresByPly_[currentPly_] = std::move(kept);
    updateCurrentAnnotations();
    commitOverlaysToPGN();
}

std::optional<GameViewModel::PlyRange> GameViewModel::correspondingSquareSaveRange(const std::string& positionFEN,
                                                                                   int positionPly) const {
    const GameAppState* state = appState();
    if (!state || state->boardDisplayMode() != BoardDisplayMode::active) return std::nullopt;
    const std::optional<ChessGame> storeGame = state->currentGame();
    if (!storeGame || !currentGame_ || storeGame->id != currentGame_->id) return std::nullopt;
    if (activeVariationId_ || currentPly_ != positionPly) return std::nullopt;
    const std::string shown = board_.toFEN();
    if (firstFourFields(positionFEN) != firstFourFields(shown)) return std::nullopt;
    ChessBoard walk;
    try {
        walk = ChessBoard(shown);
    } catch (const ChessError&) {
        return std::nullopt;
    }
    const std::vector<ChessMove>& line = playbackMoves_.empty() ? mainlineMoves_ : playbackMoves_;
    if (int(line.size()) < currentPly_) return std::nullopt;
    const std::string placement = pawnPlacement(walk);
    int end = int(line.size());
    for (size_t i = size_t(currentPly_); i < line.size(); ++i) {
        PGNPlayback::applyMove(line[i], walk);
        if (pawnPlacement(walk) != placement) {
            end = int(i);
            break;
        }
    }
    return PlyRange{currentPly_, end};
}

std::optional<GameViewModel::PlyRange> GameViewModel::saveCorrespondingSquaresToActiveLine(
    const std::vector<MotifInstance::KeySquare>& squares, const std::string& positionFEN, int positionPly) {
    const std::optional<PlyRange> range = correspondingSquareSaveRange(positionFEN, positionPly);
    if (!range) return std::nullopt;
    const std::vector<MotifInstance::KeySquare> added = normalizedCorrespondingSquares(squares);
    if (added.empty()) return std::nullopt;
    for (int ply = range->lower; ply <= range->upper; ++ply) {
        std::vector<MotifInstance::KeySquare> list = correspondingSquaresByPly_[ply];
        list.insert(list.end(), added.begin(), added.end());
        correspondingSquaresByPly_[ply] = normalizedCorrespondingSquares(list);
    }
    updateCurrentAnnotations();
    commitOverlaysToPGN();
    return range;
}

std::optional<GameViewModel::PlyRange> GameViewModel::removeCorrespondingSquaresFromActiveLine(
    const std::string& positionFEN, int positionPly) {
    const std::optional<PlyRange> range = correspondingSquareSaveRange(positionFEN, positionPly);
    if (!range) return std::nullopt;
    for (int ply = range->lower; ply <= range->upper; ++ply) correspondingSquaresByPly_.erase(ply);
    updateCurrentAnnotations();
    commitOverlaysToPGN();
    return range;
}

void GameViewModel::clearAllOverlaysExceptMoves() {
    userNAGsByPly_.clear();
    emit userNAGsByPlyChanged();
    userShortCommentsByPly_.clear();
    emit userShortCommentsByPlyChanged();
    userArrowsByPly_.clear();
    userSquaresByPly_.clear();
    updateCurrentAnnotations();
}

}  // namespace velmora
