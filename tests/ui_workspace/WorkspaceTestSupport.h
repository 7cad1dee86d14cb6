#pragma once
// A workspace with its dock on a scratch folder and settings store, a virtual clock, and
// synthetic pane drops.

#include "../panes/PanesTestSupport.h"

#include "panes/DockController.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/NotificationCenter.h"
#include "ui/workspace/DetachedPaneWindow.h"
#include "ui/workspace/DockContainer.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/PaneDrag.h"
#include "ui/workspace/Workspace.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>

#include <memory>

namespace velmora::workspacetest {

using namespace velmora::panestest;
using namespace velmora::workspace;

class Rig {
public:
    // With no layout file the manager starts as on a first launch (the factory "Default").
    explicit Rig(std::optional<std::vector<PaneState>> layout = std::nullopt) {
        if (layout) {
            s.noNamedLayouts();
            s.write(s.layoutPath(), layoutFile(*layout));
        }
        manager = s.manager();
        env = std::make_unique<DefaultWorkspaceEnvironment>(*s.defaults);
        ws = std::make_unique<Workspace>(*manager, *s.windows, *env);
        ws->setBeep([this] { ++beeps; });
        dock = std::make_unique<DockContainer>(*ws);
    }
    ~Rig() {
        for (DetachedPaneWindow* w : ws->detachedWindows()) delete w;
        dock.reset();
        ws.reset();
    }

    void show(QSize size = {1600, 1000}) {
        dock->resize(size);
        dock->show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
    DockController& controller() { return dock->controller(); }

    // A pane drag from a tab: the drag-began notification, as the tab posts it.
    void beginDrag(const QString& paneId) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspacePaneDragBegan),
                                                 QVariantMap{{QStringLiteral("paneId"), paneId}});
    }
    // Enters and drops at the target's centre; true when the drop was accepted.
    static bool drop(QWidget* target, const QMimeData* data) {
        const QPoint pos = target->rect().center();
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        const bool accepted = event.isAccepted();
        settle();
        return accepted;
    }
    bool dragAndDrop(QWidget* target, const QString& paneId) {
        beginDrag(paneId);
        settle();
        PaneDragMimeData data(paneId);
        return drop(target, &data);
    }

    Scratch s;
    std::unique_ptr<PaneManager> manager;
    std::unique_ptr<DefaultWorkspaceEnvironment> env;
    std::unique_ptr<Workspace> ws;
    std::unique_ptr<DockContainer> dock;
    int beeps = 0;
};

template <typename T>
T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

} // namespace velmora::workspacetest
