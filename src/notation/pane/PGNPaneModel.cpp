#include "notation/pane/PGNPaneModel.h"

#include "annotations/PGNArrowParser.h"
#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"
#include "notation/GamePaneHTMLRenderer.h"
#include "notation/NotationLinks.h"
#include "notation/PaneExportTexts.h"
#include "notation/PGNPaneScanners.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora::notation {

namespace {
const char* kNoGameToExport = "There is no active game to export.";

std::string joinBlank(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : " ") + s;
    return out;
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

void appendResultToken(NotationText& text, GameResult result) {
    NotationRun r;
    r.text = "  " + resultToken(result);
    r.pointSize = 0;
    text.append(std::move(r));
}
}  // namespace

std::string neutralizeCommentBraces(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '}') c = ')';
        else if (c == '{') c = '(';
    }
    return out;
}

std::string removeMainlineNAG(std::string_view pgn, int ply, int nag) {
    const std::string_view mt = PGNPaneScanners::extractMovetext(pgn);
    const std::size_t base = pgn.size() - mt.size();
    int counter = PGNPlayback::startsWithBlack(pgn) ? 1 : 0, depth = 0;
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::size_t tokenStart = 0;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        for (std::string_view part : PGNPaneScanners::splitCompositeToken(token)) {
            if (PGNPaneScanners::isMoveNumberToken(part) || PGNPaneScanners::isResultToken(part)) continue;
            if (PGNPaneScanners::isNAGToken(part)) {
                if (counter == ply && readInteger(part.substr(1)) == nag)
                    cuts.emplace_back(base + tokenStart + static_cast<std::size_t>(part.data() - token.data()), part.size());
            } else if (PGNPaneScanners::isShortMove(part)) {
                ++counter;
            }
        }
        token.clear();
    };
    for (std::size_t i = 0; i < mt.size(); ++i) {
        const char c = mt[i];
        if (c == '{') {
            flush();
            const std::size_t close = mt.find('}', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
            continue;
        }
        if (c == '(' || c == ')') {
            flush();
            depth = c == '(' ? depth + 1 : std::max(0, depth - 1);
            continue;
        }
        if (depth > 0) continue;
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            flush();
            continue;
        }
        if (token.empty()) tokenStart = i;
        token += c;
    }
    flush();
    std::string out(pgn);
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        std::size_t at = it->first, len = it->second;
        if (at > 0 && out[at - 1] == ' ') { --at; ++len; }
        out.erase(at, len);
    }
    return out;
}

PGNPaneModel::PGNPaneModel(GameViewModel& viewModel, GameAppState& appState, NotationPaneSettings& settings,
                           PaneServices& services, QObject* parent)
    : QObject(parent), vm_(viewModel), app_(appState), settings_(settings), services_(services) {}

// ---- sources ------------------------------------------------------------------------------------

std::optional<ChessGame> PGNPaneModel::displayedGame() const {
    if (auto g = app_.currentGame()) return g;
    return vm_.currentGame();
}

MainlineSources PGNPaneModel::sources() const {
    // The pointers stay valid for the caller's statement: the games live in thread-local slots.
    thread_local std::optional<ChessGame> current, model;
    current = app_.currentGame();
    model = vm_.currentGame();
    MainlineSources s;
    s.scratchMode = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    s.currentGame = current ? &*current : nullptr;
    s.modelGame = model ? &*model : nullptr;
    s.hasActiveDatabase = !s.scratchMode && app_.hasActiveDatabase();
    s.playbackMoves = &vm_.playbackMoves();
    s.boardHistory = &vm_.board().moveHistory();
    s.modelMainline = &vm_.mainlineMoves();
    s.isPlaybackLoading = vm_.isPlaybackLoading();
    s.cache = &cache_;
    return s;
}

std::vector<ChessMove> PGNPaneModel::moves() const { return displayedMainline(sources()); }

bool PGNPaneModel::startsBlack() const { return notation::startsBlack(sources(), vm_.initialFEN()); }

std::optional<Uuid> PGNPaneModel::keyGameId() const {
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) return app_.scratchGame().id;
    if (auto a = app_.activeGame()) return a->id;
    return std::nullopt;
}

void PGNPaneModel::setCacheFrom(const ChessGame& game) {
    cache_.moves = immediateMainlineMoves(game, sources());
    cache_.gameId = game.id;
    cache_.pgnHash = pgnTextHash(game.pgn);
}

void PGNPaneModel::clearCache() { cache_ = {}; }

// ---- rendering ----------------------------------------------------------------------------------

