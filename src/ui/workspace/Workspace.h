#pragma once
// The shared objects of the docked workspace, handed to the dock container, the detached pane
// windows and every pane view: the pane manager, the window manager, the application state the
// workspace reads, the pane views kept per pane id and the registry of pane views.

#include "chess/Uuid.h"
#include "panes/PaneModel.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {
class PaneManager;
class WindowManager;
class WorkspaceEnvironment;
} // namespace velmora

namespace velmora::workspace {

class DetachedPaneWindow;
class PaneViewCache;
class PaneViewRegistry;

class Workspace final : public QObject {
    Q_OBJECT
public:
    Workspace(PaneManager& paneManager, WindowManager& windowManager, WorkspaceEnvironment& environment,
              QObject* parent = nullptr);
    ~Workspace() override;

    PaneManager& paneManager() const { return paneManager_; }
    WindowManager& windowManager() const { return windowManager_; }
    WorkspaceEnvironment& environment() const { return environment_; }
    PaneViewRegistry& registry() const { return *registry_; }
    PaneViewCache& views() const { return *views_; }

    // The main window: new detached windows are placed from it and on its screen.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* mainWindow() const { return mainWindow_; }

    // Opens the window of a detached-pane record and hands it to the window manager.
    DetachedPaneWindow* openDetachedWindow(const Uuid& detachedId);
    std::vector<DetachedPaneWindow*> detachedWindows() const;
    // At quit: records the frames of the detached windows and closes them.
    void closeDetachedWindowsForTermination();

    // Laid over every detached window's content: the database save prompt.
    void setDetachedOverlayFactory(std::function<QWidget*(QWidget* parent)> factory) { overlay_ = std::move(factory); }
    const std::function<QWidget*(QWidget* parent)>& detachedOverlayFactory() const { return overlay_; }

    // What the pane cards ask of the window that hosts the dock. Without a host the card hides its
    // pane itself and shows the pane's title.
    struct CardHost {
        std::function<void(const QString& paneId)> hidePane;    // the window's hide command
        std::function<QString(const PaneState& pane)> title;    // the title text of an ordinary pane
        std::function<QWidget*(QWidget* parent)> boardStrip;     // laid over the board's card
    };
    void setCardHost(CardHost host) { cardHost_ = std::move(host); }
    const CardHost& cardHost() const { return cardHost_; }

    // The system beep (a seam for tests).
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    void beep() const;

private:
    PaneManager& paneManager_;
    WindowManager& windowManager_;
    WorkspaceEnvironment& environment_;
    std::unique_ptr<PaneViewRegistry> registry_;
    std::unique_ptr<PaneViewCache> views_;
    QPointer<QWidget> mainWindow_;
    std::vector<QPointer<DetachedPaneWindow>> windows_;
    std::function<QWidget*(QWidget*)> overlay_;
    std::function<void()> beep_;
    CardHost cardHost_;
};

} // namespace velmora::workspace
