#pragma once
// An application state, a pane manager and the workspace's commands on a scratch folder, with the
// dialogs answered by the test.

#include "../panes/PanesTestSupport.h"

#include "appstate/AppState.h"
#include "game/GameViewModel.h"
#include "platform/NotificationCenter.h"
#include "ui/DialogSeams.h"
#include "ui/mainwindow/TextPrompt.h"
#include "ui/mainwindow/WorkspaceController.h"
#include "ui/mainwindow/WorkspaceToggleCenter.h"

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace velmora::mainwindowtest {

using namespace velmora::panestest;

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
inline void spin(int turns = 3) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Every alert shown, answered with the first button.
struct Alerts {
    std::vector<DialogSeams::AlertRequest> shown;
    Alerts() {
        DialogSeams::setAlertHandler([this](const DialogSeams::AlertRequest& r) {
            shown.push_back(r);
            return 0;
        });
    }
    ~Alerts() { DialogSeams::setAlertHandler(nullptr); }
};

struct Rig {
    Scratch s;
    std::unique_ptr<PaneManager> manager;
    std::unique_ptr<AppState> app;
    WorkspaceToggleCenter toggles;
    std::unique_ptr<WorkspaceController> controller;

    explicit Rig(std::optional<std::vector<PaneState>> layout = std::nullopt, WorkspaceController::Services services = {}) {
        if (layout) {
            s.noNamedLayouts();
            s.write(s.layoutPath(), layoutFile(*layout));
        }
        manager = s.manager();
        AppState::Dependencies d;
        d.defaults = s.defaults.get();
        d.settingsCoalesce = std::chrono::milliseconds(1);
        app = std::make_unique<AppState>(d);
        controller = std::make_unique<WorkspaceController>(*app, *manager, *s.windows, toggles, std::move(services));
    }
    ~Rig() {
        controller.reset();
        app.reset();
    }
    GameViewModel& game() { return app->gameViewModel(); }
    PaneCommands& panes() { return controller->paneCommands(); }
    void post(const char* name, const QVariant& object = {}, const QVariantMap& info = {}) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), object, info);
    }
};

} // namespace velmora::mainwindowtest
