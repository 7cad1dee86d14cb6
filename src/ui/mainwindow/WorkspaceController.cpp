#include "ui/mainwindow/WorkspaceController.h"

#include "appstate/AppState.h"
#include "game/GameViewModel.h"
#include "panes/PaneManager.h"
#include "pgn/PGNExporter.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/DialogSeams.h"
#include "ui/mainwindow/FileController.h"
#include "ui/mainwindow/WorkspaceToggleCenter.h"

#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {
using Cat = Log::Category;
namespace N = NotificationName;

NotificationCenter& center() { return NotificationCenter::defaultCenter(); }

// Command payloads travel in the object; a dictionary of another form is ignored.
std::optional<QString> objectString(const QVariant& object, const QString& key) {
    if (object.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariant v = object.toMap().value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

// The pane commands are posted by pieces that disagree on where "paneId" travels: either is read.
std::optional<QString> paneIdOf(const Notification& n) {
    if (auto id = objectString(n.object, QStringLiteral("paneId"))) return id;
    const QVariant v = n.userInfo.value(QStringLiteral("paneId"));
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

std::optional<QString> chooseSavePath(const QString& suggestedName, const QString& filter, const QString& suffix) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(suggestedName);
    const auto chosen = DialogSeams::runFileDialog(dialog);
    if (!chosen || chosen->isEmpty() || chosen->front().isEmpty()) return std::nullopt;
    return chosen->front();
}

void reportWriteFailure(const QString& what, const QString& path, const QString& error) {
    VLOG_ERROR(Cat::UI, QStringLiteral("[WORKSPACE] Failed to save %1 %2: %3").arg(what, path, error));
    DialogSeams::AlertRequest alert;
    alert.icon = QMessageBox::Warning;
    alert.messageText = QStringLiteral("Could Not Save %1").arg(what);
    alert.informativeText = QStringLiteral("“%1” was not written: %2").arg(path, error);
    DialogSeams::showAlert(alert);
}
} // namespace

SaveGameAlert saveGameAlert(const SaveGameResult& r, bool savedScratchGame) {
    if (!r.success)
        return {QStringLiteral("Couldn't Add Game"), r.errorMessage.value_or(QStringLiteral("An unknown error occurred.")), true};
    if (r.alreadyExists)
        return {QStringLiteral("Already in Database"), QStringLiteral("The game already exists in %1.").arg(r.databaseName), false};
    const QString subject = savedScratchGame ? QStringLiteral("The current scratch game") : QStringLiteral("The game");
    return {QStringLiteral("Added to ") + r.databaseName, QStringLiteral("%1 was added to %2.").arg(subject, r.databaseName), false};
}

WorkspaceController::WorkspaceController(AppState& appState, PaneManager& paneManager, WindowManager& windowManager,
                                         WorkspaceToggleCenter& toggles, Services services, QObject* parent)
    : QObject(parent), app_(appState), game_(appState.gameViewModel()), panes_(paneManager), toggles_(toggles),
      services_(std::move(services)) {
    paneCommands_ = std::make_unique<PaneCommands>(app_, panes_, windowManager, toggles_);
    gameLoading_ = std::make_unique<GameLoading>(app_, game_);
    boardActions_ = std::make_unique<BoardActions>(app_, game_, services_.analysis);
    if (!services_.saveCurrentGame) {
        QPointer<AppState> app(&app_);
        services_.saveCurrentGame = [app]() -> QCoro::Task<SaveGameResult> {
            if (!app) co_return SaveGameResult{false, false, {}, QStringLiteral("The application is closing")};
            auto save = app->saveCurrentGameToDatabase();
            const AppState::SaveGameResult r = co_await std::move(save);
            co_return SaveGameResult{r.success, r.isDuplicate, r.databaseName, r.errorMessage};
        };
    }
    subscribe();
}

WorkspaceController::~WorkspaceController() { center().removeObservers(this); }

void WorkspaceController::subscribe() {
    auto on = [this](const char* name, std::function<void(const Notification&)> handler) {
        center().addObserver(QString::fromLatin1(name), this, std::move(handler));
    };
    on(N::workspaceTogglePane, [this](const Notification& n) {
        if (auto id = paneIdOf(n)) paneCommands_->togglePaneVisibility(*id);
    });
    on(N::workspaceShowPane, [this](const Notification& n) {
        if (auto id = paneIdOf(n)) paneCommands_->showPaneOrFocusDetached(*id);
    });
    on(N::workspaceHidePane, [this](const Notification& n) {
        if (auto id = paneIdOf(n)) paneCommands_->hidePane(*id);
    });
    on(N::aiDescribePositionRequest, [this](const Notification& n) { handleAIDescribePositionRequest(n.object); });
    on(N::aiRunSkillRequest, [this](const Notification& n) { handleAIRunSkillRequest(n.object); });
    on(N::workspaceResetLayout, [this](const Notification& n) { paneCommands_->handleWorkspaceResetLayout(n.object); });
    on(N::workspaceSaveLayout, [this](const Notification&) { paneCommands_->presentSaveLayoutDialog(); });
    on(N::chessEngineStatusChanged, [this](const Notification& n) { handleChessEngineStatusChanged(n.object); });
    on(N::chessGameChanged, [this](const Notification& n) { handleChessGameChanged(n.object); });
    on(N::requestCurrentPosition, [this](const Notification&) { handleRequestCurrentPosition(); });
    on(N::gameLoaded, [this](const Notification& n) { gameLoading_->handleGameLoaded(n.object); });
    on(N::boardVideoExportRequest, [this](const Notification& n) { boardActions_->handleBoardVideoExportRequest(n.object); });
    on(N::boardVideoStartAppWindowRecording,
       [this](const Notification& n) { boardActions_->handleBoardVideoStartAppWindowRecording(n.object); });
    // The main window's own handlers.
    on(N::aiAnalyzeBuildLog, [this](const Notification&) { app_.setShowingAIAnalyze(true); });
    on(N::newDatabase, [this](const Notification&) {
        emit unavailableSheetRequested(QStringLiteral("New Database"), QStringLiteral("Creating a new database"));
    });
    // "pastePGNToDiVivov" is answered by the application's lifecycle session (clipboard to My Games).
    on(N::saveGameToDatabase, [this](const Notification&) { handleSaveGameToDatabase(); });
}

void WorkspaceController::performOrExplain(const QString& explainId, std::function<void()> action) {
    app_.performExplainable(explainId, ExplainActionSource::toolbar, std::move(action));
}

// ---- toolbar ----------------------------------------------------------------------------------------

void WorkspaceController::flipBoard() {
    app_.setIsBoardFlipped(!app_.isBoardFlipped());
    center().post(QString::fromLatin1(N::chessBoardFlipped));
}

void WorkspaceController::goFirst() { game_.jumpTo(0); }
void WorkspaceController::goPrevious() { game_.stepBackward(); }
void WorkspaceController::togglePlay() { game_.togglePlay(); }
void WorkspaceController::goNext() { game_.stepForward(); }
void WorkspaceController::goLast() {
    game_.refreshTotalPly();
    game_.jumpTo(game_.totalPly());
}

void WorkspaceController::trim() {
    center().post(QString::fromLatin1(N::chessGameChanged), QVariantMap{{QStringLiteral("action"), QStringLiteral("truncateAfterCurrent")}});
}

void WorkspaceController::newGame() {
    const bool scratch = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    VLOG_DEBUG(Cat::Service, QStringLiteral("[DOCKWORKSPACE DEBUG] New game button clicked, current mode: ") +
                                 (scratch ? QStringLiteral("scratch") : QStringLiteral("active")));
    if (scratch) {
        VLOG_DEBUG(Cat::Service, QStringLiteral("[DOCKWORKSPACE DEBUG] Creating new scratch game"));
        game_.startNewGame(QStringLiteral("Player 1"), QStringLiteral("Player 2"));
        app_.newScratchGame();
        return;
    }
    VLOG_DEBUG(Cat::Service, QStringLiteral("[DOCKWORKSPACE DEBUG] Creating new active game - async operation"));
    QPointer<AppState> app(&app_);
    QMetaObject::invokeMethod(this, [app] {
        if (!app) return;
        try {
            app->newActiveGame();
        } catch (const std::exception& error) {
            VLOG_DEBUG(Cat::Service, QStringLiteral("[DOCKWORKSPACE ERROR] Failed to create new active game: ") +
                                         QString::fromUtf8(error.what()));
        }
    }, Qt::QueuedConnection);
}

void WorkspaceController::openPGN() { FileController::openFileDialog(app_); }

void WorkspaceController::savePGN() {
    game_.commitOverlaysToPGN();
    const std::optional<ChessGame> game = app_.currentGame();
    if (!game) return;
    const auto path = chooseSavePath(QStringLiteral("game.pgn"), QStringLiteral("PGN files (*.pgn)"), QStringLiteral("pgn"));
    if (!path) return;
    const std::string text = PGNExporter::exportGames({*game}, false);
    QString error;
    if (!writeFileAtomically(*path, QByteArray::fromStdString(text), &error)) reportWriteFailure(QStringLiteral("PGN"), *path, error);
}

void WorkspaceController::saveBoardImage() {
    const auto path = chooseSavePath(QStringLiteral("board.png"), QStringLiteral("PNG images (*.png)"), QStringLiteral("png"));
    if (!path) return;
    const QByteArray data = services_.renderBoardPNG ? services_.renderBoardPNG(QSize(1200, 1200)) : QByteArray();
    if (data.isEmpty()) {
        VLOG_ERROR(Cat::UI, QStringLiteral("[WORKSPACE] Failed to render board image"));
        reportWriteFailure(QStringLiteral("Board Image"), *path, QStringLiteral("the board could not be rendered"));
        return;
    }
    QString error;
    if (!writeFileAtomically(*path, data, &error)) {
        reportWriteFailure(QStringLiteral("Board Image"), *path, error);
        return;
    }
    VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Saved board image: ") + *path);
}

// ---- notifications ------------------------------------------------------------------------------------

void WorkspaceController::handleChessEngineStatusChanged(const QVariant& object) {
    const auto action = objectString(object, QStringLiteral("action"));
    if (!action) return;
    if (*action == QLatin1String("startAnalysis")) boardActions_->startEngineAnalysisFromCurrentBoard();
    else if (*action == QLatin1String("stopAnalysis")) boardActions_->stopEngineAnalysis();
    else if (*action == QLatin1String("showConsole")) {
        VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Show Engine Console requested via notification"));
        paneCommands_->showPane(QStringLiteral("analysis"));
    }
}

void WorkspaceController::handleChessGameChanged(const QVariant& object) {
    const auto action = objectString(object, QStringLiteral("action"));
    if (!action) return;
    if (*action == QLatin1String("newGame")) {
        VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] New Game requested via notification"));
        newGame();
    } else if (*action == QLatin1String("setupPosition")) {
        boardActions_->startPositionSetupFromCurrentBoard();
    } else if (*action == QLatin1String("editHeader")) {
        VLOG_DEBUG(Cat::UI, QStringLiteral("[WORKSPACE] Edit Header requested (global host)"));
        QTimer::singleShot(kPerformDelayMs, this, [this] { setEditingHeader(true); });
    } else if (*action == QLatin1String("copyFEN")) {
        boardActions_->copyCurrentFENToPasteboard();
    } else if (*action == QLatin1String("pasteFEN")) {
        boardActions_->pasteFENFromPasteboard();
    } else if (*action == QLatin1String("saveBoardImage")) {
        saveBoardImage();
    } else if (*action == QLatin1String("saveVideo")) {
        boardActions_->setShowBoardVideoExport(true);
    }
}