NotationRenderContext PGNPaneModel::renderContext() const {
    NotationRenderContext ctx;
    ctx.currentPly = vm_.currentPly();
    ctx.activeVariationId = vm_.activeVariationId();
    ctx.userNAGsByPly = vm_.userNAGsByPly();
    ctx.userShortCommentsByPly = vm_.userShortCommentsByPly();
    ctx.userSquaresByPly = vm_.userSquaresByPly();
    ctx.userArrowsByPly = vm_.userArrowsByPly();
    ctx.expandedVarKeys = expandedVarKeys_;
    ctx.displayedGameId = keyGameId();
    for (const auto& line : vm_.variations())
        if (auto sig = variations::variationPathSignature(line.id, vm_.variations())) ctx.variationSignatures[line.id] = *sig;
    const bool scratch = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    const auto current = app_.currentGame();
    if (scratch) ctx.evaluationPGN = app_.scratchGame().pgn;
    else if (current) ctx.evaluationPGN = current->pgn;
    else if (auto a = app_.activeGame()) ctx.evaluationPGN = a->pgn;
    ctx.enginePGN = current ? current->pgn : std::string();
    return ctx;
}

NotationRenderInput PGNPaneModel::renderInput(const ChessGame* game, bool includeComments, bool expandAll,
                                              bool gameLayout) const {
    NotationRenderInput in;
    const std::string pgn = game ? game->pgn : std::string();
    in.variations = vm_.variations();
    in.startsBlack = startsBlack();
    in.startFullMoveNumber = initialFullmoveNumber(pgn, app_.boardDisplayMode() == BoardDisplayMode::scratch, vm_.initialFEN());
    auto marks = PGNArrowParser::parseByPly(pgn);
    in.squaresByPly = std::move(marks.squares);
    in.arrowsByPly = std::move(marks.arrows);
    in.expandAllVariations = expandAll;
    if (!game) return in;
    in.nagsByPly = PGNPaneScanners::parseMainlineNAGsByPly(pgn);
    if (gameLayout) in.variationPreCommentsByPlyAndSAN = PGNPaneScanners::parseRootVariationPreCommentsByPlyAndSAN(pgn);
    if (includeComments && gameLayout) {
        in.commentsByPly = PGNPaneScanners::parseMainlineCommentsByPly(pgn);
        in.mainlinePreCommentsByPly = PGNPaneScanners::parseMainlinePreCommentsByPly(pgn);
        in.variationTrailingCommentsByPlyAndSAN = PGNPaneScanners::parseRootVariationTrailingCommentsByPlyAndSAN(pgn);
    } else if (includeComments) {
        // The scratch board's notation reads its comments with the game model's rules.
        in.commentsByPly = GameModelCommentParsers::parseMainlineCommentsByPly(pgn);
        in.mainlinePreCommentsByPly = GameModelCommentParsers::parseMainlinePreCommentsByPly(pgn);
    }
    return in;
}

PGNPaneModel::Rendered PGNPaneModel::render() const {
    Rendered out;
    const bool scratch = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    const auto game = scratch ? std::nullopt : displayedGame();
    const NotationRenderContext ctx = renderContext();
    if (game) {
        out.gameLayout = true;
        out.input = renderInput(&*game, settings_.showPGNComments(), false, true);
        if (out.input.commentsByPly) out.input.commentsByPly->erase(0);  // the intro card shows those
    } else {
        const std::optional<ChessGame> live = scratch ? std::optional<ChessGame>(app_.scratchGame()) : std::nullopt;
        out.input = renderInput(live ? &*live : nullptr, true, false, false);
        if (out.input.commentsByPly) out.input.commentsByPly->erase(0);
    }
    out.input.mainline = moves();
    out.text = buildInlinePGNAttributed(out.input, ctx, settings_.renderSettings());
    if (game) appendResultToken(out.text, game->result);

    const auto tokenGame = displayedGame();
    const std::string hashSource = app_.currentGame() ? app_.currentGame()->pgn
                                   : vm_.currentGame() ? vm_.currentGame()->pgn
                                                       : app_.scratchGame().pgn;
    out.scrollToken = std::string(scratch ? "scratch" : "active") + "|" + (tokenGame ? uuidText(tokenGame->id) : "nogame") + "|" +
                      std::to_string(vm_.currentPly()) + "|" +
                      (vm_.activeVariationId() ? uuidText(*vm_.activeVariationId()) : std::string("mainline")) + "|" +
                      transientSelectedVarKey_.value_or("none") + "|" +
                      std::to_string(static_cast<long long>(pgnTextHash(hashSource)));
    if (vm_.currentPly() < 1) out.commentScrollLink = "cmt://edit?ply=0&var=nil&kind=pre";
    else out.commentScrollLink = PGNLinkBuilder::commentLink(vm_.currentPly(), vm_.activeVariationId(), "post");
    return out;
}

