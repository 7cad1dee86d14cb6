// Comment edits of the shown game's PGN text: mainline, intro and variation comments, the
// move-scoped tags kept on one side of a move boundary, and the comments the program generates.
#include <QRegularExpression>

#include <algorithm>

#include "annotations/GText.h"
#include "annotations/PGNCommentEditor.h"
#include "game/GameComments.h"
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora {

using gamecomments::repeatUntilStable;
using Editor = PGNCommentEditor;

// ----- move-scoped tags -----

namespace gamecomments {

const std::vector<std::string>& moveScopedTags() {
    static const std::vector<std::string> tags{"[%aiNarration]", "[%repertoire]", "[%aiError]"};
    return tags;
}

namespace {
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}
}  // namespace

std::vector<std::string> moveScopedPrefixes(std::string_view textIn) {
    const std::string lower = asciiLower(textIn);
    std::vector<std::string> out;
    for (const std::string& tag : moveScopedTags())
        if (lower.find(asciiLower(tag)) != std::string::npos) out.push_back(tag);
    return out;
}

bool containsMoveScopedCommentTag(std::string_view textIn) { return !moveScopedPrefixes(textIn).empty(); }

std::string normalizeCommentText(std::string_view textIn) {
    std::string collapsed;
    collapsed.reserve(textIn.size());
    size_t i = 0;
    bool inBlank = false;
    while (i < textIn.size()) {
        const size_t at = i;
        const char32_t c = text::decodeAt(textIn, i);
        if (text::isWhiteSpace(c)) {
            if (!inBlank) collapsed.push_back(' ');
            inBlank = true;
        } else {
            collapsed.append(textIn.substr(at, i - at));
            inBlank = false;
        }
    }
    return text::toLower(text::trim(collapsed));
}

std::map<std::string, std::vector<std::string>> moveScopedSegmentsByPrefix(std::string_view textIn) {
    const std::string lower = asciiLower(textIn);
    std::vector<std::pair<size_t, const std::string*>> matches;
    for (const std::string& tag : moveScopedTags()) {
        const std::string needle = asciiLower(tag);
        for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + 1))
            matches.emplace_back(at, &tag);
    }
    std::sort(matches.begin(), matches.end());
    std::map<std::string, std::vector<std::string>> out;
    for (size_t k = 0; k < matches.size(); ++k) {
        const size_t start = matches[k].first;
        const size_t end = k + 1 < matches.size() ? matches[k + 1].first : textIn.size();
        if (start >= end) continue;
        std::string segment = text::trim(textIn.substr(start, end - start));
        if (segment.empty()) continue;
        auto& list = out[*matches[k].second];
        const std::string normalized = normalizeCommentText(segment);
        if (std::none_of(list.begin(), list.end(),
                         [&](const std::string& s) { return normalizeCommentText(s) == normalized; }))
            list.push_back(std::move(segment));
    }
    return out;
}

}  // namespace gamecomments

namespace {

std::string stripPrefixedCommentsAtMoveBoundary(const std::string& pgn, std::string_view prefix, int ply) {
    if (ply <= 0) return pgn;
    std::string t = repeatUntilStable(pgn, [&](const std::string& s) { return Editor::removeTrailingCommentsWithPrefix(s, ply, prefix); });
    t = repeatUntilStable(t, [&](const std::string& s) { return Editor::removePrecedingCommentsWithPrefix(s, ply, prefix); });
    t = repeatUntilStable(t, [&](const std::string& s) { return Editor::removeTrailingCommentsWithPrefix(s, ply + 1, prefix); });
    return repeatUntilStable(t, [&](const std::string& s) { return Editor::removePrecedingCommentsWithPrefix(s, ply + 1, prefix); });
}

std::string removeMirroredBoundaryPreCommentIfNeeded(const std::string& pgn, int ply, const std::string& reference) {
    using namespace gamecomments;
    if (ply <= 0) return pgn;
    const std::string pre = Editor::extractPrecedingCommentText(pgn, ply + 1);
    if (text::trim(pre).empty() || !containsMoveScopedCommentTag(pre)) return pgn;
    const std::string trailing = Editor::extractTrailingCommentText(pgn, ply);
    const std::string preNorm = normalizeCommentText(pre);
    const std::string refNorm = normalizeCommentText(reference);
    const std::string trailingNorm = normalizeCommentText(trailing);
    const bool mirrored = (containsMoveScopedCommentTag(trailing) && containsMoveScopedCommentTag(pre)) ||
                          (!refNorm.empty() && refNorm == preNorm) || (!trailingNorm.empty() && trailingNorm == preNorm);
    return mirrored ? Editor::removePrecedingComment(pgn, ply + 1) : pgn;
}

const char* modeName(BoardDisplayMode mode) { return mode == BoardDisplayMode::scratch ? "scratch" : "active"; }

}  // namespace

