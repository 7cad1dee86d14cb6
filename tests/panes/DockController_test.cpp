// The dock's state and reactions without widgets.
#include "PanesTestSupport.h"

#include "panes/DockController.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::panestest;

namespace {

struct Dock {
    explicit Dock(Scratch& s, bool namedLayouts = false) {
        if (!namedLayouts) s.noNamedLayouts();
        manager = s.manager();
        env = std::make_unique<DefaultWorkspaceEnvironment>(*s.defaults);
        dock = std::make_unique<DockController>(*manager, *s.windows, *env);
        dock->setOpenWindow([this](const Uuid& id) { opened.push_back(id); });
        dock->setBeep([this] { ++beeps; });
    }
    void appear(QSizeF size = {1600, 1000}) {
        dock->onAppear(size);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<PaneManager> manager;
    std::unique_ptr<DefaultWorkspaceEnvironment> env;
    std::unique_ptr<DockController> dock;
    std::vector<Uuid> opened;
    int beeps = 0;
};

void post(const char* name, const QVariant& object = {}, bool thenEvents = true) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), object);
    if (thenEvents) QCoreApplication::processEvents();
}

} // namespace

TEST(DockController, AppearingAfterStartUpTakesTheRecalledLayoutAndFitsTheBoard) {
    Scratch s;
    Dock d(s, true); // first launch: "Default" is recalled
    d.env->setColumnCount(1);
    d.appear({1600, 1000});
    // The visible center column raised the count; "Default" brought the bottom row's share.
    EXPECT_EQ(d.env->columnCount(), 2);
    EXPECT_NEAR(d.dock->bottomFrac(), 0.3, 1e-12);
    EXPECT_NEAR(d.env->bottomHeightFraction(), 0.3, 1e-12);
    EXPECT_NEAR(d.dock->leftColumnFrac(), 0.72, 1e-12);
    const auto cfg = d.dock->calculateLayoutConfiguration({1600, 1000});
    // The board column fits the board: a top area of 1000 - 300 - 8 = 692 gives 666.
    EXPECT_NEAR(cfg.leftWidth, 666, 0.5);
    EXPECT_NEAR(d.dock->cachedLeftWidth(), 666, 0.5);
    EXPECT_EQ(d.manager->pane("board")->widthFraction, d.dock->leftFrac()); // persisted at once
    EXPECT_EQ(d.dock->verticalFractions(DockSlot::center), (DockController::FractionMap{{"pgn", 0.5}, {"openingTree", 0.5}}));
    EXPECT_TRUE(d.dock->isFirstLayoutPass());
    s.advance(100);
    EXPECT_FALSE(d.dock->isFirstLayoutPass());
}

TEST(DockController, StartUpCoercions) {
    Scratch s;
    s.noNamedLayouts();
    PaneState pgn = pane("pgn", DockSlot::right, 3, false);
    pgn.widthFraction = 0.2;
    pgn.heightFraction = 0.7;
    PaneState analysis = pane("analysis", DockSlot::center, 5);
    analysis.widthFraction = 0.3;
    analysis.heightFraction = 0.4;
    PaneState pdf = pane("pdfChessbook", DockSlot::center, 0);
    s.write(s.layoutPath(), layoutFile({pane("board", DockSlot::left, 0), pgn, analysis, pdf}));
    Dock d(s);
    d.appear();
    const PaneState p = *d.manager->pane("pgn");
    EXPECT_TRUE(p.isVisible);
    EXPECT_EQ(p.dockSlot, DockSlot::center);
    const PaneState a = *d.manager->pane("analysis");
    EXPECT_EQ(a.dockSlot, DockSlot::center); // needed no change: its index is not forced
    const PaneState pdfAfter = *d.manager->pane("pdfChessbook");
    EXPECT_EQ(pdfAfter.dockSlot, DockSlot::right);
    EXPECT_TRUE(pdfAfter.isVisible);
    EXPECT_EQ(d.manager->slotItems(DockSlot::right).front().id, "pdfChessbook"); // the one shown

    // Without "pgn" and "analysis" both are added to the center.
    Scratch s2;
    s2.noNamedLayouts();
    s2.write(s2.layoutPath(), layoutFile({pane("board", DockSlot::left, 0)}));
    Dock e(s2);
    e.appear();
    EXPECT_EQ(ids(e.manager->panesOrGroups(DockSlot::center, true)), (QStringList{"pgn", "analysis"}));
    EXPECT_FALSE(e.manager->pane("pdfChessbook")->isVisible);
}