// ---- reactions ----------------------------------------------------------------------------------

void PGNPaneModel::handleGameLoaded(const std::optional<ChessGame>& game, bool positionAware) {
    const bool scratch = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    if (positionAware) {
        if (scratch) {
            vm_.exitPlaybackMode();
            vm_.syncScratchVariationTreeFromCurrentPGN();
            clearCache();
        } else {
            refreshCachedMainlineFromCurrentGame();
        }
    } else if (game) {
        if (scratch) {
            vm_.exitPlaybackMode();
            vm_.syncScratchVariationTreeFromCurrentPGN();
        } else {
            setCacheFrom(*game);
            expandedVarKeys_ = PGNVariationExpansionPolicy::retainedKeys(expandedVarKeys_, game->id);
        }
    }
    emit contentChanged();
}

void PGNPaneModel::handleCurrentGameIdChanged() {
    setIntroCommentDisplayMode(IntroCommentDisplayMode::preview);
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) {
        vm_.syncScratchVariationTreeFromCurrentPGN();
    } else {
        if (auto g = app_.currentGame()) setCacheFrom(*g);
        else clearCache();
        expandedVarKeys_.clear();
    }
    emit contentChanged();
}

void PGNPaneModel::refreshCachedMainlineFromCurrentGame() {
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) return;
    if (auto g = app_.currentGame()) setCacheFrom(*g);
    else clearCache();
    emit contentChanged();
}

void PGNPaneModel::onAppearSync() {
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) return;
    const auto g = app_.currentGame();
    if (!g) return;
    const bool sameGame = vm_.currentGame() && vm_.currentGame()->id == g->id;
    setCacheFrom(*g);
    if (!sameGame) expandedVarKeys_ = PGNVariationExpansionPolicy::retainedKeys(expandedVarKeys_, g->id);
}

void PGNPaneModel::expandVariationPath(const Uuid& id) {
    const auto& lines = vm_.variations();
    auto find = [&](const Uuid& want) -> const GameVariationLine* {
        for (const auto& l : lines)
            if (l.id == want) return &l;
        return nullptr;
    };
    const GameVariationLine* line = find(id);
    bool added = false;
    for (int guard = 0; line && guard < 10'000; ++guard) {
        added |= expandedVarKeys_.insert(VariationKeyUtil::key(keyGameId(), line->parentId, line->startPly, line->id)).second;
        line = line->parentId ? find(*line->parentId) : nullptr;
    }
    if (added) emit contentChanged();
}

void PGNPaneModel::synchronizePlaybackModelForDisplayedGameIfNeeded() {
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) return;
    const auto game = displayedGame();
    if (!game) return;
    const auto displayed = immediateMainlineMoves(*game, sources());
    const auto loadedId = vm_.currentGame() ? std::optional<Uuid>(vm_.currentGame()->id) : std::nullopt;
    if (!playbackNeedsSync(game->id, loadedId, displayed, vm_.playbackMoves())) return;
    ChessGame toLoad = *game;
    if (!displayed.empty() && toLoad.moves.empty() && PGNPlayback::moves(toLoad.pgn).empty()) {
        toLoad.moves = displayed;
        toLoad.cachedPlyCount = static_cast<std::int64_t>(displayed.size());
    }
    vm_.loadForPlayback(toLoad);
    cache_.gameId = game->id;
    cache_.pgnHash = pgnTextHash(game->pgn);
    cache_.moves = vm_.playbackMoves().empty() ? displayed : vm_.playbackMoves();
    expandedVarKeys_ = PGNVariationExpansionPolicy::retainedKeys(expandedVarKeys_, game->id);
}