// ----- choosing and storing the edited game -----

std::optional<ChessGame> GameViewModel::plainRuleGame() const {
    const GameAppState* state = appState();
    if (!state) return std::nullopt;
    if (state->boardDisplayMode() == BoardDisplayMode::scratch) return state->scratchGame();
    return state->activeGame();
}

std::optional<ChessGame> GameViewModel::editableGameForCurrentMode() const {
    const GameAppState* state = appState();
    if (!state) return std::nullopt;
    if (state->boardDisplayMode() == BoardDisplayMode::scratch) return state->scratchGame();
    if (auto active = state->activeGame()) return active;
    if (auto current = state->currentGame()) return current;
    return currentGame_;
}

void GameViewModel::applyUpdatedGameForCurrentMode(const ChessGame& game) {
    GameAppState* state = appState();
    if (!state) return;
    if (state->boardDisplayMode() == BoardDisplayMode::scratch) {
        state->updateCurrentGameSilently(game);  // the scratch game
        currentGame_ = game;
        emit currentGameChanged();
    } else {
        currentGame_ = game;
        emit currentGameChanged();
        state->updateCurrentGameSilently(game);
    }
}

void GameViewModel::storeEditedGame(const ChessGame& game) {
    currentGame_ = game;
    emit currentGameChanged();
    if (GameAppState* state = appState()) state->updateCurrentGameSilently(game);
}

void GameViewModel::synchronizeScratchPGNBeforeComment(int ply, bool log) {
    GameAppState* state = appState();
    if (!state || state->boardDisplayMode() != BoardDisplayMode::scratch) return;
    if (int(PGNPlayback::mainlineSAN(state->scratchGame().pgn).size()) >= ply) return;
    const std::vector<ChessMove>& moves = mainlineMoves_.empty() ? board_.moveHistory() : mainlineMoves_;
    if (int(moves.size()) < ply) return;
    state->saveCurrentPosition(currentPly_, moves);
    if (log)
        VLOG_DEBUGF(Log::Category::ViewModel, "[COMMENT DEBUG] Synchronized scratch PGN before setting comment at ply {}",
                    ply);
}

void GameViewModel::rebuildOverlaysFrom(const std::string& pgn) {
    applyParsedMarks(pgn);
    updateCurrentAnnotations();
}

// ----- mainline and intro comments -----

