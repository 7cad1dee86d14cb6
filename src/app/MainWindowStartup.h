#pragma once
// The main window and what it stands on (the application state, the pane manager), built in the
// order the application needs them. main() uses it, and so do the screenshot tool and the
// start-up benchmark.

#include "ui/mainwindow/MainWindow.h"

#include <memory>

namespace velmora {

class AppState;
class PaneManager;

struct MainWindowApplication {
    std::unique_ptr<AppState> appState;
    std::unique_ptr<PaneManager> paneManager;
    std::unique_ptr<MainWindow> window;
    ~MainWindowApplication();
};

// The application state from the standard stores, the pane manager on the shared window manager,
// and the main window (not shown yet).
std::unique_ptr<MainWindowApplication> createMainWindowApplication(MainWindow::Options options = {});

} // namespace velmora