PGNPaneModel::LinkResult PGNPaneModel::handlePGNLink(const std::string& url) {
    const auto link = parseNotationLink(url);
    if (!link) return LinkResult::systemAction;
    struct Items {
        std::optional<std::int64_t> ply;
        std::optional<std::string> var, sig, kind;
    } items;
    for (const auto& q : link->queryItems) {
        if (q.name == "ply" && q.value) {
            if (auto v = readInteger(*q.value)) items.ply = v;
        } else if (q.name == "var" && q.value) {
            items.var = q.value;
        } else if (q.name == "sig" && q.value && !q.value->empty()) {
            items.sig = q.value;
        } else if (q.name == "kind" && q.value) {
            items.kind = q.value;
        }
    }
    const auto plyInt = [&] { return static_cast<int>(std::clamp<std::int64_t>(*items.ply, -1'000'000, 1'000'000)); };

    if (link->scheme == "velmora") {
        if (link->host != std::optional<std::string>("jump") || link->queryItems.empty() || !items.ply) return LinkResult::systemAction;
        const bool mainline = !items.var || *items.var == "nil";
        const int ply = plyInt();
        const int target = mainline && startsBlack() ? std::max(ply - 1, 0) : ply;
        synchronizePlaybackModelForDisplayedGameIfNeeded();
        if (items.var && *items.var == "nil") {
            vm_.setActiveVariation(std::nullopt);
            transientSelectedVarKey_.reset();
        } else if (items.var) {
            std::optional<Uuid> id;
            if (auto parsed = Uuid::fromString(*items.var))
                for (const auto& l : vm_.variations())
                    if (l.id == *parsed) id = parsed;
            if (!id && items.sig) id = vm_.resolveVariationId(*items.sig);
            if (id) {
                for (const auto& l : vm_.variations())
                    if (l.id == *id) vm_.setActiveVariation(l);
                expandVariationPath(*id);
                transientSelectedVarKey_.reset();
            } else {
                transientSelectedVarKey_ = *items.var;
            }
        }
        vm_.jumpTo(target);
        return LinkResult::handled;
    }
    if (link->scheme == "nag") {
        const auto code = link->host ? readInteger(*link->host) : std::nullopt;
        if (!code || *code < INT32_MIN || *code > INT32_MAX) return LinkResult::systemAction;
        const int nag = static_cast<int>(*code);
        const auto info = nagInfo(nag);
        const int choice = services_.alert(PaneServices::AlertStyle::informational, "NAG $" + std::to_string(nag),
                                           info ? info->second : std::string(), {"OK", "Remove Symbol"});
        if (choice == 1 && items.ply) removeNAG(nag, plyInt());
        return LinkResult::handled;
    }
    if (link->scheme == "varctl") {
        const auto key = link->first("key");
        if (link->host != std::optional<std::string>("toggle") || !key) return LinkResult::systemAction;
        if (!expandedVarKeys_.erase(*key)) expandedVarKeys_.insert(*key);
        emit contentChanged();
        return LinkResult::handled;
    }
    if (link->scheme == "cmt") {
        if (link->host != std::optional<std::string>("edit") || link->queryItems.empty() || !items.ply) return LinkResult::systemAction;
        return handleCommentLink(plyInt(), items.var, items.kind == std::optional<std::string>("pre"));
    }
    return LinkResult::systemAction;
}

namespace {

// Board-mark directives and clock directives out, white space collapsed.
std::string cleanForMatch(const std::string& comment) {
    static const IcuRegex squares(R"(\[%\s*csl[^\]]*\])", IcuRegex::CaseInsensitive);
    static const IcuRegex arrows(R"(\[%\s*cal[^\]]*\])", IcuRegex::CaseInsensitive);
    std::string s = text::trim(squares.replaceAll(comment, ""));
    s = text::trim(arrows.replaceAll(s, ""));
    s = PGNPaneScanners::replaceEMTDirectives(s);
    static const IcuRegex spaces(R"(\s+)");
    return text::trim(spaces.replaceAll(s, " "));
}

std::string normalizedForMatch(const std::string& s) {
    static const IcuRegex spaces(R"(\s+)");
    return text::toLower(text::trim(spaces.replaceAll(s, " ")));
}

bool containsMoveScopedTag(const std::string& s) {
    const std::string low = text::toLower(s);
    return low.find("[%repertoire]") != std::string::npos || low.find("[%ainarration]") != std::string::npos ||
           low.find("[%aierror]") != std::string::npos;
}

}  // namespace

std::optional<ChessGame> PGNPaneModel::annotatedGame() const {
    if (auto g = app_.currentGame()) return g;
    if (auto g = app_.activeGame()) return g;
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) return app_.scratchGame();
    return std::nullopt;
}

