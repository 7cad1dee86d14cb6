#pragma once
// The notation pane without its widgets: which game and text it shows, the folded variations,
// the cached main line, link dispatch, comment editing, the game commands sent to the pane, the
// export documents and the save and export commands. The pane's view draws what render() gives
// and passes clicks and commands here; alerts, panels and file writing go through PaneServices.
#include <QObject>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QVariant>

#include "books/OTBModel.h"
#include "game/GameHosts.h"
#include "game/GameViewModel.h"
#include "notation/DisplayedMainline.h"
#include "notation/GamePaneExportDocument.h"
#include "notation/InlineNotationRenderer.h"
#include "notation/IntroComment.h"
#include "notation/pane/MoveContextMenu.h"
#include "notation/SpeechText.h"
#include "pgn/OpeningLabels.h"

namespace velmora::notation {

// The settings and colours the pane reads (keys "ui_pgnFontScale", "ui_pgnIndentUnitPoints", …).
class NotationPaneSettings {
public:
    virtual ~NotationPaneSettings() = default;
    virtual NotationRenderSettings renderSettings() const = 0;
    virtual bool showPGNComments() const = 0;  // "ui_showPGNComments"
    virtual NotationPalette palette() const = 0;
    // "ui_interfaceFontScale": the pane's other texts.
    virtual double interfaceFontScale() const { return 1; }
    // Moves read aloud during playback ("ui_pgnSpeakMoves") and the voice settings.
    virtual SpeechSettings speechSettings() const { return {}; }
    // The repertoire tree last built or loaded, and the file it came from.
    virtual std::shared_ptr<const OTBFileModel> openingTreeBuiltModel() const { return nullptr; }
    virtual std::optional<std::string> openingTreeBuiltModelSourcePath() const { return std::nullopt; }
};

// What the pane asks of the desktop: alerts, the comment editor, save panels and file writing.
class PaneServices {
public:
    enum class AlertStyle { informational, warning, critical };
    virtual ~PaneServices() = default;
    // The index of the button chosen (-1: closed otherwise).
    virtual int alert(AlertStyle style, const std::string& message, const std::string& informative,
                      const std::vector<std::string>& buttons) = 0;
    // The edited text, or none when cancelled.
    virtual std::optional<std::string> editComment(const std::string& title, const std::string& text) = 0;
    // A chosen path, or none when cancelled. `extension` is "pgn", "pdf" or "html".
    virtual std::optional<std::string> savePanel(const std::string& suggestedName, const std::string& extension,
                                                 const std::optional<std::string>& directory) = 0;
    // Writes the document as a paginated PDF; an error text on failure (the old file stays).
    virtual std::optional<std::string> writePDF(const GamePaneExportDocument& document, const std::string& path) = 0;
    // Writes bytes atomically; an error text on failure (the old file stays).
    virtual std::optional<std::string> writeFile(const std::string& path, const std::string& bytes) = 0;
    // The folder of the PDFs role, or an error text.
    virtual std::optional<std::string> pdfFolder(std::string* error) = 0;
};

class PGNPaneModel : public QObject {
    Q_OBJECT
public:
    enum class LinkResult { handled, systemAction };

    struct Rendered {
        NotationText text;
        NotationRenderInput input;  // kept for moving the highlight
        std::string scrollToken;
        std::string commentScrollLink;
        bool gameLayout = false;
    };

    PGNPaneModel(GameViewModel& viewModel, GameAppState& appState, NotationPaneSettings& settings, PaneServices& services,
                 QObject* parent = nullptr);

    // ---- content ----
    Rendered render() const;
    std::vector<ChessMove> moves() const;
    bool startsBlack() const;
    std::optional<ChessGame> displayedGame() const;  // AppState's current game, else the model's

