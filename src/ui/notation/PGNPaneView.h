#pragma once
// The notation pane (pane kind "pgn"): the players, the intro comment, the rendered movetext in
// its own text view, and a status line. It draws what PGNPaneModel renders, moves only the
// highlight when only the shown ply or line changed, and answers the model's questions with the
// desktop's alerts, panels, PDF writer and atomic file writes.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "notation/pane/PGNPaneModel.h"
#include "ui/notation/NotationTextView.h"
#include "ui/notation/PaneHeader.h"

class QPrinter;

namespace velmora {
class AppState;
namespace workspace {
class PaneViewRegistry;
}
}  // namespace velmora

namespace velmora::notation {

// The pane's settings read from the application state under their keys.
class AppStateNotationSettings : public NotationPaneSettings {
public:
    explicit AppStateNotationSettings(AppState& appState) : app_(appState) {}
    NotationRenderSettings renderSettings() const override;
    bool showPGNComments() const override;
    NotationPalette palette() const override;
    double interfaceFontScale() const override;
    SpeechSettings speechSettings() const override;
    std::shared_ptr<const OTBFileModel> openingTreeBuiltModel() const override;
    std::optional<std::string> openingTreeBuiltModelSourcePath() const override;

private:
    AppState& app_;
};

// The desktop has no AI commentary service and no analysis link for the menu yet: the AI entries
// say so, and the engine comment explains that no analysis is available.
class DesktopMoveContextServices : public MoveContextServices {
public:
    explicit DesktopMoveContextServices(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> aiUnavailableReason() const override;
    void requestAIAnnotation(int, bool, bool, bool, const std::optional<Uuid>&) override {}
    void requestAIRewriteTranslate(int, bool, const std::optional<Uuid>&) override {}
    std::optional<std::string> engineEvaluationComment(bool) const override { return std::nullopt; }
    void warn(const std::string& message, const std::string& informative) override;

private:
    QPointer<QWidget> parent_;
};

// Alerts and panels through the dialog seams, PDFs through GamePanePDFRenderer, files written atomically.
class DesktopPaneServices : public PaneServices {
public:
    explicit DesktopPaneServices(QWidget* parent) : parent_(parent) {}
    int alert(AlertStyle style, const std::string& message, const std::string& informative,
              const std::vector<std::string>& buttons) override;
    std::optional<std::string> editComment(const std::string& title, const std::string& text) override;
    std::optional<std::string> savePanel(const std::string& suggestedName, const std::string& extension,
                                         const std::optional<std::string>& directory) override;
    std::optional<std::string> writePDF(const GamePaneExportDocument& document, const std::string& path) override;
    std::optional<std::string> writeFile(const std::string& path, const std::string& bytes) override;
    std::optional<std::string> pdfFolder(std::string* error) override;

private:
    QPointer<QWidget> parent_;
};

class PGNPaneView : public QWidget {
    Q_OBJECT
public:
    PGNPaneView(GameViewModel& viewModel, GameAppState& appState, NotationPaneSettings& settings, QWidget* parent = nullptr);
    ~PGNPaneView() override;

    PGNPaneModel& model() { return *model_; }
    NotationTextView& textView() { return *text_; }
    PaneHeader& header() { return *header_; }
    IntroCommentCard& introCard() { return *intro_; }
    QLabel& statusBanner() { return *status_; }
    // The move context menu for a right-click on the text (the caller owns the menu).
    QMenu* buildMoveContextMenu(const ContextHit& hit);
    // Renders everything again, or (only ply or line changed) moves the highlight.
    void refresh();
    void refreshHighlight();
    // Prints the displayed game to the printer (marks committed first); false without a game.
    bool printCurrentGame(QPrinter& printer);

private:
    void refreshHeader();
    void showStatus();

    GameViewModel& vm_;
    NotationPaneSettings& settings_;
    std::unique_ptr<DesktopPaneServices> services_;
    std::unique_ptr<DesktopMoveContextServices> menuServices_;
    std::unique_ptr<PGNPaneModel> model_;
    PaneHeader* header_ = nullptr;
    IntroCommentCard* intro_ = nullptr;
    QLabel* status_ = nullptr;
    NotationTextView* text_ = nullptr;
    PGNPaneModel::Rendered last_;
    std::optional<Uuid> lastNarrationToken_;
    bool refreshQueued_ = false;
};

// Makes the "pgn" pane kind show this view, with the application's game model and state.
void registerNotationPaneView(workspace::PaneViewRegistry& registry, GameViewModel& viewModel, AppState& appState);

}  // namespace velmora::notation