PGNPaneModel::LinkResult PGNPaneModel::handleCommentLink(int ply, const std::optional<std::string>& var, bool pre) {
    EditorContext ctx;
    ctx.ply = ply;
    ctx.preceding = pre;
    const auto varId = var && *var != "nil" ? Uuid::fromString(*var) : std::nullopt;
    const auto current = app_.currentGame();
    std::string fallback = "none";
    std::string moveSAN;
    auto mainlineText = [&] {
        ctx.text = pre ? prefillPrecedingComment(ply) : prefillComment(ply);
        if (!blank(ctx.text) || !current) return;
        const auto map = pre ? GameModelCommentParsers::parseMainlinePreCommentsByPly(current->pgn)
                             : GameModelCommentParsers::parseMainlineCommentsByPly(current->pgn);
        if (auto it = map.find(ply); it != map.end()) {
            ctx.text = joinBlank(it->second);
            fallback = pre ? "mainlinePreMap" : "mainlinePostMap";
        }
    };
    if (varId) {
        ctx.inVariation = true;
        ctx.variationId = varId;
        const GameVariationLine* line = nullptr;
        for (const auto& l : vm_.variations())
            if (l.id == *varId) {
                line = &l;
                break;
            }
        if (!current || !line) {
            mainlineText();
        } else {
            const int anchor = line->startPly, offset = std::max(ply - line->startPly, 0);
            const std::string firstSAN = line->moves.empty() ? std::string() : line->moves.front().notation;
            if (offset < int(line->moves.size())) moveSAN = line->moves[std::size_t(offset)].notation;
            const auto path = vm_.variationPathElements(line->id);
            if (path && !path->empty())
                ctx.text = pre ? PGNCommentEditor::extractPrecedingCommentInVariation(current->pgn, *path, offset)
                               : PGNCommentEditor::extractTrailingCommentInVariation(current->pgn, *path, offset);
            else
                ctx.text = pre ? PGNCommentEditor::extractPrecedingCommentInVariation(current->pgn, anchor, firstSAN, offset)
                               : PGNCommentEditor::extractTrailingCommentInVariation(current->pgn, anchor, firstSAN, offset);
            if (blank(ctx.text)) {
                const std::string key = PGNPaneScanners::firstMoveKey(firstSAN);
                if (pre) {
                    const auto map = PGNPaneScanners::parseRootVariationPreCommentsByPlyAndSAN(current->pgn);
                    if (auto a = map.find(anchor); a != map.end())
                        if (auto k = a->second.find(key); k != a->second.end()) {
                            std::vector<std::string> kept;
                            for (const auto& c : k->second) {
                                std::string t = cleanForMatch(c);
                                if (!t.empty() && std::find(kept.begin(), kept.end(), t) == kept.end()) kept.push_back(std::move(t));
                            }
                            if (!kept.empty()) {
                                ctx.text = joinBlank(kept);
                                fallback = "variationPreMap";
                            }
                        }
                } else {
                    const auto map = PGNPaneScanners::parseRootVariationTrailingCommentsByPlyAndSAN(current->pgn);
                    if (auto a = map.find(anchor); a != map.end())
                        if (auto k = a->second.find(key); k != a->second.end())
                            if (auto m = k->second.find(offset); m != k->second.end() && !m->second.empty()) {
                                ctx.text = joinBlank(m->second);
                                fallback = "variationTrailingMap";
                            }
                }
            }
        }
    } else if (ply == 0) {
        ctx.intro = true;
        ctx.preceding = false;
        const std::string intro = prefillIntroComment();
        ctx.text = intro;
        if (const auto game = annotatedGame()) {
            // An intro that repeats the first move's comment is that comment: edit it there.
            const std::string trailing = prefillComment(1), preceding = prefillPrecedingComment(1);
            const std::string nIntro = normalizedForMatch(intro), nTrailing = normalizedForMatch(trailing);
            const std::string nPreceding = normalizedForMatch(preceding);
            EditorContext moveOne;
            moveOne.ply = 1;
            moveOne.replaceExisting = true;
            if (!nTrailing.empty() && (containsMoveScopedTag(intro) || nIntro == nTrailing)) {
                VLOG_DEBUG(Log::Category::UI,
                           "[COMMENT DEBUG] Rerouting intro edit to move-1 trailing comment due to duplicated intro content in game " +
                               game->id.uuidString());
                moveOne.text = trailing;
                editComment(std::move(moveOne));
                return LinkResult::handled;
            }
            if (!nPreceding.empty() && nIntro == nPreceding) {
                VLOG_DEBUG(Log::Category::UI,
                           "[COMMENT DEBUG] Rerouting intro edit to move-1 pre-comment due to duplicated intro content in game " +
                               game->id.uuidString());
                moveOne.preceding = true;
                moveOne.text = preceding;
                editComment(std::move(moveOne));
                return LinkResult::handled;
            }
        }
    } else {
        mainlineText();
    }
    if (PGNPaneScanners::isDirectiveOnlyClockComment(ctx.text)) {
        VLOG_DEBUG(Log::Category::UI, "[PGN] Ignoring edit request for clock-only PGN directive at ply " + std::to_string(ply));
        return LinkResult::handled;
    }
    if (Log::passes(LogKind::Debug)) {
        std::string label;
        if (!ctx.intro) {
            const auto g = annotatedGame();
            const int first = initialFullmoveNumber(g ? g->pgn : std::string(), false, std::nullopt);
            const auto shown = moves();
            if (!ctx.inVariation && ply >= 1 && ply - 1 < int(shown.size())) moveSAN = shown[std::size_t(ply - 1)].notation;
            label = std::to_string(first + (ply - 1) / 2) + (ply % 2 != 0 ? "." : "...") + moveSAN;
        }
        const std::string which = ctx.intro ? "intro" : pre ? "pre" : "post";
        const bool variationLocus = ctx.inVariation && fallback.rfind("mainline", 0) != 0 && current &&
                                    std::any_of(vm_.variations().begin(), vm_.variations().end(),
                                                [&](const GameVariationLine& l) { return l.id == *ctx.variationId; });
        VLOG_DEBUG(Log::Category::UI, ctx.intro ? "PGN comment clicked | move=intro | locus=mainline | which=intro | existing=\"" + ctx.text + "\""
                                                : "PGN comment clicked | move=" + label + " | locus=" +
                                                      (variationLocus ? "variation" : "mainline") + " | which=" + which +
                                                      " | existing=\"" + ctx.text + "\" | fallback=" + fallback);
    }
    editComment(std::move(ctx));
    return LinkResult::handled;
}

