#include "ui/mainwindow/PaneCommands.h"

#include "appstate/AppState.h"
#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "platform/Log.h"
#include "ui/mainwindow/PaneDefaults.h"
#include "ui/mainwindow/TextPrompt.h"
#include "ui/mainwindow/WorkspaceToggleCenter.h"

#include <QApplication>
#include <QPointer>

namespace velmora {

namespace {
using Cat = Log::Category;
void debug(const QString& text) { VLOG_DEBUG(Cat::UI, text); }
QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

PaneCommands::PaneCommands(AppState& appState, PaneManager& paneManager, WindowManager& windowManager,
                           WorkspaceToggleCenter& toggles, QObject* parent)
    : QObject(parent), app_(appState), panes_(paneManager), windows_(windowManager), toggles_(toggles) {}

const QStringList& PaneCommands::resyncedPaneIds() {
    static const QStringList ids{"pgn", "analysis", "openingTree", "features", "repertoireScanResults", "motifDetail",
                                 "motifCatalog", "chat", "browserSites", "browser", "db", "dbList", "players", "events",
                                 "pdfChessbook", "scoresheet", "openingBook", "openingBookWhite", "openingBookBlack",
                                 "training", "video", "videoList", "videoMoments"};
    return ids;
}

// The flag stays on from the command's start until the next turn of the event loop.
void PaneCommands::beginCommand() {
    app_.setIsLayoutInteractionActive(true);
    QPointer<QObject> guard(this);
    QMetaObject::invokeMethod(this, [this, guard] {
        if (guard) app_.setIsLayoutInteractionActive(false);
    }, Qt::QueuedConnection);
}

bool PaneCommands::createFromDefaults(const QString& id, const char* tag, bool tabAnalysis) {
    std::optional<PaneState> pane = PaneDefaults::defaultPane(id);
    if (!pane) {
        VLOG_ERROR(Cat::UI, QStringLiteral("%1 No default definition for pane id=%2").arg(QLatin1String(tag), id));
        return false;
    }
    if (QLatin1String(tag) == QLatin1String("[PANE SHOW]"))
        debug(QStringLiteral("[PANE SHOW] Pane %1 not found - creating with defaults").arg(id));
    else
        debug(QStringLiteral("[PANE TOGGLE] Pane %1 not found - creating with defaults and showing it").arg(id));
    pane->isVisible = true;
    PaneDefaults::applyPaneDefaults(*pane, panes_, app_);
    panes_.update(*pane);
    toggles_.set(id, true);
    if (tabAnalysis && id == QLatin1String("analysis")) PaneDefaults::ensureAnalysisTabbedWithPGNAndActivate(panes_);
    return true;
}

void PaneCommands::showPane(const QString& id) {
    debug(QStringLiteral("[PANE SHOW] Showing pane: ") + id);
    beginCommand();
    std::optional<PaneState> pane = panes_.pane(id);
    if (!pane) {
        createFromDefaults(id, "[PANE SHOW]", true);
        return;
    }
    if (pane->isVisible) {
        debug(QStringLiteral("[PANE SHOW] Pane %1 is already visible").arg(id));
        if (id == QLatin1String("chat") || id == QLatin1String("db") || id == QLatin1String("dbList") ||
            pane->kind == QLatin1String("database") || pane->kind == QLatin1String("dbList")) {
            PaneDefaults::applyPaneDefaults(*pane, panes_, app_);
            panes_.update(*pane);
        }
        PaneDefaults::ensureContainerVisible(*pane, panes_, app_);
        if (pane->tabGroupId) {
            debug(QStringLiteral("[PANE SHOW] Activating existing visible tab for pane %1 in group %2").arg(id, *pane->tabGroupId));
            panes_.setActiveTab(id, *pane->tabGroupId);
        }
        return;
    }
    debug(QStringLiteral("[PANE SHOW] Making pane %1 visible").arg(id));
    pane->isVisible = true;
    PaneDefaults::applyPaneDefaults(*pane, panes_, app_);
    panes_.update(*pane);
    toggles_.set(id, true);
    if (id == QLatin1String("analysis")) PaneDefaults::ensureAnalysisTabbedWithPGNAndActivate(panes_);
    if (pane->tabGroupId) {
        debug(QStringLiteral("[PANE SHOW] Activating tab for pane %1 in group %2").arg(id, *pane->tabGroupId));
        panes_.setActiveTab(id, *pane->tabGroupId);
    }
}

void PaneCommands::hidePane(const QString& id) {
    debug(QStringLiteral("[PANE HIDE] Hiding pane: ") + id);
    beginCommand();
    // Closing side effects run whether or not the pane exists. The trainer and the video player
    // are not part of this build yet; their panes only hide.
    if (id == QLatin1String("playEngine") && app_.playEngineGameViewModel()) {
        debug(QStringLiteral("[PANE HIDE] Cleaning up Play Engine game when hiding pane"));
        app_.endPlayEngineGame(true, true);
    } else if (id == QLatin1String("playLichess") && app_.playLichessGameViewModel()) {
        debug(QStringLiteral("[PANE HIDE] Cleaning up Play Lichess session when hiding pane"));
        app_.endPlayLichessGame();
    } else if (id == QLatin1String("engineVsEngine") && app_.engineVsEngineViewModel()) {
        debug(QStringLiteral("[PANE HIDE] Cleaning up Engine vs Engine game when hiding pane"));
        app_.endEngineVsEngineGame();
    }
    std::optional<PaneState> pane = panes_.pane(id);
    if (!pane) {
        debug(QStringLiteral("[PANE HIDE] Pane %1 not found - nothing to hide").arg(id));
        return;
    }
    if (!pane->isVisible) {
        debug(QStringLiteral("[PANE HIDE] Pane %1 is already hidden").arg(id));
        return;
    }
    debug(QStringLiteral("[PANE HIDE] Making pane %1 hidden").arg(id));
    pane->isVisible = false;
    panes_.update(*pane);
    toggles_.set(id, false);
}

void PaneCommands::togglePaneVisibility(const QString& id) {
    debug(QStringLiteral("[PANE TOGGLE] Toggling pane: ") + id);
    beginCommand();
    std::optional<PaneState> pane = panes_.pane(id);
    if (!pane) {
        createFromDefaults(id, "[PANE TOGGLE]", false);
        return;
    }
    const bool visible = !pane->isVisible;
    debug(QStringLiteral("[PANE TOGGLE] Found pane %1, current visibility: %2").arg(id, boolText(pane->isVisible)));
    debug(QStringLiteral("[PANE TOGGLE] New visibility for %1: %2").arg(id, boolText(visible)));
    pane->isVisible = visible;
    if (visible) {
        PaneDefaults::applyPaneDefaults(*pane, panes_, app_);
    } else if (id == QLatin1String("playEngine") && app_.playEngineGameViewModel()) {
        debug(QStringLiteral("[PANE TOGGLE] Cleaning up Play Engine game when toggling pane off"));
        app_.endPlayEngineGame(true, true);
    } else if (id == QLatin1String("playLichess") && app_.playLichessGameViewModel()) {
        debug(QStringLiteral("[PANE TOGGLE] Cleaning up Play Lichess session when toggling pane off"));
        app_.endPlayLichessGame();
    } else if (id == QLatin1String("engineVsEngine") && app_.engineVsEngineViewModel()) {
        // Toggling the engine game's pane off ends its game as hiding it does.
        debug(QStringLiteral("[PANE TOGGLE] Cleaning up Engine vs Engine game when toggling pane off"));
        app_.endEngineVsEngineGame();
    }
    panes_.update(*pane);
    toggles_.set(id, visible);
    debug(QStringLiteral("[PANE TOGGLE] Updated pane %1 and toggle center").arg(id));
    if (visible && pane->tabGroupId) {
        debug(QStringLiteral("[PANE TOGGLE] Activating tab for pane %1 in group %2").arg(id, *pane->tabGroupId));
        panes_.setActiveTab(pane->id, *pane->tabGroupId);
    }
}

void PaneCommands::showPaneOrFocusDetached(const QString& id) {
    if (windows_.focusDetachedPane(id)) {
        toggles_.set(id, true);
        return;
    }
    showPane(id);
}

void PaneCommands::handleWorkspaceResetLayout(const QVariant& object) {
    const QString mode = object.toMap().value(QStringLiteral("mode")).toString();
    if (object.typeId() == QMetaType::QVariantMap && mode == QLatin1String("boardOnly")) resetBoardOnlyLayout();
    else if (object.typeId() == QMetaType::QVariantMap && mode == QLatin1String("factoryDefault")) resetFactoryDefaultLayout();
    else resetLayout();
}

void PaneCommands::resyncToggleCenter() {
    for (const QString& id : resyncedPaneIds()) {
        const auto pane = panes_.pane(id);
        toggles_.set(id, pane && pane->isVisible);
    }
}

void PaneCommands::resetLayout() {
    panes_.resetLayout();
    resetLayoutSettings();
}

void PaneCommands::resetFactoryDefaultLayout() {
    panes_.resetDefaultSavedLayoutToFactory();
    resetLayoutSettings();
}

void PaneCommands::resetLayoutSettings() {
    app_.setBottomCollapsed(false);
    app_.setLeftColumnBoardFraction(0.72);
    app_.setDbEmbeddedSidebarFraction(0.38);
    app_.setColumnCount(std::max(app_.columnCount(), 3));
    resyncToggleCenter();
}

void PaneCommands::resetBoardOnlyLayout() {
    panes_.resetToBoardOnlyLayout();
    app_.setLeftColumnBoardFraction(1.0);
    // The map follows the board-only layout too, so the pane toggles do not show hidden panes checked.
    resyncToggleCenter();
}

void PaneCommands::presentSaveLayoutDialog() {
    TextPrompt::Request request;
    request.message = QStringLiteral("Save Current Layout");
    request.informativeText = QStringLiteral("Enter a name for this layout arrangement.");
    request.placeholder = QStringLiteral("Layout Name");
    request.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    request.fieldWidth = 280;
    const TextPrompt::Answer answer = TextPrompt::run(request);
    if (answer.button != 0) return;
    const QString name = answer.text.trimmed();
    if (name.isEmpty()) return;
    panes_.saveCurrentLayoutWithName(name);
    debug(QStringLiteral("Saved current layout as: ") + name);
}

void PaneCommands::coerceBoardPinnedLeft() {
    std::optional<PaneState> board = panes_.pane(kBoardPaneId);
    if (!board) {
        panes_.update(*PaneDefaults::defaultPane(kBoardPaneId));
        return;
    }
    bool changed = false;
    if (!board->isVisible) board->isVisible = true, changed = true;
    if (board->dockSlot != DockSlot::left) board->dockSlot = DockSlot::left, changed = true;
    if (!board->dockIndex || *board->dockIndex != 0) board->dockIndex = 0, changed = true;
    if (!board->widthFraction) board->widthFraction = 0.65, changed = true;
    if (!board->heightFraction || *board->heightFraction != 1.0) board->heightFraction = 1.0, changed = true;
    if (changed) panes_.update(*board);
}

} // namespace velmora
