#include "ui/board/BoardPaneView.h"

#include "ui/board/BoardWidget.h"
#include "ui/workspace/PaneContentView.h"

namespace velmora {

void registerBoardPaneView(workspace::PaneViewRegistry& registry, BoardPaneServices services) {
    registry.registerView(QStringLiteral("board"), [services](const workspace::PaneViewRequest&) -> QWidget* {
        return new BoardWidget(*services.game, *services.host, services.analysis, services.services);
    });
}

}  // namespace velmora
