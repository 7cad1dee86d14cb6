#pragma once
// The board pane: registers the "board" pane kind's view with the workspace's registry. The view
// is a BoardWidget on the workspace's game model and host.
#include <functional>

namespace velmora {
class BoardAnalysis;
class BoardHost;
class BoardStudyServices;
class GameViewModel;
namespace workspace {
class PaneViewRegistry;
}

struct BoardPaneServices {
    GameViewModel* game = nullptr;
    BoardHost* host = nullptr;
    BoardAnalysis* analysis = nullptr;        // optional
    BoardStudyServices* services = nullptr;   // optional
};

// Replaces the "board" placeholder by the board.
void registerBoardPaneView(workspace::PaneViewRegistry& registry, BoardPaneServices services);

}  // namespace velmora
