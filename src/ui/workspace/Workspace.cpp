#include "ui/workspace/Workspace.h"

#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "ui/workspace/DetachedPaneWindow.h"
#include "ui/workspace/PaneContentView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace velmora::workspace {

namespace {

RectCodable rectOf(const QRect& r) { return RectCodable{double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

} // namespace

Workspace::Workspace(PaneManager& paneManager, WindowManager& windowManager, WorkspaceEnvironment& environment, QObject* parent)
    : QObject(parent), paneManager_(paneManager), windowManager_(windowManager), environment_(environment),
      registry_(std::make_unique<PaneViewRegistry>()), views_(std::make_unique<PaneViewCache>(*this)) {
    windowManager_.setScreenProvider([this] {
        PlacementScreens screens;
        QScreen* screen = nullptr;
        if (mainWindow_) {
            screens.mainWindowFrame = rectOf(mainWindow_->geometry());
            screen = mainWindow_->screen();
        }
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) screens.visibleFrame = rectOf(screen->availableGeometry());
        for (QScreen* s : QGuiApplication::screens()) screens.allVisibleFrames.push_back(rectOf(s->availableGeometry()));
        return screens;
    });
}

Workspace::~Workspace() {
    windowManager_.setScreenProvider(nullptr);
    for (const QPointer<DetachedPaneWindow>& w : windows_) delete w.data();
}

void Workspace::beep() const {
    if (beep_) beep_();
    else QApplication::beep();
}

DetachedPaneWindow* Workspace::openDetachedWindow(const Uuid& detachedId) {
    std::erase_if(windows_, [](const QPointer<DetachedPaneWindow>& w) { return w.isNull(); });
    for (const QPointer<DetachedPaneWindow>& w : windows_) {
        if (w->detachedId() == detachedId && w->isVisible()) {
            w->handle()->bringToFront();
            return w;
        }
    }
    auto* window = new DetachedPaneWindow(*this, detachedId);
    windows_.push_back(window);
    windowManager_.configureDetachedWindow(window->handle(), detachedId);
    if (!window->isVisible()) window->show();
    return window;
}

std::vector<DetachedPaneWindow*> Workspace::detachedWindows() const {
    std::vector<DetachedPaneWindow*> out;
    for (const QPointer<DetachedPaneWindow>& w : windows_)
        if (w) out.push_back(w);
    return out;
}

void Workspace::closeDetachedWindowsForTermination() { windowManager_.closeDetachedWindowsForTermination(); }

} // namespace velmora::workspace
