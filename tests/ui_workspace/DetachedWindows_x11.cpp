// Detached pane windows on an X server: placement, following moves, reattaching, closing, quitting.
#include "WorkspaceTestSupport.h"

#include "ui/workspace/DetachedPaneWindow.h"
#include "ui/workspace/PaneCard.h"
#include "ui/workspace/PaneStack.h"

#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::workspacetest;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        QTest::qWait(10);
    }
    return done();
}

// A rig whose dock is the main window at a known place on the screen.
struct MainWindowRig : Rig {
    MainWindowRig() {
        ws->setMainWindow(dock.get());
        dock->setGeometry(300, 200, 1200, 800);
        dock->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
        settle();
    }
    DetachedPaneWindow* detachFromCard(const QString& paneId) {
        auto* item = qobject_cast<PaneItemWidget*>(dock->stack(manager->pane(paneId)->dockSlot)->itemWidget(paneId));
        EXPECT_TRUE(item);
        if (!item) return nullptr;
        item->card()->detachButton()->click();
        settle();
        for (DetachedPaneWindow* w : ws->detachedWindows())
            if (s.windows->window(w->detachedId()) && manager->pane(paneId) && w->content() &&
                w->content()->paneId() == paneId)
                return w;
        return nullptr;
    }
};

RectCodable frameOf(const QWidget* w) {
    const QRect g = w->geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

} // namespace

TEST(DetachedWindowsX11, DetachPlacesTheWindowAndReattachReturnsThePane) {
    MainWindowRig r;
    PaneContentView* view = r.ws->views().existing("pgn");
    ASSERT_TRUE(view);
    DetachedPaneWindow* window = r.detachFromCard("pgn");
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Right of the main window's left edge by 48, below the top of the screen by 24.
    const RectCodable expected{300.0 + 48, screen.y() + 24.0, 450, 500};
    EXPECT_TRUE(waitFor([&] { return frameOf(window) == expected; }))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
    EXPECT_EQ(r.s.windows->detachedPanes().at(0).windowFrame, expected);
    EXPECT_EQ(window->content(), view); // the same view, moved into the window
    EXPECT_EQ(window->windowTitle(), "Game");

    window->move(520, 310);
    EXPECT_TRUE(waitFor([&] { return r.s.windows->detachedPanes().at(0).windowFrame.x == 520; }));
    EXPECT_EQ(r.s.windows->detachedPanes().at(0).windowFrame.y, 310);
    EXPECT_EQ(decodeDetachedPanes(r.s.defaults->data(WindowManager::kDefaultsKey)), r.s.windows->detachedPanes());

    QPointer<DetachedPaneWindow> guard(window);
    window->reattachButton()->click();
    EXPECT_TRUE(waitFor([&] { return guard.isNull(); }));
    Rig::settle();
    EXPECT_TRUE(r.s.windows->detachedPanes().empty());
    EXPECT_TRUE(r.manager->pane("pgn")->isVisible);
    EXPECT_TRUE(r.dock->stack(DockSlot::center)->itemIds().contains("pgn"));
    EXPECT_EQ(r.ws->views().existing("pgn"), view);
    EXPECT_TRUE(r.dock->isAncestorOf(view));
}

TEST(DetachedWindowsX11, ClosingTheWindowKeepsThePaneDetached) {
    MainWindowRig r;
    DetachedPaneWindow* window = r.detachFromCard("openingTree");
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    const Uuid id = window->detachedId();
    EXPECT_EQ(r.s.windows->layoutSnapshot().size(), 1u);
    EXPECT_TRUE(r.s.windows->focusDetachedPane("openingTree"));
    QPointer<DetachedPaneWindow> guard(window);
    window->close();
    EXPECT_TRUE(waitFor([&] { return guard.isNull(); }));
    EXPECT_TRUE(r.s.windows->isDetached("openingTree"));
    EXPECT_FALSE(r.s.windows->window(id));
    EXPECT_FALSE(r.s.windows->focusDetachedPane("openingTree"));
    EXPECT_TRUE(r.s.windows->layoutSnapshot().empty());
    EXPECT_FALSE(r.manager->pane("openingTree")->isVisible);
    EXPECT_TRUE(r.ws->views().existing("openingTree")); // kept for when it comes back
}

