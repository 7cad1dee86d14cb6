#pragma once
// The move context menu of the notation pane, free of widgets: its commands, the description of
// its entries built from the game model's state, and the dispatcher that carries a command out on
// the game model (asking first before anything is deleted). The pane turns the descriptors into a
// QMenu and handles the six comment-editing commands itself.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chess/Uuid.h"

namespace velmora {
class GameViewModel;
}

namespace velmora::notation {

struct MoveContextAction {
    enum class Kind {
        removeVariation, removeNextMoves, promoteVariation, toggleNAG, addShortComment, addEngineEvalComment,
        removeCurrent, removePrevious, removeNext, removeAllVariations, removeAllComments, removeAllSpecialComments,
        removeAllSymbols, removeAllExceptMoves, editComment, editPrecedingComment, editIntroComment, insertComment,
        insertPrecedingComment, insertIntroComment, removeTrailingComment, removePrecedingComment, removeIntroComment,
        toggleZugzwang, aiAnnotateAppend, aiAnnotateReplace, aiAnnotateNextAppend, aiAnnotateNextReplace,
        aiRewriteTranslate, removeEngineEvalComment
    };
    Kind kind = Kind::editComment;
    std::optional<Uuid> variationId;  // removeVariation, removeNextMoves, promoteVariation
    int nag = 0;                      // toggleNAG
    std::string label;                // addShortComment
    bool includeWDL = false;          // addEngineEvalComment

    static MoveContextAction of(Kind kind) { return {kind, std::nullopt, 0, {}, false}; }
    bool isCommentEditing() const;
    bool isAI() const;
    friend bool operator==(const MoveContextAction&, const MoveContextAction&) = default;
};

struct MenuItemDescriptor {
    enum class State { off, on, mixed };
    std::string title;
    State state = State::off;
    bool enabled = true;
    bool destructive = false;
    bool isSeparator = false;
    std::optional<MoveContextAction> action;
    std::optional<std::vector<MenuItemDescriptor>> children;
    // Why a disabled entry cannot be used (shown as its tooltip); empty when it can.
    std::string unavailableReason;

    static MenuItemDescriptor separator();
    friend bool operator==(const MenuItemDescriptor&, const MenuItemDescriptor&) = default;
};

// What the program can do for the AI and engine-evaluation commands. Without a provider the AI
// entries are disabled with a reason, and the engine comment explains that there is no analysis.
class MoveContextServices {
public:
    virtual ~MoveContextServices() = default;
    // None: AI commentary can be requested; otherwise why it cannot.
    virtual std::optional<std::string> aiUnavailableReason() const = 0;
    virtual void requestAIAnnotation(int ply, bool replace, bool next, bool inVariation, const std::optional<Uuid>& variationId) = 0;
    virtual void requestAIRewriteTranslate(int ply, bool inVariation, const std::optional<Uuid>& variationId) = 0;
    // The running analysis as a short comment (" sf16 +0.35 "), or none when there is none.
    virtual std::optional<std::string> engineEvaluationComment(bool includeWDL) const = 0;
    // A warning with one "OK" button.
    virtual void warn(const std::string& message, const std::string& informative) = 0;
};

struct MoveContextMenuFactory {
    // The six top-level entries: Insert, Remove, Set Symbol, Comment, Promote Variation, AI.
    static std::vector<MenuItemDescriptor> menu(int ply, bool inVariation, const std::optional<Uuid>& variationId,
                                                const GameViewModel& viewModel, const MoveContextServices* services);
};

struct MoveContextActionDispatcher {
    // Asks (title, message) and runs the action only when the user agrees.
    using Confirm = std::function<void(const std::string& title, const std::string& message, const std::function<void()>& run)>;
    static void dispatch(int ply, bool inVariation, const std::optional<Uuid>& variationId, const MoveContextAction& action,
                         GameViewModel& viewModel, MoveContextServices* services, const Confirm& confirm);
};

}  // namespace velmora::notation