void PGNPaneModel::removeNAG(int nag, int ply) {
    if (vm_.isNAGSet(nag, ply)) vm_.toggleNAG(nag, ply);
    auto game = vm_.editableGameForCurrentMode();
    if (!game) return;
    const std::string edited = removeMainlineNAG(game->pgn, ply, nag);
    if (edited == game->pgn) return;
    game->pgn = edited;
    vm_.applyUpdatedGameForCurrentMode(*game);
    emit contentChanged();
}

// ---- comments -----------------------------------------------------------------------------------

std::string PGNPaneModel::prefillIntroComment() const {
    const auto game = displayedGame() ? displayedGame() : std::optional<ChessGame>(app_.scratchGame());
    const std::string intro = PGNCommentEditor::extractIntroCommentText(game->pgn);
    if (!blank(intro)) return intro;
    const auto map = GameModelCommentParsers::parseMainlineCommentsByPly(game->pgn);
    if (auto it = map.find(0); it != map.end()) return joinBlank(it->second);
    return {};
}

std::string PGNPaneModel::prefillComment(int ply) const {
    const auto game = displayedGame();
    if (!game) {
        VLOG_DEBUG(Log::Category::UI, "[COMMENT DEBUG] No current game for prefillComment at ply " + std::to_string(ply));
        return {};
    }
    const std::string text = PGNCommentEditor::extractTrailingCommentText(game->pgn, ply);
    if (!blank(text)) return text;
    const auto map = GameModelCommentParsers::parseMainlineCommentsByPly(game->pgn);
    if (auto it = map.find(ply); it != map.end() && !it->second.empty()) return joinBlank(it->second);
    return {};
}

std::string PGNPaneModel::prefillTrailingComment(int ply, bool inVariation, const std::optional<Uuid>& variationId) const {
    if (!inVariation) return prefillComment(ply);
    const auto game = displayedGame();
    if (!game || !variationId) return {};
    const auto line = vm_.resolveVariationContext(ply, variationId);
    if (!line) return {};
    const int offset = std::max(ply - line->startPly, 0);
    const std::string firstSAN = line->moves.empty() ? std::string() : line->moves.front().notation;
    if (const auto path = vm_.variationPathElements(line->id); path && !path->empty()) {
        if (const auto content = PGNCommentEditor::readVariationContent(game->pgn, *path)) {
            const std::string t = PGNCommentEditor::extractTrailingCommentInVariationContent(*content, offset);
            if (!blank(t)) return t;
        }
    }
    const std::string t = PGNCommentEditor::extractTrailingCommentInVariation(game->pgn, line->startPly, firstSAN, offset);
    if (!blank(t)) return t;
    const auto map = PGNPaneScanners::parseRootVariationTrailingCommentsByPlyAndSAN(game->pgn);
    if (auto a = map.find(line->startPly); a != map.end())
        if (auto k = a->second.find(PGNPaneScanners::firstMoveKey(firstSAN)); k != a->second.end())
            if (auto m = k->second.find(offset); m != k->second.end()) return joinBlank(m->second);
    return {};
}

