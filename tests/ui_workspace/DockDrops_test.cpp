// Synthetic pane drops on every kind of drop zone of the dock.
#include "WorkspaceTestSupport.h"

#include "ui/workspace/DetachedPaneWindow.h"
#include "ui/workspace/DropZones.h"
#include "ui/workspace/PaneStack.h"
#include "ui/workspace/Splitters.h"
#include "ui/workspace/TabbedPaneViews.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::workspacetest;

namespace {

QStringList shown(Rig& r, DockSlot slot) { return ids(r.manager->panesOrGroups(slot, true)); }

PaneItemWidget* item(Rig& r, DockSlot slot, const QString& id) {
    return qobject_cast<PaneItemWidget*>(r.dock->stack(slot)->itemWidget(id));
}

} // namespace

TEST(DockDrops, EdgeStripsDockAtTheirIndex) {
    Rig r;
    r.show();
    ASSERT_EQ(shown(r, DockSlot::center), (QStringList{"pgn", "openingTree"}));
    EXPECT_TRUE(r.dragAndDrop(r.dock->stack(DockSlot::center)->leadingEdge(), "analysis"));
    EXPECT_EQ(shown(r, DockSlot::center), (QStringList{"analysis", "pgn", "openingTree"}));
    EXPECT_EQ(shown(r, DockSlot::bottom), (QStringList{"db"}));
    EXPECT_FALSE(r.controller().draggedPaneId());
    EXPECT_TRUE(r.dragAndDrop(r.dock->stack(DockSlot::center)->trailingEdge(), "analysis"));
    EXPECT_EQ(shown(r, DockSlot::center), (QStringList{"pgn", "openingTree", "analysis"}));
    // Under the board: index 1 of the left column is refused for any pane but the board.
    EXPECT_FALSE(r.dragAndDrop(r.dock->boardColumn()->edgeZone(), "analysis"));
    EXPECT_EQ(r.manager->pane("analysis")->dockSlot, DockSlot::center);
}

TEST(DockDrops, InnerSplitterDocksBetweenItsNeighbours) {
    Rig r;
    r.show();
    const auto bars = r.dock->stack(DockSlot::center)->splitters();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->currentSetup().dropIndex, 1);
    EXPECT_TRUE(r.dragAndDrop(bars[0], "analysis"));
    EXPECT_EQ(shown(r, DockSlot::center), (QStringList{"pgn", "analysis", "openingTree"}));
}

TEST(DockDrops, TabZonesGroupPanes) {
    Rig r;
    r.show();
    PaneItemWidget* pgn = item(r, DockSlot::center, "pgn");
    ASSERT_TRUE(pgn && pgn->tabZone());
    r.beginDrag("analysis");
    Rig::settle();
    EXPECT_TRUE(pgn->tabZone()->isVisible());
    EXPECT_FALSE(item(r, DockSlot::bottom, "analysis")->tabZone()->isVisible()); // its own zone
    PaneDragMimeData data("analysis");
    EXPECT_TRUE(Rig::drop(pgn->tabZone(), &data));
    ASSERT_EQ(r.manager->tabGroups().size(), 1u);
    const TabGroup group = r.manager->tabGroups()[0];
    EXPECT_EQ(group.paneIds, (QStringList{"pgn", "analysis"}));
    EXPECT_EQ(group.dockSlot, DockSlot::center);
    EXPECT_EQ(shown(r, DockSlot::center), (QStringList{group.id, "openingTree"}));
    EXPECT_FALSE(r.env->isLayoutInteractionActive());

    // Onto the group's own zone: added to the group.
    auto* container = qobject_cast<TabbedPaneContainer*>(r.dock->stack(DockSlot::center)->itemWidget(group.id));
    ASSERT_TRUE(container);
    auto* zone = container->findChild<TabbableDropZone*>("tabDropZone:" + group.id);
    ASSERT_TRUE(zone);
    EXPECT_TRUE(r.dragAndDrop(zone, "db"));
    EXPECT_EQ(r.manager->tabGroup(group.id)->paneIds, (QStringList{"pgn", "analysis", "db"}));
    // The board has no tab zone.
    EXPECT_FALSE(r.dock->boardColumn()->findChild<TabbableDropZone*>());
}

TEST(DockDrops, BottomZoneOpensTheBottomRow) {
    Rig r;
    r.show();
    EXPECT_FALSE(r.dock->bottomDropZone()->isVisible());
    r.env->setBottomCollapsed(true);
    Rig::settle();
    ASSERT_TRUE(r.dock->bottomDropZone()->isVisible());
    EXPECT_FALSE(r.dock->stack(DockSlot::bottom)->isVisible());
    // The board is refused and the drag forgotten.
    EXPECT_FALSE(r.dragAndDrop(r.dock->bottomDropZone(), "board"));
    EXPECT_FALSE(r.controller().draggedPaneId());
    EXPECT_EQ(r.manager->pane("board")->dockSlot, DockSlot::left);

    EXPECT_TRUE(r.dragAndDrop(r.dock->bottomDropZone(), "pgn"));
    EXPECT_EQ(shown(r, DockSlot::bottom).first(), "pgn");
    EXPECT_FALSE(r.env->bottomCollapsed());
    EXPECT_GE(r.controller().bottomFrac(), 0.25);
    EXPECT_TRUE(r.dock->stack(DockSlot::bottom)->isVisible());
}

