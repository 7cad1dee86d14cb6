#pragma once
// The workspace's behaviour without widgets: the notification handlers of the main window and
// its workspace, the toolbar's game, file and board commands behind the explain gate, and the
// save-game result. The widgets (MainWindow, DockWorkspaceView) only forward clicks and show
// what this object asks for.

#include "ui/mainwindow/BoardActions.h"
#include "ui/mainwindow/GameLoading.h"
#include "ui/mainwindow/PaneCommands.h"

#include <QObject>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velmora {

class AppState;
class GameViewModel;
class PaneManager;
class WindowManager;
class WorkspaceToggleCenter;

struct SaveGameResult {
    bool success = false;
    bool alreadyExists = false;
    QString databaseName;
    std::optional<QString> errorMessage;
};

// The alert that reports a save: title, text and whether it is a warning.
struct SaveGameAlert {
    QString message;
    QString informativeText;
    bool warning = false;
};
SaveGameAlert saveGameAlert(const SaveGameResult& result, bool savedScratchGame);

class WorkspaceController final : public QObject {
    Q_OBJECT
public:
    struct Services {
        AnalysisHooks analysis;
        // Renders the board as PNG data of that size; empty data when rendering failed.
        std::function<QByteArray(QSize)> renderBoardPNG;
        // Saves the displayed game into its database (none: the store's own save).
        std::function<QCoro::Task<SaveGameResult>()> saveCurrentGame;
    };

    WorkspaceController(AppState& appState, PaneManager& paneManager, WindowManager& windowManager,
                        WorkspaceToggleCenter& toggles, Services services, QObject* parent = nullptr);
    ~WorkspaceController() override;

    AppState& appState() const { return app_; }
    GameViewModel& game() const { return game_; }
    PaneManager& paneManager() const { return panes_; }
    PaneCommands& paneCommands() { return *paneCommands_; }
    GameLoading& gameLoading() { return *gameLoading_; }
    BoardActions& boardActions() { return *boardActions_; }

    // Runs the action now, or (explain mode on) stores a request that the explanation sheet shows.
    void performOrExplain(const QString& explainId, std::function<void()> action);

    // ---- toolbar commands
    void flipBoard();
    void goFirst();
    void goPrevious();
    void togglePlay();
    void goNext();
    void goLast();
    void trim();
    void newGame();
    void openPGN();
    void savePGN();
    void saveBoardImage();

    // ---- notification handlers (the notification's object as posted)
    void handleChessEngineStatusChanged(const QVariant& object);
    void handleChessGameChanged(const QVariant& object);
    void handleRequestCurrentPosition();
    void handleAIDescribePositionRequest(const QVariant& object);
    void handleAIRunSkillRequest(const QVariant& object);
    // The root view's handlers.
    void handleSaveGameToDatabase();

    bool isEditingHeader() const { return editingHeader_; }
    void setEditingHeader(bool editing);

    // The delay of the assistant's perform notifications and of the header editor.
    static constexpr int kPerformDelayMs = 150;

signals:
    void editingHeaderChanged(bool editing);
    // A sheet of a subsystem this build lacks was asked for; `what` names it.
    void unavailableSheetRequested(const QString& title, const QString& what);

private:
    void subscribe();
    void revealChatThenPost(const char* performName, const QVariant& object);
    QCoro::Task<void> runSaveGame();

    AppState& app_;
    GameViewModel& game_;
    PaneManager& panes_;
    WorkspaceToggleCenter& toggles_;
    Services services_;
    std::unique_ptr<PaneCommands> paneCommands_;
    std::unique_ptr<GameLoading> gameLoading_;
    std::unique_ptr<BoardActions> boardActions_;
    bool editingHeader_ = false;
};

} // namespace velmora
