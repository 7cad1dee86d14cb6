#pragma once
// Showing, hiding and toggling docked panes (a missing pane is created from its default record),
// the whole-layout commands (reset, factory default, board only, save under a name) and the board
// pane pinned to the top of the left column. Main thread only; no widgets.

#include <QObject>
#include <QString>
#include <QVariant>

namespace velmora {

class AppState;
class PaneManager;
class WindowManager;
class WorkspaceToggleCenter;

class PaneCommands final : public QObject {
    Q_OBJECT
public:
    PaneCommands(AppState& appState, PaneManager& paneManager, WindowManager& windowManager,
                 WorkspaceToggleCenter& toggles, QObject* parent = nullptr);

    void showPane(const QString& id);
    void hidePane(const QString& id);
    void togglePaneVisibility(const QString& id);
    // "workspaceShowPane": a pane in a window of its own is brought forward instead.
    void showPaneOrFocusDetached(const QString& id);

    // The notification's object picks the command ("mode": "boardOnly", "factoryDefault", else
    // the ordinary reset).
    void handleWorkspaceResetLayout(const QVariant& object);
    void resetLayout();
    void resetFactoryDefaultLayout();
    void resetBoardOnlyLayout();
    // Asks for a name (TextPrompt) and saves the current layout under it.
    void presentSaveLayoutDialog();

    // Creates or corrects the board pane's record; stores it only when something changed.
    void coerceBoardPinnedLeft();

    // The ids whose visibility-map entries are rewritten after a reset, in order.
    static const QStringList& resyncedPaneIds();

private:
    void beginCommand();
    bool createFromDefaults(const QString& id, const char* tag, bool tabAnalysis);
    void resyncToggleCenter();
    // The settings both resets restore, then the visibility map.
    void resetLayoutSettings();

    AppState& app_;
    PaneManager& panes_;
    WindowManager& windows_;
    WorkspaceToggleCenter& toggles_;
};

} // namespace velmora