std::string PGNPaneModel::prefillPrecedingComment(int ply) const {
    const auto game = app_.currentGame();
    return game ? PGNPaneScanners::prefillPrecedingComment(game->pgn, ply) : std::string();
}

void PGNPaneModel::beginIntroCommentEditing(const std::string& prefill) {
    EditorContext ctx;
    ctx.ply = 0;
    ctx.intro = true;
    ctx.text = prefill;
    editComment(std::move(ctx));
}

void PGNPaneModel::editComment(EditorContext context) {
    const std::string title = commentEditorTitle(context.intro, context.preceding, context.replaceExisting);
    if (const auto text = services_.editComment(title, context.text)) saveComment(context, *text);
}

void PGNPaneModel::saveComment(const EditorContext& c, const std::string& text) {
    if (!c.ply) return;
    const std::string t = neutralizeCommentBraces(text);
    if (c.intro) vm_.setIntroComment(t, true);
    else if (c.inVariation && c.preceding) vm_.setVariationPrecedingComment(*c.ply, c.variationId, t, c.replaceExisting);
    else if (c.inVariation) vm_.setVariationComment(*c.ply, c.variationId, t, true);
    else if (c.preceding) vm_.setPrecedingComment(*c.ply, t, c.replaceExisting);
    else vm_.setComment(*c.ply, t, true);
    emit contentChanged();
}

// ---- commands -----------------------------------------------------------------------------------

void PGNPaneModel::handleChessGameChanged(const std::string& action) {
    if (action == "saveGame") vm_.commitOverlaysToPGN();
    else if (action == "firstMove") vm_.jumpTo(0);
    else if (action == "previousMove") { if (!vm_.undoLastDeletion()) vm_.stepBackward(); }
    else if (action == "nextMove") vm_.stepForward();
    else if (action == "lastMove") { vm_.refreshTotalPly(); vm_.jumpTo(vm_.totalPly()); }
    else if (action == "redoMove") { if (!vm_.redoLastDeletion()) vm_.stepForward(); }
    else if (action == "truncateAfterCurrent") {
        const int p = vm_.currentPly();
        const auto v = vm_.activeVariationId();
        const std::string message = v ? "Delete moves in this variation after current?" : "Delete moves after current?";
        const std::string info = v ? "This will remove moves after ply " + std::to_string(p) +
                                         " in the selected variation only. You can undo this via Edit \u2192 Undo or Cmd\u2013Z."
                                   : "This will remove all mainline moves after ply " + std::to_string(p) +
                                         ". You can undo this via Edit \u2192 Undo or Cmd\u2013Z.";
        if (services_.alert(PaneServices::AlertStyle::warning, message, info, {"Delete", "Cancel"}) != 0) return;
        if (v) vm_.truncateVariationAfter(*v, vm_.currentPly());
        else vm_.deleteMovesAfterCurrentPly();
    } else if (action == "saveGameAs") handleSaveGameAs();
    else if (action == "saveGameAsPDF") handleSaveGameAsPDF();
    else if (action == "saveGameAsHTML") handleSaveGameAsHTML();
    else if (action == "exportPGN") handleExportPGN();
}


// ---- export -------------------------------------------------------------------------------------

std::optional<ChessGame> PGNPaneModel::gameForFileOperations() const { return displayedGame(); }

GamePaneExportDocument PGNPaneModel::currentGamePaneExportDocument(std::optional<bool> includeComments) const {
    const bool comments = includeComments.value_or(settings_.showPGNComments());
    const auto g = gameForFileOperations();
    const ChessGame game = g ? *g : app_.scratchGame();
    NotationRenderInput in = renderInput(&game, comments, true, g.has_value());
    in.mainline = g ? immediateMainlineMoves(*g, sources()) : moves();
    NotationText body = buildInlinePGNAttributed(in, renderContext(), settings_.renderSettings());
    if (g) appendResultToken(body, g->result);

    GamePaneExportDocument doc;
    doc.title = exportTitle(game);
    const int plies = g ? displayedPlyCount(*g) : static_cast<int>(moves().size());
    doc.metadataLines.push_back(exportDateEventMovesLine(game, plies));
    std::optional<std::vector<std::string>> shown;
    if (g)
        for (const auto& m : moves()) {
            if (!shown) shown.emplace();
            shown->push_back(m.notation);
        }
    if (const auto opening = openingInfo(game, shown)) doc.metadataLines.push_back("ECO " + opening->eco + " \u2022 " + opening->opening);
    doc.metadataLines.push_back(exportPlayersLine(game));
    doc.fen = exportFEN(game.pgn);
    doc.body = resolveColors(body, NotationPalette::defaultLight());
    return doc;
}