void WorkspaceController::handleRequestCurrentPosition() {
    const int ply = game_.currentPly();
    VLOG_DEBUG(Cat::Service, QStringLiteral("[DOCKWORKSPACE DEBUG] Received position request, current ply: %1").arg(ply));
    const std::vector<ChessMove>& history = game_.board().moveHistory();
    VLOG_DEBUG(Cat::Service, QStringLiteral("[DOCKWORKSPACE DEBUG] Current game has %1 moves in history").arg(history.size()));
    center().post(QString::fromLatin1(N::currentPositionResponse),
                  QVariantMap{{QStringLiteral("currentPly"), ply}, {QStringLiteral("moveHistory"), QVariant::fromValue(history)}});
    VLOG_DEBUG(Cat::Service, QStringLiteral("[DOCKWORKSPACE DEBUG] Sent position response with ply: %1, moves: %2")
                                 .arg(ply).arg(history.size()));
}

void WorkspaceController::revealChatThenPost(const char* performName, const QVariant& object) {
    paneCommands_->showPaneOrFocusDetached(QStringLiteral("chat"));
    const QString name = QString::fromLatin1(performName);
    QTimer::singleShot(kPerformDelayMs, this, [name, object] { center().post(name, object); });
}

void WorkspaceController::handleAIDescribePositionRequest(const QVariant& object) {
    if (app_.isLiveLichessGameInProgress()) {
        VLOG_DEBUG(Cat::UI, QStringLiteral("[AI] Describe Position blocked during live Lichess game"));
        return;
    }
    VLOG_DEBUG(Cat::UI, QStringLiteral("[AI] Describe Position request received"));
    revealChatThenPost(N::aiDescribePositionPerform, object);
}

void WorkspaceController::handleAIRunSkillRequest(const QVariant& object) {
    VLOG_DEBUG(Cat::UI, QStringLiteral("[AI] Skill request received"));
    revealChatThenPost(N::aiRunSkillPerform, object);
}

void WorkspaceController::setEditingHeader(bool editing) {
    if (editing == editingHeader_) return;
    editingHeader_ = editing;
    emit editingHeaderChanged(editing);
}

void WorkspaceController::handleSaveGameToDatabase() { runSaveGame(); }

QCoro::Task<void> WorkspaceController::runSaveGame() {
    QPointer<WorkspaceController> self(this);
    const bool scratch = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    auto save = services_.saveCurrentGame();
    const SaveGameResult result = co_await std::move(save);
    if (!self) co_return;
    const SaveGameAlert text = saveGameAlert(result, scratch);
    DialogSeams::AlertRequest alert;
    alert.icon = text.warning ? QMessageBox::Warning : QMessageBox::Information;
    alert.messageText = text.message;
    alert.informativeText = text.informativeText;
    DialogSeams::showAlert(alert);
}

} // namespace velmora