void GameViewModel::setComment(int ply, const std::string& textIn, bool replaceExisting) {
    GameAppState* state = appState();
    if (!state) return;
    synchronizeScratchPGNBeforeComment(ply, true);
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    std::string pgn = game->pgn;
    const std::string old = Editor::extractTrailingCommentText(pgn, ply);
    if (replaceExisting) {
        pgn = repeatUntilStable(pgn, [&](const std::string& s) { return Editor::removeTrailingComment(s, ply); });
        pgn = removeMirroredBoundaryPreCommentIfNeeded(pgn, ply, old);
    }
    const std::string trimmed = text::trim(textIn);
    const std::string lower = text::toLower(trimmed);
    if (lower.find("[%repertoire]") == std::string::npos)
        pgn = stripPrefixedCommentsAtMoveBoundary(pgn, "[%repertoire]", ply);
    if (lower.find("[%ainarration]") == std::string::npos)
        pgn = stripPrefixedCommentsAtMoveBoundary(pgn, "[%aiNarration]", ply);
    if (ply + 1 > 0)
        for (const std::string& tag : gamecomments::moveScopedPrefixes(trimmed))
            pgn = repeatUntilStable(pgn, [&](const std::string& s) {
                return Editor::removePrecedingCommentsWithPrefix(s, ply + 1, tag);
            });
    if (!trimmed.empty()) pgn = Editor::insertComment(pgn, ply, trimmed, false);
    const BoardDisplayMode mode = state->boardDisplayMode();
    VLOG_DEBUGF(Log::Category::ViewModel, "[COMMENT DEBUG] Setting comment at ply {} for mode {}", ply, modeName(mode));
    VLOG_DEBUGF(Log::Category::ViewModel, "[COMMENT DEBUG] Original PGN: {}", game->pgn);
    VLOG_DEBUGF(Log::Category::ViewModel, "[COMMENT DEBUG] New PGN: {}", pgn);
    VLOG_DEBUGF(Log::Category::ViewModel, "[COMMENT DEBUG] Comment text: {}", textIn);
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, std::move(pgn)));
    VLOG_DEBUGF(Log::Category::ViewModel, "[COMMENT DEBUG] Updated {} with comment. BoardDisplayMode: {}",
                mode == BoardDisplayMode::scratch ? "scratchGame" : "activeGame", modeName(state->boardDisplayMode()));
}

void GameViewModel::setPrecedingComment(int ply, const std::string& textIn, bool replaceExisting) {
    GameAppState* state = appState();
    if (!state) return;
    const std::vector<std::string> tags = gamecomments::moveScopedPrefixes(text::trim(textIn));
    if (!tags.empty()) {
        // A move-scoped comment belongs after the move before it.
        setComment(std::max(ply - 1, 1), textIn, replaceExisting);
        const std::optional<ChessGame> game = state->currentGame();
        if (!game) return;
        std::string pgn = game->pgn;
        if (ply > 0)
            for (const std::string& tag : tags)
                pgn = repeatUntilStable(pgn, [&](const std::string& s) {
                    return Editor::removePrecedingCommentsWithPrefix(s, ply, tag);
                });
        if (pgn != game->pgn) applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, std::move(pgn)));
        return;
    }
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, Editor::insertPrecedingComment(game->pgn, ply, textIn, replaceExisting)));
}

void GameViewModel::setIntroComment(const std::string& textIn, bool replaceExisting) {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, Editor::insertIntroComment(game->pgn, textIn, replaceExisting)));
}

void GameViewModel::removeIntroComment() {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    std::string pgn = Editor::removeIntroComment(game->pgn);
    if (pgn != game->pgn) applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, std::move(pgn)));
}

void GameViewModel::removeTrailingComment(int ply) {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    const std::string old = Editor::extractTrailingCommentText(game->pgn, ply);
    std::string pgn = repeatUntilStable(game->pgn, [&](const std::string& s) { return Editor::removeTrailingComment(s, ply); });
    pgn = removeMirroredBoundaryPreCommentIfNeeded(pgn, ply, old);
    pgn = stripPrefixedCommentsAtMoveBoundary(pgn, "[%repertoire]", ply);
    pgn = stripPrefixedCommentsAtMoveBoundary(pgn, "[%aiNarration]", ply);
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, std::move(pgn)));
}

void GameViewModel::removePrecedingComment(int ply) {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, Editor::removePrecedingComment(game->pgn, ply)));
}

// ----- variation comments -----