void PGNPaneModel::savePGN(bool exportCommand) {
    vm_.commitOverlaysToPGN();
    const auto game = exportCommand ? gameForFileOperations() : app_.currentGame();
    if (!game) {
        services_.alert(PaneServices::AlertStyle::warning, exportCommand ? "No Game to Export" : "No Game to Save",
                        exportCommand ? kNoGameToExport : "There is no active game to save.", {"OK"});
        return;
    }
    const auto path = services_.savePanel(suggestedPGNFileName(*game, exportCommand), "pgn", std::nullopt);
    if (!path) return;
    const std::string text = PGNExporter::exportGames({*game}, false);
    if (const auto error = services_.writeFile(*path, text)) {
        VLOG_ERROR(Log::Category::UI, std::string(exportCommand ? "[PGN] Failed to export game: " : "[PGN] Failed to save game: ") + *error);
        services_.alert(PaneServices::AlertStyle::critical, exportCommand ? "Export Failed" : "Save Failed", *error, {"OK"});
        return;
    }
    VLOG_DEBUG(Log::Category::UI, std::string(exportCommand ? "[PGN] Exported game to: " : "[PGN] Saved game to: ") + *path);
    showStatusMessage(exportCommand ? "Game exported" : "Game saved");
}

void PGNPaneModel::handleSaveGameAs() { savePGN(false); }
void PGNPaneModel::handleExportPGN() { savePGN(true); }

std::optional<std::string> PGNPaneModel::exportCurrentViewAsPDF(const std::string& path) {
    vm_.commitOverlaysToPGN();
    if (!gameForFileOperations() && moves().empty()) return std::string(kNoGameToExport);
    if (auto error = services_.writePDF(currentGamePaneExportDocument(std::nullopt), path)) return error;
    VLOG_DEBUG(Log::Category::UI, "[PGN] Exported Game pane PDF to: " + path);
    return std::nullopt;
}

std::optional<std::string> PGNPaneModel::exportCurrentViewAsHTML(const std::string& path) {
    vm_.commitOverlaysToPGN();
    if (!gameForFileOperations() && moves().empty()) return std::string(kNoGameToExport);
    const std::string html = GamePaneHTMLRenderer(currentGamePaneExportDocument(std::nullopt)).render();
    if (auto error = services_.writeFile(path, html)) return error;
    VLOG_DEBUG(Log::Category::UI, "[PGN] Exported Game pane HTML to: " + path);
    return std::nullopt;
}

void PGNPaneModel::exportWithPanel(bool pdf) {
    const char* failTitle = pdf ? "Save PDF Failed" : "Save HTML Failed";
    std::optional<std::string> folder;
    if (pdf) {
        std::string error;
        folder = services_.pdfFolder(&error);
        if (!folder) {
            VLOG_ERROR(Log::Category::UI, "[PGN] Failed to save PDF: " + error);
            services_.alert(PaneServices::AlertStyle::critical, failTitle, error, {"OK"});
            return;
        }
    }
    const auto path = services_.savePanel(suggestedExportFileName(gameForFileOperations(), pdf ? ".pdf" : ".html"),
                                          pdf ? "pdf" : "html", folder);
    if (!path) return;
    if (const auto error = pdf ? exportCurrentViewAsPDF(*path) : exportCurrentViewAsHTML(*path)) {
        VLOG_ERROR(Log::Category::UI, std::string(pdf ? "[PGN] Failed to save PDF: " : "[PGN] Failed to save HTML: ") + *error);
        services_.alert(PaneServices::AlertStyle::critical, failTitle, *error, {"OK"});
        return;
    }
    showStatusMessage(pdf ? "PDF exported" : "HTML exported");
}

void PGNPaneModel::handleSaveGameAsPDF() { exportWithPanel(true); }
void PGNPaneModel::handleSaveGameAsHTML() { exportWithPanel(false); }

std::optional<ChessGame> PGNPaneModel::gameToPrint() {
    if (!app_.currentGame()) {
        services_.alert(PaneServices::AlertStyle::warning, "No Game to Print", "There is no active game to print.", {"OK"});
        return std::nullopt;
    }
    vm_.commitOverlaysToPGN();
    return app_.currentGame();
}

}  // namespace velmora::notation
