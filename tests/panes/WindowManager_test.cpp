// Detached-pane records: detaching, reattaching, storing, restoring and where a new window goes.
// Live windows are tested with real windows in the workspace tests.
#include "PanesTestSupport.h"

#include "panes/PaneContentKinds.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::panestest;

namespace {

const QString kKey = QString::fromLatin1(WindowManager::kDefaultsKey);

DetachedPaneState record(const char* paneId, bool visible = true) {
    DetachedPaneState r;
    r.id = Uuid::random();
    r.paneId = paneId;
    r.windowTitle = paneId;
    r.windowFrame = {10, 20, 300, 200};
    r.isVisible = visible;
    return r;
}

} // namespace

TEST(DetachedPlacement, InitialFrames) {
    struct Case {
        const char* name;
        const char* kind;
        PlacementScreens screens;
        std::size_t records;
        RectCodable expected;
    };
    const RectCodable small{0, 0, 1000, 700};
    const Case cases[] = {
        {"fallbacks", "features", {}, 0, {148, 24, 500, 400}},
        {"one record cascades", "features", {}, 1, {180, 56, 500, 400}},
        {"six records start again", "features", {}, 6, {148, 24, 500, 400}},
        {"board size", "board", {}, 0, {148, 24, 600, 650}},
        {"cut to the visible area", "splitTreeStats", {std::nullopt, small, {}}, 0, {24, 24, 952, 652}},
        {"narrow screen", "chat", {std::nullopt, RectCodable{0, 0, 40, 900}, {}}, 0, {24, 24, 1, 500}},
        {"main window and panel", "pgn", {RectCodable{300, 200, 1200, 800}, RectCodable{0, 25, 1920, 1055}, {}}, 2,
         {412, 113, 450, 500}},
    };
    for (const Case& c : cases) {
        const RectCodable f = calculateInitialDetachedFrame(c.kind, c.screens, c.records);
        EXPECT_EQ(f, c.expected) << c.name << ": " << f.x << "," << f.y << " " << f.width << "x" << f.height;
    }
}

TEST(DetachedPlacement, FramesLeftOffEveryScreen) {
    const std::vector<RectCodable> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* name;
        RectCodable frame;
        bool reachable;
    };
    const Case cases[] = {
        {"on the first screen", {100, 100, 400, 300}, true},
        {"on the second screen", {2500, 500, 400, 300}, true},
        {"across both", {1800, 100, 400, 300}, true},
        {"on a screen that is gone", {3400, 100, 400, 300}, false},
        {"only a sliver left", {1900 + 1280 - 20, 100, 400, 300}, false},
        {"above every screen", {100, -400, 400, 300}, false},
        {"negative size, on screen", {500, 400, -400, -300}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isFrameOnAnyScreen(c.frame, two), c.reachable) << c.name;
    EXPECT_TRUE(isFrameOnAnyScreen({9000, 9000, 10, 10}, {})); // nothing known: left as it is
}