namespace {

void setCommentInLine(GameViewModel& vm, int ply, const std::optional<Uuid>& lineId, const std::string& textIn,
                      bool preceding, bool replaceExisting) {
    const std::optional<ChessGame> game = vm.editableGameForCurrentMode();
    if (!game) return;
    const std::optional<GameViewModel::VariationLine> line = vm.resolveVariationContext(ply, lineId);
    if (!line) return;
    const std::string firstSAN = line->moves.empty() ? std::string() : line->moves.front().notation;
    const int first = vm.linePly(line->startPly);
    const int offset = std::max(ply - first, 0);
    std::string pgn;
    if (auto path = vm.variationPathElements(line->id); path && !path->empty())
        pgn = Editor::insertCommentInVariation(game->pgn, *path, offset, textIn, preceding, replaceExisting);
    else
        pgn = Editor::insertCommentInVariation(game->pgn, first, firstSAN, offset, textIn, preceding, replaceExisting);
    vm.applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, std::move(pgn)));
}

}  // namespace

void GameViewModel::setVariationComment(int ply, const std::optional<Uuid>& lineId, const std::string& textIn,
                                        bool replaceExisting) {
    setCommentInLine(*this, ply, lineId, textIn, false, replaceExisting);
}

void GameViewModel::setVariationPrecedingComment(int ply, const std::optional<Uuid>& lineId, const std::string& textIn,
                                                 bool replaceExisting) {
    setCommentInLine(*this, ply, lineId, textIn, true, replaceExisting);
}

// ----- generated and analysis comments -----

namespace {

void setGeneratedComment(GameViewModel& vm, int ply, const std::string& textIn, const std::vector<std::string>& tags,
                         const std::function<std::optional<ChessGame>()>& game) {
    const std::optional<ChessGame> g = game();
    if (!g) return;
    const std::string trimmed = text::trim(textIn);
    if (trimmed.empty()) return;
    std::string pgn = g->pgn;
    for (const std::string& tag : tags) {
        pgn = repeatUntilStable(pgn, [&](const std::string& s) { return Editor::removeTrailingCommentsWithPrefix(s, ply, tag); });
        pgn = repeatUntilStable(pgn, [&](const std::string& s) { return Editor::removePrecedingCommentsWithPrefix(s, ply + 1, tag); });
    }
    pgn = Editor::insertComment(pgn, ply, trimmed, false);
    vm.applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*g, std::move(pgn)));
}

}  // namespace

void GameViewModel::setPlayEngineGeneratedComment(int ply, const std::string& textIn) {
    if (ply < 1 || !appState()) return;
    synchronizeScratchPGNBeforeComment(ply, false);
    setGeneratedComment(*this, ply, textIn, {"[%ai]", "[%aiError]"}, [this] { return plainRuleGame(); });
}

void GameViewModel::setAIIdeasGeneratedComment(int ply, const std::string& textIn) {
    if (ply < 1 || !appState()) return;
    synchronizeScratchPGNBeforeComment(ply, false);
    setGeneratedComment(*this, ply, textIn, {"[%ai]"}, [this] { return plainRuleGame(); });
}

void GameViewModel::removeEngineEvaluationComments(int ply) {
    static const QRegularExpression evaluation(QStringLiteral(
        "^\\s*(sf|lc0|stockfish|leela|komodo|ethereal|hazard)[a-z0-9-]*\\s[+-]?\\d+(?:\\.\\d+)?"
        "(?:\\s+W\\d+(?:\\.\\d+)?/D\\d+(?:\\.\\d+)?/B\\d+(?:\\.\\d+)?)?\\s*$"));
    auto it = userShortCommentsByPly_.find(ply);
    if (it == userShortCommentsByPly_.end()) return;
    std::vector<std::string> kept;
    for (const std::string& c : it->second)
        if (!evaluation.match(QString::fromStdString(c)).hasMatch()) kept.push_back(c);
    if (kept.size() == it->second.size()) return;
    if (kept.empty())
        userShortCommentsByPly_.erase(it);
    else
        it->second = std::move(kept);
    emit userShortCommentsByPlyChanged();
}