    // ---- state ----
    const std::set<std::string>& expandedVarKeys() const { return expandedVarKeys_; }
    const std::optional<std::string>& transientSelectedVarKey() const { return transientSelectedVarKey_; }
    const std::optional<std::string>& statusMessage() const { return statusMessage_; }
    bool isShowingStatusMessage() const { return isShowingStatusMessage_; }
    struct Progress {
        int completed = 0, total = 0;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    bool isTranslating() const { return isTranslating_; }
    Progress translationProgress() const { return translationProgress_; }
    bool isAnnotatingAIErrors() const { return isAnnotatingAIErrors_; }
    Progress aiErrorsProgress() const { return aiErrorsProgress_; }
    const std::optional<Uuid>& narrationScrollToken() const { return narrationScrollToken_; }

    // ---- intro comment card ----
    IntroCommentDisplayMode introCommentDisplayMode() const { return introCommentDisplayMode_; }
    void setIntroCommentDisplayMode(IntroCommentDisplayMode mode);
    // The card of the shown game (the scratch game on the scratch board); none while comments are
    // hidden or the game has no intro comment.
    std::optional<IntroCommentPresentationModel> introCommentPresentation() const;
    // "Delete Intro Comment" of the header: the comment removed, the card back to its preview.
    void deleteIntroComment();

    // ---- header: players and opening ----
    // The opening shown for the game: the loaded repertoire tree's annotation at the board's
    // position, the game's tags and moves, the ECO classification, and the split file's name.
    std::optional<OpeningLabel> openingInfo(const ChessGame& game, const std::optional<std::vector<std::string>>& sanMoves) const;
    std::optional<OpeningLabel> openingInfoFromLoadedRepertoirePosition() const;
    std::optional<std::string> splitFileOpeningNameForCurrentMainlinePosition(const std::optional<std::string>& expected) const;
    bool currentBoardMatchesDisplayedMainline() const;
    int displayedPlyCount(const ChessGame& game) const;
    // Leaves the variation shown on the board for the main line at its branch point.
    void exitVariation();

    // ---- reactions ----
    LinkResult handlePGNLink(const std::string& url);
    void handleChessGameChanged(const std::string& action);
    void handleGameLoaded(const std::optional<ChessGame>& game, bool positionAware);
    void handleCurrentGameIdChanged();
    void refreshCachedMainlineFromCurrentGame();
    void onAppearSync();
    void expandVariationPath(const Uuid& id);

    // ---- AI jobs, narration, speech and duplicate lines (notification objects as posted) ----
    void speakMoveIfNeeded(int ply);
    void handlePGNTranslateProgress(const QVariant& object);
    void handlePGNTranslateCompleted(const QVariant& object);
    void handlePGNTranslateCancelled();
    void handleAIErrorsProgress(const QVariant& object);
    void handleAIErrorsCompleted(const QVariant& object);
    void handleAIErrorsCancelled(const QVariant& object);
    void handleAIErrorsFailed(const QVariant& object);
    void handleAINarrationCommentsAdded(const QVariant& object);
    void handleDeleteDuplicateVariationsCommand();
    // The speech output (none: moves are never spoken); owned by the caller.
    void setSpeechService(SpeechService* service) { speech_ = service; }

    // ---- move context menu ----
    struct MoveContext {
        bool inVariation = false;
        std::optional<Uuid> variationId;
        friend bool operator==(const MoveContext&, const MoveContext&) = default;
    };
    MoveContext resolvedMoveContext(bool inVariation, const std::optional<Uuid>& variationId,
                                    const std::optional<std::string>& variationSignature) const;
    std::vector<MenuItemDescriptor> moveContextMenu(int ply, bool inVariation, const std::optional<Uuid>& variationId,
                                                    const std::optional<std::string>& variationSignature) const;
    // Opens the comment editor for the six editing commands, passes the others to the dispatcher
    // (removals are confirmed first).
    void routeMoveContextAction(int ply, bool inVariation, const std::optional<Uuid>& variationId,
                                const std::optional<std::string>& variationSignature, const MoveContextAction& action);
    // AI requests and the running analysis for the menu (none: AI entries disabled with a reason).
    void setMoveContextServices(MoveContextServices* services) { menuServices_ = services; }