TEST(DockController, RecalledLayoutRestoresFractionsAndDetachedWindows) {
    Scratch s;
    SavedLayout work;
    work.id = "w";
    work.name = "Work";
    work.panes = {pane("players", DockSlot::right, 0), pane("chat", DockSlot::tabs, 0)};
    DetachedPaneState rec;
    rec.id = Uuid::random();
    rec.paneId = "help";
    rec.windowTitle = "Help";
    rec.windowFrame = {1, 2, 300, 200};
    DetachedPaneState hidden = rec;
    hidden.id = Uuid::random();
    hidden.paneId = "events";
    hidden.isVisible = false;
    work.detachedPanes = std::vector<DetachedPaneState>{rec, hidden};
    work.leftColumnFrac = 0.5;
    work.bottomRowFrac = 0.8;
    work.leftColumnBoardSplit = 0.6;
    work.paneHeightFractions = std::map<QString, double>{{"chat", 0.7}, {"pgn", 0.9}};
    s.write(s.savedLayoutsPath(), encodeSavedLayouts({work}));
    s.defaults->setString("paneManager_autoLoadLayoutName", "Work");
    Dock d(s, true);
    d.appear();
    // The restore asks for 0.8; the setting keeps its limit of 0.6 and the row follows the setting.
    EXPECT_NEAR(d.env->bottomHeightFraction(), 0.6, 1e-12);
    EXPECT_NEAR(d.dock->bottomFrac(), 0.6, 1e-12);
    EXPECT_NEAR(d.dock->leftColumnFrac(), 0.6, 1e-12);
    EXPECT_EQ(d.dock->verticalFractions(DockSlot::tabs), (DockController::FractionMap{{"chat", 0.7}}));
    EXPECT_EQ(d.dock->verticalFractions(DockSlot::center), d.dock->fractionDictionary(DockSlot::center, PaneDimension::height));
    ASSERT_EQ(d.opened.size(), 1u); // the hidden record opens no window
    EXPECT_EQ(d.opened[0], rec.id);
    EXPECT_FALSE(d.manager->pane("help")->isVisible);

    // A reset is reloaded from the pane manager.
    d.manager->resetLayout();
    post(NotificationName::workspaceResetLayout, {}, false);
    EXPECT_NEAR(d.dock->leftFrac(), 0.5, 1e-12);
    EXPECT_NEAR(d.dock->centerFrac(), 1.0, 1e-12);
    EXPECT_NEAR(d.dock->extraFrac(), 0.1, 1e-12);
    EXPECT_NEAR(d.dock->bottomFrac(), 0.3, 1e-12);
}

TEST(DockController, NotificationsOfTheLayoutCommands) {
    Scratch s;
    Dock d(s);
    d.appear();
    post(NotificationName::workspacePaneDragBegan, QVariantMap{{"other", "x"}});
    EXPECT_FALSE(d.dock->draggedPaneId());
    post(NotificationName::workspacePaneDragBegan, QVariantMap{{"paneId", "pgn"}});
    EXPECT_EQ(d.dock->draggedPaneId(), "pgn");

    d.dock->setVerticalFractions(DockSlot::center, {{"a", 0.4}, {"b", 0.6}});
    d.dock->setHorizontalFractions(DockSlot::bottom, {{"c", 0.5}, {"a", 0.2}});
    post(NotificationName::workspaceSaveLayout);
    const auto captured = *d.manager->paneHeightFractions();
    EXPECT_EQ(captured.at("a"), 0.2);
    EXPECT_EQ(captured.at("b"), 0.6);
    EXPECT_EQ(captured.at("c"), 0.5);

    post(NotificationName::workspaceDetachActivePane); // no active pane
    EXPECT_EQ(d.beeps, 1);
    d.manager->markPaneActive("pgn");
    post(NotificationName::workspaceDetachActivePane);
    EXPECT_EQ(d.opened.size(), 1u);
    EXPECT_TRUE(s.windows->isDetached("pgn"));
}

