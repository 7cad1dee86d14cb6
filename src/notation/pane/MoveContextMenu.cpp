#include "notation/pane/MoveContextMenu.h"

#include "annotations/GText.h"
#include "annotations/PGNCommentEditor.h"
#include "game/GameViewModel.h"

#include <set>

namespace velmora::notation {

using Kind = MoveContextAction::Kind;

bool MoveContextAction::isCommentEditing() const {
    return kind == Kind::editComment || kind == Kind::editPrecedingComment || kind == Kind::editIntroComment ||
           kind == Kind::insertComment || kind == Kind::insertPrecedingComment || kind == Kind::insertIntroComment;
}

bool MoveContextAction::isAI() const {
    return kind == Kind::aiAnnotateAppend || kind == Kind::aiAnnotateReplace || kind == Kind::aiAnnotateNextAppend ||
           kind == Kind::aiAnnotateNextReplace || kind == Kind::aiRewriteTranslate;
}

MenuItemDescriptor MenuItemDescriptor::separator() {
    MenuItemDescriptor d;
    d.title = "-";
    d.isSeparator = true;
    return d;
}

namespace {

MenuItemDescriptor leaf(std::string title, MoveContextAction action, bool enabled = true, bool destructive = false) {
    MenuItemDescriptor d;
    d.title = std::move(title);
    d.action = std::move(action);
    d.enabled = enabled;
    d.destructive = destructive;
    return d;
}

MenuItemDescriptor submenu(std::string title, std::vector<MenuItemDescriptor> children) {
    MenuItemDescriptor d;
    d.title = std::move(title);
    d.children = std::move(children);
    return d;
}

MoveContextAction withVariation(Kind kind, const std::optional<Uuid>& id) {
    MoveContextAction a = MoveContextAction::of(kind);
    a.variationId = id;
    return a;
}

MoveContextAction nag(int number) {
    MoveContextAction a = MoveContextAction::of(Kind::toggleNAG);
    a.nag = number;
    return a;
}

MoveContextAction label(std::string text) {
    MoveContextAction a = MoveContextAction::of(Kind::addShortComment);
    a.label = std::move(text);
    return a;
}

MoveContextAction engineEval(bool includeWDL) {
    MoveContextAction a = MoveContextAction::of(Kind::addEngineEvalComment);
    a.includeWDL = includeWDL;
    return a;
}

struct SymbolEntry {
    const char* title;
    int nag;            // 0: not a NAG
    const char* label;  // a short comment, or nullptr
};

// nag -1: a separator; nag -2: zugzwang (26 or 27 by the side to move).
constexpr SymbolEntry kSymbols[] = {
    {"!  Good move", 1, nullptr},
    {"?  Poor move", 2, nullptr},
    {"!! Very good move", 3, nullptr},
    {"?? Very poor move", 4, nullptr},
    {"!? Interesting move", 5, nullptr},
    {"?! Questionable move", 6, nullptr},
    {"\u25A1  Only move", 7, nullptr},
    {nullptr, -1, nullptr},
    {"=  Equal position", 9, nullptr},
    {"\u221E  Unclear position", 12, nullptr},
    {"\u2A72  White slightly better", 13, nullptr},
    {"\u2A71  Black slightly better", 14, nullptr},
    {"\u00B1  White better", 15, nullptr},
    {"\u2213  Black better", 16, nullptr},
    {"+/\u2212 White much better", 17, nullptr},
    {"\u2212/+ Black much better", 18, nullptr},
    {"+- White decisive advantage", 19, nullptr},
    {"-+ Black decisive advantage", 20, nullptr},
    {"\u2248  Drawish position", 25, nullptr},
    {nullptr, -1, nullptr},
    {"\u2192 With initiative", 140, nullptr},
    {"\u2191 With attack", 141, nullptr},
    {"\u21C6 With counterplay", 142, nullptr},
    {"Z Zugzwang", -2, nullptr},
    {"\u23F3 Time pressure", 143, nullptr},
    {"\u0394 With the idea", 0, "With the idea"},
    {"\u27E1 Better was", 0, "Better was"},
    {"N Novelty", 0, "Novelty"},
    {"\u2299 Weak point", 0, "Weak point"},
};

const char* kNoAI = "AI commentary is not available in this version.";

std::optional<std::string> aiUnavailable(const MoveContextServices* services) {
    return services ? services->aiUnavailableReason() : std::optional<std::string>(kNoAI);
}

std::optional<ChessGame> displayedGame(const GameViewModel& vm) {
    if (const GameAppState* state = vm.appState())
        if (auto g = state->currentGame()) return g;
    return vm.currentGame();
}

void removeShortComments(GameViewModel& vm, const std::function<bool(int)>& which) {
    std::vector<std::pair<int, std::string>> doomed;
    for (const auto& [ply, list] : vm.userShortCommentsByPly())
        if (which(ply))
            for (const auto& t : list) doomed.emplace_back(ply, t);
    // addShortComment takes an equal text out again.
    for (const auto& [ply, t] : doomed) vm.addShortComment(t, ply);
}

}  // namespace

std::vector<MenuItemDescriptor> MoveContextMenuFactory::menu(int ply, bool inVariation, const std::optional<Uuid>& variationId,
                                                             const GameViewModel& vm, const MoveContextServices* services) {
    const bool canEditMoveComment = !inVariation || variationId.has_value();
    const bool atGameStart = !inVariation && (ply == 0 || ply == 1);
    bool variationExists = false;
    if (variationId)
        for (const auto& line : vm.variations())
            if (line.id == *variationId) {
                variationExists = true;
                break;
            }
    const auto nags = vm.userNAGsByPly().find(ply);
    const auto shorts = vm.userShortCommentsByPly().find(ply);
    const bool hasSymbol = (nags != vm.userNAGsByPly().end() && !nags->second.empty()) ||
                           (shorts != vm.userShortCommentsByPly().end() && !shorts->second.empty()) || vm.hasBaselineSymbol(ply);

    std::vector<MenuItemDescriptor> out;
    out.push_back(submenu("Insert", {
        leaf("Comment", MoveContextAction::of(Kind::insertComment), canEditMoveComment),
        leaf("Preceding Comment", MoveContextAction::of(Kind::insertPrecedingComment), canEditMoveComment),
        leaf("Intro Comment", MoveContextAction::of(Kind::insertIntroComment), atGameStart),
        MenuItemDescriptor::separator(),
        leaf("Engine Eval Comment", engineEval(false)),
        leaf("Engine Eval + W/D/L Comment", engineEval(true)),
    }));
    out.push_back(submenu("Remove", {
        leaf("Comment", MoveContextAction::of(Kind::removeTrailingComment)),
        leaf("Preceding Comment", MoveContextAction::of(Kind::removePrecedingComment)),
        leaf("Intro Comment", MoveContextAction::of(Kind::removeIntroComment), atGameStart),
        leaf("Engine Eval Comment", MoveContextAction::of(Kind::removeEngineEvalComment)),
        MenuItemDescriptor::separator(),
        leaf("Variation", withVariation(Kind::removeVariation, variationId), variationExists, true),
        leaf("Next Moves", withVariation(Kind::removeNextMoves, variationId), true, true),
        MenuItemDescriptor::separator(),
        leaf("Current symbol", MoveContextAction::of(Kind::removeCurrent), hasSymbol),
        leaf("All previous moves", MoveContextAction::of(Kind::removePrevious)),
        leaf("All next moves", MoveContextAction::of(Kind::removeNext)),
        MenuItemDescriptor::separator(),
        leaf("All variations", MoveContextAction::of(Kind::removeAllVariations), true, true),
        leaf("All comments", MoveContextAction::of(Kind::removeAllComments), true, true),
        leaf("All special comments", MoveContextAction::of(Kind::removeAllSpecialComments), true, true),
        leaf("All symbols", MoveContextAction::of(Kind::removeAllSymbols), true, true),
        MenuItemDescriptor::separator(),
        leaf("All except moves", MoveContextAction::of(Kind::removeAllExceptMoves), true, true),
    }));
    std::vector<MenuItemDescriptor> symbols;
    for (const auto& e : kSymbols) {
        if (e.nag == -1) {
            symbols.push_back(MenuItemDescriptor::separator());
            continue;
        }
        MenuItemDescriptor d;
        if (e.nag == -2) {
            d = leaf(e.title, MoveContextAction::of(Kind::toggleZugzwang));
            if (vm.isNAGSet(26, ply) || vm.isNAGSet(27, ply)) d.state = MenuItemDescriptor::State::on;
        } else if (e.label) {
            d = leaf(e.title, label(e.label));
            if (vm.hasShortComment(e.label, ply)) d.state = MenuItemDescriptor::State::on;
        } else {
            d = leaf(e.title, nag(e.nag));
            if (vm.isNAGSet(e.nag, ply)) d.state = MenuItemDescriptor::State::on;
        }
        symbols.push_back(std::move(d));
    }
    out.push_back(submenu("Set Symbol", std::move(symbols)));
    out.push_back(submenu("Comment", {
        leaf("Edit\u2026", MoveContextAction::of(Kind::editComment), canEditMoveComment),
        leaf("Edit Preceding Comment\u2026", MoveContextAction::of(Kind::editPrecedingComment), canEditMoveComment),
        leaf("Edit Intro Comment\u2026", MoveContextAction::of(Kind::editIntroComment), atGameStart),
    }));
    out.push_back(leaf("Promote Variation", withVariation(Kind::promoteVariation, variationId), variationExists && !vm.isTrainingMode()));

    std::vector<MenuItemDescriptor> ai = {
        leaf("Annotate (Append)", MoveContextAction::of(Kind::aiAnnotateAppend)),
        leaf("Annotate (Replace)", MoveContextAction::of(Kind::aiAnnotateReplace)),
        MenuItemDescriptor::separator(),
        leaf("Rewrite/Translate", MoveContextAction::of(Kind::aiRewriteTranslate)),
    };
    const std::optional<std::string> aiMissing = aiUnavailable(services);
    if (aiMissing)
        for (auto& d : ai)
            if (!d.isSeparator) {
                d.enabled = false;
                d.unavailableReason = *aiMissing;
            }
    out.push_back(submenu("AI", std::move(ai)));
    return out;
}

void MoveContextActionDispatcher::dispatch(int ply, bool inVariation, const std::optional<Uuid>& variationId,
                                           const MoveContextAction& action, GameViewModel& vm, MoveContextServices* services,
                                           const Confirm& confirm) {
    switch (action.kind) {
    case Kind::removeVariation:
        if (!action.variationId) return;
        confirm("Remove variation?", "This will delete the selected variation branch.",
                [&vm, id = *action.variationId] { vm.removeVariation(id); });
        return;
    case Kind::removeNextMoves:
        if (!action.variationId) {
            confirm("Delete next moves?", "This will remove mainline moves after ply " + std::to_string(ply) + ".",
                    [&vm, ply] { vm.truncateMainlineAfter(ply); });
        } else {
            confirm("Delete next moves?", "This will remove moves after ply " + std::to_string(ply) + " in the selected variation.",
                    [&vm, ply, id = *action.variationId] { vm.truncateVariationAfter(id, ply); });
        }
        return;
    case Kind::promoteVariation:
        if (action.variationId) vm.promoteVariation(*action.variationId);
        return;
    case Kind::toggleNAG:
        vm.toggleNAG(action.nag, ply);
        return;
    case Kind::addShortComment:
        vm.addShortComment(action.label, ply);
        return;
    case Kind::addEngineEvalComment: {
        const auto comment = services ? services->engineEvaluationComment(action.includeWDL) : std::nullopt;
        if (!comment) {
            if (services) services->warn("No Engine Analysis Available", "Please start the engine and wait for analysis to complete.");
            return;
        }
        vm.addShortComment(*comment, ply);
        return;
    }
    case Kind::removeCurrent: {
        if (const auto it = vm.userNAGsByPly().find(ply); it != vm.userNAGsByPly().end())
            for (int n : std::set<int>(it->second)) vm.toggleNAG(n, ply);
        removeShortComments(vm, [ply](int p) { return p == ply; });
        vm.removeSymbolsFromPGN(ply);
        return;
    }
    case Kind::removePrevious:
        vm.removeNAGsBefore(ply);
        removeShortComments(vm, [ply](int p) { return p < ply; });
        return;
    case Kind::removeNext:
        vm.removeNAGsAfter(ply);
        removeShortComments(vm, [ply](int p) { return p > ply; });
        return;
    case Kind::removeAllVariations:
        confirm("Remove all variations?", "This will delete all variation branches from the game PGN, keeping only the mainline.",
                [&vm] { vm.removeAllVariationsFromPGN(); });
        return;
    case Kind::removeAllComments:
        confirm("Remove all comments?", "This clears only user short comment tokens attached in this session.",
                [&vm] { removeShortComments(vm, [](int) { return true; }); });
        return;
    case Kind::removeAllSpecialComments:
        confirm("Remove all special comments?", "This clears user arrows and stars added in this session (keeps parsed ones).",
                [&vm] {
                    vm.clearUserArrows();
                    vm.clearUserSquares();
                    vm.updateCurrentAnnotations();
                });
        return;
    case Kind::removeAllSymbols:
        confirm("Remove all symbols?", "This clears all user move symbols set in this session.", [&vm] {
            vm.removeNAGsAfter(-1);  // every ply
        });
        return;
    case Kind::removeAllExceptMoves:
        confirm("Clear all overlays?", "This clears symbols, user comments, and user highlights (does not modify source PGN).",
                [&vm] { vm.clearAllOverlaysExceptMoves(); });
        return;
    case Kind::editComment:
    case Kind::editPrecedingComment:
    case Kind::editIntroComment:
    case Kind::insertComment:
    case Kind::insertPrecedingComment:
    case Kind::insertIntroComment:
        return;  // the pane opens the comment editor
    case Kind::removeTrailingComment:
        if (ply != 0) {
            vm.removeTrailingComment(ply);
        } else {
            const auto game = displayedGame(vm);
            const std::string after = game ? text::trim(PGNCommentEditor::extractTrailingCommentText(game->pgn, 1)) : std::string();
            if (!after.empty()) vm.removeTrailingComment(1);
            else vm.removeIntroComment();
        }
        return;
    case Kind::removePrecedingComment:
        if (ply != 0) vm.removePrecedingComment(ply);
        else vm.removeIntroComment();
        return;
    case Kind::removeIntroComment:
        vm.removeIntroComment();
        return;
    case Kind::toggleZugzwang:
        vm.toggleNAG(ply % 2 == 0 ? 26 : 27, ply);
        return;
    case Kind::aiAnnotateAppend:
    case Kind::aiAnnotateReplace:
    case Kind::aiAnnotateNextAppend:
    case Kind::aiAnnotateNextReplace:
    case Kind::aiRewriteTranslate: {
        const auto missing = aiUnavailable(services);
        if (missing) {
            if (services) services->warn("AI Not Available", *missing);
            return;
        }
        if (action.kind == Kind::aiRewriteTranslate) {
            services->requestAIRewriteTranslate(ply, inVariation, variationId);
            return;
        }
        const bool replace = action.kind == Kind::aiAnnotateReplace || action.kind == Kind::aiAnnotateNextReplace;
        const bool next = action.kind == Kind::aiAnnotateNextAppend || action.kind == Kind::aiAnnotateNextReplace;
        services->requestAIAnnotation(ply, replace, next, inVariation, variationId);
        return;
    }
    case Kind::removeEngineEvalComment:
        vm.removeEngineEvaluationComments(ply);
        vm.removeAnalysisFromComment(ply);
        return;
    }
}

}  // namespace velmora::notation