void GameViewModel::removeAnalysisFromComment(int ply) {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    std::string pgn = Editor::removeAnalysisFromPly(game->pgn, ply);
    if (pgn == game->pgn) return;
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, pgn));
    rebuildOverlaysFrom(pgn);
    VLOG_DEBUGF(Log::Category::ViewModel, "[ANALYSIS] Removed [%analysis] content from ply {}", ply);
}

void GameViewModel::removeAnalysisArrowsForCurrentGame() {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    std::string pgn = Editor::removeTaggedAnalysisComments(game->pgn, "[%analysis]");
    if (pgn == game->pgn) return;
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, pgn));
    rebuildOverlaysFrom(pgn);
    VLOG_DEBUG(Log::Category::ViewModel, "[ANALYSIS CLEANUP] Removed batch analysis comments/arrows for current game");
}

void GameViewModel::cleanLegacyAnalysisForCurrentGame() {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    // The NAG numbers and words that earlier versions wrote next to engine output.
    static const std::set<long long> kLegacyNAGs{21, 22, 26, 27, 46, 47};
    static const std::vector<std::string> kLegacyTokens{"lc0-t4", "lc0", "sf-nnue", "stockfish", "Zugzwang for White",
                                                        "Zugzwang for Black", "Zugzwang"};
    std::string pgn = Editor::removeNAGs(game->pgn, kLegacyNAGs);
    pgn = Editor::removeCommentTokens(pgn, kLegacyTokens);
    pgn = Editor::removeStandaloneDots(pgn);
    if (pgn == game->pgn) return;
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, pgn));
    rebuildOverlaysFrom(pgn);
    VLOG_DEBUG(Log::Category::ViewModel, "[LEGACY CLEANUP] Cleaned legacy engine artifacts from current game");
}

void GameViewModel::removeAIPrefixedCommentsForCurrentGame(const std::string& prefix, const std::string& label) {
    const std::optional<ChessGame> game = plainRuleGame();
    if (!game) return;
    const int plies = int(PGNPlayback::mainlineSAN(game->pgn).size());
    std::string pgn = game->pgn;
    for (int ply = 1; ply <= plies; ++ply) {
        pgn = Editor::removeTrailingCommentsWithPrefix(pgn, ply, prefix);
        pgn = Editor::removePrecedingCommentsWithPrefix(pgn, ply, prefix);
    }
    pgn = removeIntroComments(prefix, pgn);
    if (pgn == game->pgn) return;
    applyUpdatedGameForCurrentMode(gamesupport::rebuiltGame(*game, std::move(pgn)));
    VLOG_DEBUGF(Log::Category::ViewModel, "[AI CLEANUP] Removed AI {} comments from current game", label);
}

std::string GameViewModel::removeIntroComments(const std::string& prefix, const std::string& pgn) {
    const std::string wanted = text::toLower(text::trim(prefix));
    if (wanted.empty()) return pgn;
    // The movetext starts after the blank line that ends the tags (CR LF files included).
    const std::string_view movetext = variations::extractMovetext(pgn);
    if (movetext.size() == pgn.size()) return pgn;
    const size_t start = pgn.size() - movetext.size();
    std::string out = pgn.substr(0, start);
    size_t i = 0;
    while (i < movetext.size()) {
        const char c = movetext[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c != '{') break;
        const size_t close = movetext.find('}', i + 1);
        if (close == std::string_view::npos) break;
        const std::string inner = text::toLower(text::trim(movetext.substr(i + 1, close - i - 1)));
        if (inner.rfind(wanted, 0) != 0) out.append(movetext.substr(i, close + 1 - i));
        i = close + 1;
    }
    out.append(movetext.substr(i));
    return out;
}

}  // namespace velmora