TEST(DockController, BottomRowFollowsTheSettings) {
    Scratch s;
    Dock d(s);
    d.appear();
    d.env->setBottomCollapsed(true);
    EXPECT_EQ(d.dock->bottomFrac(), 0);
    EXPECT_FALSE(d.dock->bottomAreaShown());
    EXPECT_TRUE(d.dock->bottomDropZoneShown());
    d.env->setBottomCollapsed(false);
    EXPECT_EQ(d.dock->bottomFrac(), 0.25); // not the fraction it had before
    d.env->setBottomHeightFraction(0.5);
    EXPECT_EQ(d.dock->bottomFrac(), 0.5);

    d.dock->setBottomFrac(0);
    d.dock->onBottomSplitterEnded();
    EXPECT_TRUE(d.env->bottomCollapsed());
    EXPECT_EQ(d.env->bottomHeightFraction(), 0);
}

TEST(DockController, ColumnWeightsArePersistedOnceAfterTheLastRequest) {
    Scratch s;
    Dock d(s);
    d.appear();
    s.advance(1000);
    d.dock->setColumnWeights(0.4, 0.33, 0.25, 0.1);
    for (int i = 0; i < 3; ++i) {
        d.dock->schedulePersistColumnsDebounced();
        s.advance(40);
    }
    EXPECT_NE(d.manager->pane("pgn")->widthFraction, 0.33);
    s.advance(170);
    EXPECT_NE(d.manager->pane("pgn")->widthFraction, 0.33);
    s.advance(40);
    EXPECT_EQ(d.manager->pane("pgn")->widthFraction, 0.33);
    EXPECT_EQ(d.manager->pane("board")->widthFraction, 0.4);
}

TEST(DockController, BoardWidthReportsAndTheEndOfEarlyFitting) {
    Scratch s;
    Dock d(s, true);
    d.appear({1600, 1000});
    s.advance(100);
    d.dock->onBoardContainerWidth(700);
    EXPECT_EQ(d.dock->measuredBoardContainerWidth(), 700);
    // The bottom row (analysis, db) is aligned to the board column and nothing is pending.
    EXPECT_FALSE(d.dock->pendingBottomRowBoardAlignment());
    const auto row = d.dock->horizontalFractions();
    ASSERT_EQ(row.count("analysis"), 1u);
    EXPECT_NEAR(row.at("analysis"), (d.dock->calculateLayoutConfiguration({1600, 1000}).leftWidth - 12) / (1600.0 - 36), 1e-9);
    s.advance(300);
    // No longer early: a resize keeps the weights.
    const double left = d.dock->leftFrac();
    d.dock->onSizeChanged({1200, 900});
    EXPECT_EQ(d.dock->leftFrac(), left);
}

TEST(DockController, MouseButtonsEndAStrayDrag) {
    Scratch s;
    Dock d(s);
    d.appear();
    d.dock->setDraggedPaneId(QStringLiteral("pgn"));
    d.env->setLayoutInteractionActive(true);
    d.dock->onMouseButton(true);
    EXPECT_FALSE(d.dock->draggedPaneId());
    EXPECT_FALSE(d.env->isLayoutInteractionActive());
    d.env->setLayoutInteractionActive(true);
    d.dock->onMouseButton(true); // a press alone clears only a pane drag
    EXPECT_TRUE(d.env->isLayoutInteractionActive());
    d.dock->onMouseButton(false);
    EXPECT_FALSE(d.env->isLayoutInteractionActive());
}

TEST(DockController, ColumnCountRuleForANewColumn) {
    Scratch s;
    Dock d(s, true);
    d.appear();
    d.env->setColumnCount(2);
    EXPECT_EQ(d.dock->columnCountForNewColumn(DockSlot::center, "pgn"), 3);
    EXPECT_EQ(d.dock->columnCountForNewColumn(DockSlot::right, "pgn"), 3);
    EXPECT_EQ(d.dock->columnCountForNewColumn(DockSlot::tabs, "pgn"), 4);
    // The center shows only the pane itself.
    d.manager->reorderPane("openingTree", 0, DockSlot::bottom);
    EXPECT_EQ(d.dock->columnCountForNewColumn(DockSlot::center, "pgn"), 2);
    EXPECT_TRUE(d.dock->dropOnColumnSplitter(DockSlot::tabs, "openingTree"));
    EXPECT_EQ(d.env->columnCount(), 4);
}
