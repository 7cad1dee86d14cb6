#pragma once
// The engine analysis pane (pane kind "analysis"): a header bar with Go/Stop, the engine's name,
// depth, nodes and speed, the settings and "Ask AI" buttons and the best-moves playback; a divider;
// and a body with the live-game banner, the tablebase verdict and moves, and the engine lines (or
// one status message). It reads the analysis and starts nothing itself except through it.
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "ui/analysis/AnalysisLineList.h"
#include "ui/analysis/AnalysisPaneController.h"
#include "ui/analysis/AnalysisPaneText.h"

namespace velmora::workspace {
class PaneViewRegistry;
}

namespace velmora::analysispane {

class HeaderButton;
class PVLineListModel;
class ScratchEnginePlaybackView;
class TablebaseMovesView;
class TablebaseStatusView;

// A label that cuts its text at the end with an ellipsis when it does not fit.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

class AnalysisPaneView final : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisPaneView(AnalysisPaneServices services, QWidget* parent = nullptr);
    ~AnalysisPaneView() override;

    AnalysisPaneController& controller() const { return *controller_; }
    // The actions of the header's buttons.
    void toggleAnalysis();
    void showAnalysisSettings();
    void askAI();
    // The game picker ("Select Game"); the chosen game is loaded into the analysis.
    void showGamePicker();

    // Parts, for tests and benchmarks.
    HeaderButton* goStopButton() const { return goStop_; }
    HeaderButton* settingsButton() const { return settings_; }
    HeaderButton* askAIButton() const { return askAI_; }
    ElidedLabel* engineNameLabel() const { return engineName_; }
    QLabel* depthLabel() const { return depth_; }
    QLabel* nodesLabel() const { return nodes_; }
    QLabel* speedLabel() const { return speed_; }
    ScratchEnginePlaybackView* playbackView() const { return playback_; }
    AnalysisLineList* lineList() const { return lines_; }
    PVLineListModel* lineModel() const { return model_; }
    QWidget* banner() const { return banner_; }
    TablebaseStatusView* tablebaseStatus() const { return tablebaseStatus_; }
    TablebaseMovesView* tablebaseMoves() const { return tablebaseMoves_; }
    QWidget* staleNotice() const { return stale_; }
    QLabel* messageLabel() const { return messageText_; }
    const BodyLayout& bodyLayoutShown() const { return shownLayout_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void buildBody(QWidget* body);
    void applyStyle();
    void refreshHeader();
    void refreshLines();
    void refreshBody();
    void fitMessage();

    AnalysisPaneServices services_;
    AnalysisPaneController* controller_;
    PanePalette palette_ = PanePalette::light();
    double fontScale_ = 1.0;
    BodyLayout shownLayout_;
    std::optional<TablebaseProbe> shownProbe_;

    QWidget* header_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* body_ = nullptr;
    HeaderButton* goStop_ = nullptr;
    ElidedLabel* engineName_ = nullptr;
    QLabel* depth_ = nullptr;
    QLabel* nodes_ = nullptr;
    QLabel* speed_ = nullptr;
    HeaderButton* settings_ = nullptr;
    HeaderButton* askAI_ = nullptr;
    ScratchEnginePlaybackView* playback_ = nullptr;

    QWidget* banner_ = nullptr;
    QLabel* bannerIcon_ = nullptr;
    QLabel* bannerTitle_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QWidget* tablebaseBox_ = nullptr;
    TablebaseStatusView* tablebaseStatus_ = nullptr;
    TablebaseMovesView* tablebaseMoves_ = nullptr;
    QWidget* stale_ = nullptr;
    QWidget* staleSpinner_ = nullptr;
    QLabel* staleText_ = nullptr;
    PVLineListModel* model_ = nullptr;
    AnalysisLineList* lines_ = nullptr;
    QWidget* message_ = nullptr;
    QLabel* messageIcon_ = nullptr;
    QWidget* messageSpinner_ = nullptr;
    QLabel* messageText_ = nullptr;
    QWidget* filler_ = nullptr;
};

// Makes the "analysis" pane kind show this pane, with the application's models.
void registerAnalysisPaneView(workspace::PaneViewRegistry& registry, AnalysisPaneServices services);

} // namespace velmora::analysispane
