#pragma once
// The main window: the workspace toolbar over the docked workspace, the explain banner, the
// application-wide sheets and windows driven by the application state's flags, drops of files and
// PGN text, the arrow keys and the tab shortcuts, and the start-up task on first appearance.
// Sheets of subsystems this build does not have yet open a placeholder that names them.

#include "ui/mainwindow/StartupTask.h"
#include "ui/mainwindow/WorkspaceController.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QToolBar;
class QToolButton;
class QFrame;

namespace velmora {

class AppState;
class AppStateBoardHost;
class PaneManager;
class WindowManager;
class WorkspaceEnvironment;
class WorkspaceToggleCenter;

namespace workspace {
class ArrowKeyNavigator;
class DockContainer;
class Workspace;
} // namespace workspace

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        bool runStartupTask = true;
        StartupTask::Hooks startupHooks; // empty members: the engine registry and the environment
        bool withAnalysis = true;        // an analysis model on the shared engine
    };
    MainWindow(AppState& appState, PaneManager& paneManager, WindowManager& windowManager, Options options);
    ~MainWindow() override;

    WorkspaceController& controller() { return *controller_; }
    workspace::Workspace& workspace() { return *workspace_; }
    workspace::DockContainer& dock() { return *dock_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The toolbar's button of a command or pane id ("flipBoard", "first", "pgn", ...).
    QToolButton* toolbarButton(const QString& id) const;
    QFrame* explainBanner() const { return banner_; }
    // The visible dialogs this window opened (sheets and placeholders).
    QList<QDialog*> openSheets() const;
    // PNG data of the board at a size (the toolbar's board image).
    QByteArray renderBoardPNG(QSize size);
    // The database window of its own (one; raised when already open).
    QWidget* openDatabaseWindow();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildToolbar();
    void refreshToolbar();
    void buildBanner();
    void onAppStateChanged(const QString& name);
    void presentFlag(const QString& name);
    QDialog* placeholder(const QString& title, const QString& what, std::function<void()> onClose);
    void presentExplainSheet();
    void presentPieceSelection();
    void presentFileImporter();
    void showSettings();

    AppState& app_;
    PaneManager& panes_;
    Options options_;
    std::unique_ptr<WorkspaceEnvironment> environment_;
    std::unique_ptr<workspace::Workspace> workspace_;
    std::unique_ptr<AppStateBoardHost> boardHost_;
    std::unique_ptr<WorkspaceController> controller_;
    workspace::DockContainer* dock_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QToolBar* panesBar_ = nullptr;
    QFrame* banner_ = nullptr;
    QWidget* savePrompt_ = nullptr;
    std::map<QString, QToolButton*> buttons_;
    QToolButton* activeSegment_ = nullptr;
    QToolButton* scratchSegment_ = nullptr;
    QToolButton* explainSwitch_ = nullptr;
    std::unique_ptr<workspace::ArrowKeyNavigator> arrows_;
    QPointer<QDialog> explainSheet_;
    QPointer<QDialog> headerSheet_;
    QPointer<QDialog> videoSheet_;
    QPointer<QObject> paneVisibility_;
    QPointer<QWidget> databaseWindow_;
    bool appeared_ = false;
};

} // namespace velmora