TEST(WindowManagerRecords, DetachingAndReattaching) {
    Scratch s;
    s.noNamedLayouts();
    auto m = s.manager();
    WindowManager& wm = *s.windows;
    LogCapture log;

    const auto layout = m->panes();
    EXPECT_FALSE(wm.detachPane("board", *m));
    EXPECT_TRUE(log.has("[WindowManager] Cannot detach board pane"));
    EXPECT_FALSE(wm.detachPane("nobody", *m));
    EXPECT_TRUE(log.has("[WindowManager] Cannot detach pane 'nobody' - not found"));
    EXPECT_EQ(m->panes(), layout);
    EXPECT_FALSE(s.defaults->contains(kKey));

    const auto first = wm.detachPane("pgn", *m);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle, "Game");
    EXPECT_TRUE(first->isVisible);
    EXPECT_FALSE(m->pane("pgn")->isVisible);
    EXPECT_EQ(m->pane("pgn")->dockSlot, DockSlot::center);
    EXPECT_TRUE(wm.isDetached("pgn"));
    const auto second = wm.detachPane("pgn", *m);
    ASSERT_EQ(wm.detachedPanes().size(), 1u);
    EXPECT_NE(second->id, first->id);
    EXPECT_EQ(second->windowFrame.x, 180); // the cascade counted the old record, which then went
    EXPECT_EQ(decodeDetachedPanes(s.defaults->data(kKey)), wm.detachedPanes());
    EXPECT_FALSE(wm.focusDetachedPane("pgn")); // no live window yet

    log.clear();
    wm.reattachPane(Uuid::random(), *m);
    EXPECT_TRUE(log.has("[WindowManager] Cannot reattach pane - detached state not found"));
    EXPECT_EQ(wm.detachedPanes().size(), 1u);

    wm.reattachPane(second->id, *m);
    EXPECT_TRUE(wm.detachedPanes().empty());
    EXPECT_TRUE(m->pane("pgn")->isVisible);
    EXPECT_EQ(m->pane("pgn")->dockSlot, DockSlot::center);

    // The pane left the layout meanwhile: the record still goes.
    const auto chat = wm.detachPane("analysis", *m);
    m->resetToBoardOnlyLayout();
    wm.reattachPane(chat->id, *m);
    EXPECT_TRUE(log.has("[WindowManager] Pane 'analysis' not found in PaneManager"));
    EXPECT_TRUE(wm.detachedPanes().empty());
}

TEST(WindowManagerRecords, StoredListIsDeduplicatedOnLoad) {
    Scratch s;
    const DetachedPaneState a = record("chat"), b = record("chat"), board = record("board"), c = record("pgn");
    s.defaults->setData(kKey, encodeDetachedPanes({a, board, b, c}));
    LogCapture log;
    WindowManager wm(*s.defaults);
    EXPECT_EQ(wm.detachedPanes(), (std::vector<DetachedPaneState>{a, c}));
    EXPECT_TRUE(log.has("[WindowManager] Removed 2 duplicate detached pane record(s) while loading"));
    EXPECT_EQ(decodeDetachedPanes(s.defaults->data(kKey)), wm.detachedPanes());
    EXPECT_TRUE(wm.layoutSnapshot().empty()); // none has had a window in this run
    EXPECT_TRUE(wm.isDetached("chat"));

    s.defaults->setData(kKey, "not json");
    log.clear();
    WindowManager broken(*s.defaults);
    EXPECT_TRUE(broken.detachedPanes().empty());
    EXPECT_TRUE(log.messages.empty());
}

TEST(WindowManagerRecords, RestoringALayoutsRecords) {
    Scratch s;
    s.noNamedLayouts();
    auto m = s.manager();
    WindowManager& wm = *s.windows;
    const DetachedPaneState chat = record("analysis"), chat2 = record("analysis"), board = record("board"),
                            ghost = record("ghost"), hidden = record("pgn", false);
    const auto applied = wm.restoreDetachedPanes({board, chat, ghost, chat2, hidden}, *m);
    EXPECT_EQ(applied, (std::vector<DetachedPaneState>{chat, hidden}));
    EXPECT_EQ(wm.detachedPanes(), applied);
    EXPECT_FALSE(m->pane("analysis")->isVisible);
    EXPECT_FALSE(m->pane("pgn")->isVisible);
    EXPECT_TRUE(wm.layoutSnapshot().empty()); // restored records have no window and are not of this run

    const auto mine = wm.detachPane("openingTree", *m);
    const auto snapshot = wm.layoutSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].id, mine->id);
    wm.restoreDetachedPanes({}, *m);
    EXPECT_TRUE(wm.detachedPanes().empty());
}

TEST(PaneKinds, DetachedDefaultSizes) {
    struct Case {
        const char* kind;
        QSizeF size;
    };
    const Case cases[] = {{" board\n", {600, 650}}, {"Board", {500, 400}}, {"", {500, 400}}, {"features", {500, 400}},
                          {"splitTreeStats", {1180, 720}}, {"scoresheet", {940, 680}}, {"events", {520, 430}}};
    for (const Case& c : cases) EXPECT_EQ(PaneContentRegistry::detachedDefaultSize(c.kind), c.size) << c.kind;
    EXPECT_EQ(PaneContentRegistry::knownKinds().size(), 31);
}