TEST(DockDrops, EmptyColumnStripsOpenTheirColumn) {
    Rig r;
    r.env->setColumnCount(4);
    r.show({2000, 1200});
    MinimalColumnDropZone* right = r.dock->columnStrip(DockSlot::right);
    ASSERT_TRUE(right->isVisible());
    EXPECT_EQ(right->width(), 18);
    EXPECT_TRUE(r.dragAndDrop(right, "analysis"));
    EXPECT_EQ(shown(r, DockSlot::right), (QStringList{"analysis"}));
    EXPECT_GE(r.controller().rightFrac(), 0.25);
    EXPECT_FALSE(right->isVisible());
    MinimalColumnDropZone* tabs = r.dock->columnStrip(DockSlot::tabs);
    ASSERT_TRUE(tabs->isVisible());
    EXPECT_TRUE(r.dragAndDrop(tabs, "db"));
    EXPECT_EQ(shown(r, DockSlot::tabs), (QStringList{"db"}));
    EXPECT_GE(r.controller().extraFrac(), 0.1);
}

TEST(DockDrops, ColumnSplittersOpenANewColumn) {
    Rig r;
    r.env->setColumnCount(2);
    r.show();
    // Onto the bar right of the board: a new center column; the shown center moves right.
    EXPECT_TRUE(r.dragAndDrop(r.dock->columnSplitter(DockController::ColumnSplitter::left), "analysis"));
    EXPECT_EQ(shown(r, DockSlot::center), (QStringList{"analysis"}));
    EXPECT_EQ(shown(r, DockSlot::right), (QStringList{"pgn", "openingTree"}));
    EXPECT_EQ(r.env->columnCount(), 3);
    ColumnSplitter* center = r.dock->columnSplitter(DockController::ColumnSplitter::center);
    ASSERT_TRUE(center->isVisible());
    EXPECT_TRUE(r.dragAndDrop(center, "db"));
    EXPECT_EQ(shown(r, DockSlot::right), (QStringList{"db"}));
    EXPECT_EQ(shown(r, DockSlot::tabs), (QStringList{"pgn", "openingTree"}));
    EXPECT_EQ(r.env->columnCount(), 4);
}

TEST(DockDrops, EmptySlotHintTakesTheFirstPane) {
    Rig r;
    r.show();
    for (const char* id : {"pgn", "openingTree"}) {
        PaneState p = *r.manager->pane(id);
        p.isVisible = false;
        r.manager->update(p);
    }
    Rig::settle();
    EmptyPaneHint* hint = r.dock->stack(DockSlot::center)->emptyHint();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Center pane");
    EXPECT_TRUE(r.dragAndDrop(hint, "analysis"));
    EXPECT_EQ(shown(r, DockSlot::center), (QStringList{"analysis"}));
}

TEST(DockDrops, DetachZoneOverTheBoardOpensAWindow) {
    Rig r;
    r.show();
    DetachDropZone* zone = r.dock->boardColumn()->detachZone();
    EXPECT_FALSE(zone->isVisible());
    r.beginDrag("pgn");
    Rig::settle();
    ASSERT_TRUE(zone->isVisible());
    PaneDragMimeData data("pgn");
    EXPECT_TRUE(Rig::drop(zone, &data));
    EXPECT_TRUE(r.s.windows->isDetached("pgn"));
    EXPECT_FALSE(r.manager->pane("pgn")->isVisible);
    ASSERT_EQ(r.ws->detachedWindows().size(), 1u);
    EXPECT_TRUE(r.ws->detachedWindows()[0]->showsPane());
    EXPECT_FALSE(r.controller().draggedPaneId());

    // The detach command without an active pane only beeps.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceDetachActivePane));
    EXPECT_EQ(r.beeps, 1);
}

TEST(DockDrops, DropsThatAreNotOursOrDoNothingAreRefused) {
    Rig r;
    r.show();
    const auto before = r.manager->panes();
    EdgeDropZone* edge = r.dock->stack(DockSlot::center)->leadingEdge();

    r.beginDrag("analysis");
    QMimeData foreign; // another application's drag offering the same type and text
    foreign.setData(kPaneDragMimeType, "analysis");
    EXPECT_FALSE(Rig::drop(edge, &foreign));

    PaneDragMimeData garbled("analysis");
    garbled.setData(kPaneDragMimeType, QByteArray("\xff\xfe\x80", 3));
    EXPECT_FALSE(Rig::drop(edge, &garbled));
    EXPECT_EQ(r.manager->panes(), before);

    EXPECT_FALSE(r.dragAndDrop(edge, "ghost")); // nothing to move
    EXPECT_FALSE(r.controller().draggedPaneId());

    PaneDragMimeData data("analysis"); // no drag under way
    EXPECT_FALSE(Rig::drop(edge, &data));
    EXPECT_EQ(r.manager->panes(), before);
}