    // ---- comment editing ----
    struct EditorContext {
        std::optional<int> ply;
        std::string text;
        bool preceding = false;
        bool intro = false;
        bool replaceExisting = true;
        bool inVariation = false;
        std::optional<Uuid> variationId;
    };
    // Opens the editor on a context and writes what it returns.
    void editComment(EditorContext context);
    // Writes the edited text where the context says ("{" and "}" cannot end the comment early).
    void saveComment(const EditorContext& context, const std::string& text);
    std::string prefillIntroComment() const;
    std::string prefillComment(int ply) const;
    std::string prefillPrecedingComment(int ply) const;
    void beginIntroCommentEditing(const std::string& prefill);
    std::string prefillTrailingComment(int ply, bool inVariation, const std::optional<Uuid>& variationId) const;

    // ---- export ----
    std::optional<ChessGame> gameForFileOperations() const;
    GamePaneExportDocument currentGamePaneExportDocument(std::optional<bool> includeComments) const;
    // The save and export commands; failures show an alert and keep any existing file.
    void handleSaveGameAs();
    void handleExportPGN();
    void handleSaveGameAsPDF();
    void handleSaveGameAsHTML();
    std::optional<std::string> exportCurrentViewAsPDF(const std::string& path);
    std::optional<std::string> exportCurrentViewAsHTML(const std::string& path);
    // Marks committed first, then the game as it then stands (none: "No Game to Print" shown).
    std::optional<ChessGame> gameToPrint();

    // Shows the banner; with autoHide it goes 2 s later (whatever message it then shows).
    void showStatusMessage(const std::string& message, bool autoHide = true);

signals:
    // The shown text must be rebuilt (a fold, a cache or state change).
    void contentChanged();
    void statusMessageChanged();
    // Job flags and progress, the intro card's mode, the narration scroll token.
    void paneStateChanged();

private:
    MainlineSources sources() const;
    void setCacheFrom(const ChessGame& game);
    void clearCache();
    std::optional<Uuid> keyGameId() const;
    void synchronizePlaybackModelForDisplayedGameIfNeeded();
    NotationRenderInput renderInput(const ChessGame* game, bool includeComments, bool expandAll, bool gameLayout) const;
    NotationRenderContext renderContext() const;
    void removeNAG(int nag, int ply);
    std::optional<ChessGame> annotatedGame() const;
    LinkResult handleCommentLink(int ply, const std::optional<std::string>& var, bool pre);
    std::string precedingCommentForMenu(int ply, const MoveContext& context) const;
    void setStatusVisible(bool visible);
    void later(int ms, std::function<void()> run);
    void savePGN(bool exportCommand);
    void exportWithPanel(bool pdf);

    GameViewModel& vm_;
    GameAppState& app_;
    NotationPaneSettings& settings_;
    PaneServices& services_;
    std::set<std::string> expandedVarKeys_;
    std::optional<std::string> transientSelectedVarKey_;
    CachedMainline cache_;
    std::optional<std::string> statusMessage_;
    bool isShowingStatusMessage_ = false;
    bool isTranslating_ = false;
    Progress translationProgress_;
    bool isAnnotatingAIErrors_ = false;
    Progress aiErrorsProgress_;
    std::optional<Uuid> narrationScrollToken_;
    IntroCommentDisplayMode introCommentDisplayMode_ = IntroCommentDisplayMode::preview;
    SpeechService* speech_ = nullptr;
    MoveContextServices* menuServices_ = nullptr;
};

// The comment text as written into PGN: "}" becomes ")" and "{" becomes "(", so a typed brace
// never ends the comment early or opens a new one.
std::string neutralizeCommentBraces(std::string_view text);
// The PGN text with one NAG removed from the mainline move of the ply.
std::string removeMainlineNAG(std::string_view pgn, int ply, int nag);

}  // namespace velmora::notation
