#include "ui/board/BoardPaneView.h"

#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "ui/board/BoardWidget.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/Workspace.h"

namespace velmora {

void registerBoardPaneView(workspace::PaneViewRegistry& registry, BoardPaneServices services) {
    registry.registerView(QStringLiteral("board"), [services](const workspace::PaneViewRequest& request) -> QWidget* {
        auto* board = new BoardWidget(*services.game, *services.host, services.analysis, services.services);
        // Opening, closing, tabbing or detaching a pane may show or hide the tree's book chips.
        BoardController* controller = &board->controller();
        auto refresh = [controller] { controller->refreshOpeningTreeBookMoveOverlays(); };
        QObject::connect(&request.workspace.paneManager(), &PaneManager::panesChanged, board, refresh);
        QObject::connect(&request.workspace.paneManager(), &PaneManager::tabGroupsChanged, board, refresh);
        QObject::connect(&request.workspace.windowManager(), &WindowManager::detachedPanesChanged, board, refresh);
        return board;
    });
}

}  // namespace velmora