TEST(DetachedWindowsX11, QuittingStoresEveryFrameAndClosesTheWindows) {
    MainWindowRig r;
    DetachedPaneWindow* a = r.detachFromCard("pgn");
    DetachedPaneWindow* b = r.detachFromCard("analysis");
    ASSERT_TRUE(a && b && QTest::qWaitForWindowExposed(a) && QTest::qWaitForWindowExposed(b));
    // The second window cascades 32 points further.
    EXPECT_TRUE(waitFor([&] { return b->geometry().x() == a->geometry().x() + 32; }));
    QPointer<DetachedPaneWindow> ga(a), gb(b);
    a->setGeometry(400, 300, 700, 500);
    EXPECT_TRUE(waitFor([&] { return a->geometry() == QRect(400, 300, 700, 500); }));
    r.ws->closeDetachedWindowsForTermination();
    EXPECT_TRUE(waitFor([&] { return ga.isNull() && gb.isNull(); }));
    const auto stored = decodeDetachedPanes(r.s.defaults->data(WindowManager::kDefaultsKey));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].paneId, "pgn");
    EXPECT_EQ(stored[0].windowFrame, (RectCodable{400, 300, 700, 500}));
    EXPECT_EQ(stored[1].paneId, "analysis");
    // A second call finds no window and writes nothing.
    r.s.defaults->remove(WindowManager::kDefaultsKey);
    r.ws->closeDetachedWindowsForTermination();
    EXPECT_FALSE(r.s.defaults->contains(WindowManager::kDefaultsKey));
}

TEST(DetachedWindowsX11, AWindowWithoutItsPaneClosesItself) {
    MainWindowRig r;
    LogCapture log;
    QPointer<DetachedPaneWindow> window = r.ws->openDetachedWindow(Uuid::random());
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->showsPane());
    EXPECT_TRUE(log.has("[DetachedPaneWindow] Pane not found for detached ID: "));
    r.s.advance(99);
    Rig::settle();
    EXPECT_FALSE(window.isNull());
    r.s.advance(1);
    EXPECT_TRUE(waitFor([&] { return window.isNull(); }));
}

TEST(DetachedWindowsX11, ConfiguringTheSameWindowTwiceChangesNothing) {
    MainWindowRig r;
    DetachedPaneWindow* window = r.detachFromCard("pgn");
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    const Uuid id = window->detachedId();
    window->move(600, 400);
    EXPECT_TRUE(waitFor([&] { return r.s.windows->detachedPanes().at(0).windowFrame.x == 600; }));
    // Again with the same window: the stored frame is not re-applied.
    r.s.windows->configureDetachedWindow(window->handle(), id);
    Rig::settle();
    EXPECT_EQ(window->geometry().topLeft(), QPoint(600, 400));
    EXPECT_EQ(r.s.windows->window(id), window->handle());
}

TEST(DetachedWindowsX11, RecalledLayoutReopensItsWindowsWhereTheyWere) {
    MainWindowRig r;
    DetachedPaneWindow* window = r.detachFromCard("analysis");
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    window->setGeometry(700, 150, 520, 430);
    EXPECT_TRUE(waitFor([&] { return r.s.windows->detachedPanes().at(0).windowFrame.x == 700; }));
    r.manager->saveCurrentLayoutWithName("With window");
    QPointer<DetachedPaneWindow> old(window);
    r.manager->loadLayoutByName("Default"); // no detached panes: the window closes
    EXPECT_TRUE(waitFor([&] { return old.isNull(); }));
    EXPECT_TRUE(r.s.windows->detachedPanes().empty());
    r.manager->loadLayoutByName("With window");
    Rig::settle();
    ASSERT_EQ(r.ws->detachedWindows().size(), 1u);
    DetachedPaneWindow* again = r.ws->detachedWindows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
    EXPECT_TRUE(waitFor([&] { return again->geometry() == QRect(700, 150, 520, 430); }));
    EXPECT_FALSE(r.manager->pane("analysis")->isVisible);
}

TEST(DetachedWindowsX11, ADetachedDatabasePaneTakesTheWorkingDatabase) {
    MainWindowRig r;
    ChessDatabase working;
    working.name = "Club games";
    r.env->setWorkingDatabase(working);
    DetachedPaneWindow* window = r.detachFromCard("db");
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(r.env->activeDatabasePaneId(), "db");
    ASSERT_TRUE(r.env->selectedDatabase("db"));
    EXPECT_EQ(r.env->selectedDatabase("db")->name, "Club games");
}

TEST(DetachedWindowsX11, AWindowLeftOffEveryScreenIsPlacedOnScreen) {
    MainWindowRig r;
    const auto record = r.s.windows->detachPane("pgn", *r.manager);
    ASSERT_TRUE(record);
    r.s.windows->updateWindowFrame({5000, 4000, 400, 300}, record->id); // the screen it was on is gone
    LogCapture log;
    DetachedPaneWindow* window = r.ws->openDetachedWindow(record->id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(waitFor([&] { return screen.contains(window->geometry()); })) << window->geometry().x() << "," << window->geometry().y();
    EXPECT_EQ(window->size(), QSize(400, 300)); // its size is kept
    EXPECT_TRUE(log.has("was off every screen"));
    EXPECT_EQ(r.s.windows->detachedPanes().at(0).windowFrame, frameOf(window));
}
