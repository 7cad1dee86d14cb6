#include "app/MainWindowStartup.h"

#include "appstate/AppState.h"
#include "panes/PaneManager.h"
#include "panes/WindowManager.h"

namespace velmora {

MainWindowApplication::~MainWindowApplication() {
    // The window reads the state and the panes until it is gone.
    window.reset();
    paneManager.reset();
    if (appState) appState->flushSettings();
    appState.reset();
}

std::unique_ptr<MainWindowApplication> createMainWindowApplication(MainWindow::Options options) {
    auto app = std::make_unique<MainWindowApplication>();
    app->appState = std::make_unique<AppState>();
    app->paneManager = std::make_unique<PaneManager>();
    app->window = std::make_unique<MainWindow>(*app->appState, *app->paneManager, WindowManager::shared(), std::move(options));
    return app;
}

} // namespace velmora
