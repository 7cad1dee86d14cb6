// The dock laid out from the factory layout: geometry, images, and pane views kept across re-layouts.
#include "WorkspaceTestSupport.h"

#include "ui/workspace/PaneCard.h"
#include "ui/workspace/PaneStack.h"
#include "ui/workspace/Splitters.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::workspacetest;

namespace {

// Images go to VELMORA_TEST_IMAGE_DIR when it is set, else to a temporary folder.
QString imagePath(const QString& name) {
    static QTemporaryDir temp;
    const QString dir = qEnvironmentVariableIsSet("VELMORA_TEST_IMAGE_DIR") ? qEnvironmentVariable("VELMORA_TEST_IMAGE_DIR") : temp.path();
    QDir().mkpath(dir);
    return dir + "/" + name;
}

std::map<QString, PaneContentView*> visibleViews(Rig& r) {
    std::map<QString, PaneContentView*> out;
    for (const PaneState& p : r.manager->panes())
        if (PaneContentView* v = r.ws->views().existing(p.id); v && v->isVisible()) out[p.id] = v;
    return out;
}

} // namespace

TEST(DockLayout, FactoryLayoutAtTwoWindowSizes) {
    struct Case {
        QSize size;
        int columns;
        const char* image;
    };
    const Case cases[] = {{{1600, 1000}, 3, "factory-1600x1000.png"}, {{2000, 1200}, 3, "factory-2000x1200.png"}};
    for (const Case& c : cases) {
        Rig r;
        r.show(c.size);
        r.s.advance(100); // the first layout pass ends
        Rig::settle();
        const auto cfg = r.controller().calculateLayoutConfiguration(QSizeF(c.size));
        EXPECT_EQ(cfg.effectiveColCount, c.columns);
        // The board column fits the board: the top area's height less the card and margins.
        const double top = r.controller().calculateTopAreaHeight(QSizeF(c.size));
        EXPECT_NEAR(cfg.leftWidth, top - 26, 1.0);
        EXPECT_EQ(r.dock->boardColumn()->geometry().width(), std::lround(cfg.leftWidth));
        // Center column beside it, the right column as an 18-point strip, the bottom row below.
        EXPECT_TRUE(r.dock->stack(DockSlot::center)->isVisible());
        EXPECT_TRUE(r.dock->columnStrip(DockSlot::right)->isVisible());
        EXPECT_EQ(r.dock->columnStrip(DockSlot::right)->geometry().right(), c.size.width() - 1);
        EXPECT_TRUE(r.dock->stack(DockSlot::bottom)->isVisible());
        EXPECT_EQ(r.dock->stack(DockSlot::bottom)->geometry().bottom(), c.size.height() - 1);
        EXPECT_EQ(r.dock->stack(DockSlot::center)->itemIds(), (QStringList{"pgn", "openingTree"}));
        EXPECT_EQ(r.dock->stack(DockSlot::bottom)->itemIds(), (QStringList{"analysis", "db"}));
        const QImage image = r.dock->grab().toImage();
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(image.save(imagePath(c.image)));
    }
}

TEST(DockLayout, ResizingAndRecallingKeepEveryPaneView) {
    Rig r;
    r.show({1600, 1000});
    r.s.advance(100);
    Rig::settle();
    const int created = r.ws->views().createdCount();
    const auto before = visibleViews(r);
    ASSERT_EQ(before.size(), 5u); // board, pgn, tree, analysis, database
    for (int w = 1200; w <= 2200; w += 100) {
        r.dock->resize(w, 900 + w / 10);
        Rig::settle();
    }
    r.manager->saveCurrentLayoutWithName("Mine");
    r.manager->loadLayoutByName("Default");
    r.manager->loadLayoutByName("Mine");
    Rig::settle();
    EXPECT_EQ(r.ws->views().createdCount(), created);
    EXPECT_EQ(visibleViews(r), before);
}

TEST(DockLayout, BoardCardAndPaneCards) {
    Rig r;
    r.show();
    PaneCard* board = r.dock->boardColumn()->card();
    EXPECT_FALSE(board->detachButton()->isVisibleTo(board));
    auto* pgn = qobject_cast<PaneItemWidget*>(r.dock->stack(DockSlot::center)->itemWidget("pgn"));
    ASSERT_TRUE(pgn);
    EXPECT_EQ(pgn->card()->height(), PaneCard::kHeight);
    EXPECT_EQ(pgn->card()->detachButton()->toolTip(), "Open in New Window");
    EXPECT_EQ(pgn->card()->detachButton()->focusPolicy(), Qt::NoFocus);
    pgn->card()->hideButton()->click();
    Rig::settle();
    EXPECT_FALSE(r.manager->pane("pgn")->isVisible);
    EXPECT_FALSE(r.dock->stack(DockSlot::center)->itemIds().contains("pgn"));
}

TEST(DockLayout, ClickingAPaneMakesItActive) {
    Rig r;
    r.show();
    auto* tree = qobject_cast<PaneItemWidget*>(r.dock->stack(DockSlot::center)->itemWidget("openingTree"));
    ASSERT_TRUE(tree && tree->content());
    QTest::mouseClick(tree->content()->content(), Qt::LeftButton);
    EXPECT_EQ(r.manager->activePaneId(), "openingTree");
    QTest::mouseClick(r.dock->boardColumn()->content()->content(), Qt::LeftButton);
    EXPECT_EQ(r.manager->activePaneId(), "openingTree"); // never the board
}

TEST(DockLayout, InnerSplitterDragKeepsThePairAndReportsAtTheEnd) {
    Rig r;
    r.show({1600, 1000});
    PaneStack* row = r.dock->stack(DockSlot::bottom);
    const auto bars = row->splitters();
    ASSERT_EQ(bars.size(), 1u);
    InnerPaneSplitter* bar = bars[0];
    const auto start = r.controller().horizontalFractions();
    const double sum = start.at("analysis") + start.at("db");
    bar->dragTo(100);
    bar->dragTo(200); // each move starts again from the baseline
    const auto during = r.controller().horizontalFractions();
    EXPECT_NEAR(during.at("analysis") + during.at("db"), sum, 1e-12);
    EXPECT_NEAR(during.at("analysis"), start.at("analysis") + 200 / bar->currentSetup().availableLength, 1e-9);
    EXPECT_TRUE(r.env->isLayoutInteractionActive());
    EXPECT_NE(r.manager->pane("analysis")->widthFraction, during.at("analysis"));
    bar->endDrag();
    Rig::settle();
    EXPECT_FALSE(r.controller().pendingBottomRowBoardAlignment()); // a manual resize ends the alignment
    EXPECT_NEAR(*r.manager->pane("analysis")->widthFraction, during.at("analysis") / sum, 1e-9);
    EXPECT_FALSE(r.env->isLayoutInteractionActive());
}

TEST(DockLayout, ColumnSplitterDragMovesTheBoardColumn) {
    Rig r;
    r.show({1600, 1000});
    r.s.advance(100);
    Rig::settle();
    ColumnSplitter* bar = r.dock->columnSplitter(DockController::ColumnSplitter::left);
    const int before = r.dock->boardColumn()->width();
    // The bar starts where it is drawn, though the board column is narrower than its weight says.
    bar->dragTo(0);
    r.dock->relayoutNow();
    EXPECT_NEAR(r.dock->boardColumn()->width(), before, 1);
    bar->dragTo(-150);
    r.dock->relayoutNow();
    // While the bar is dragged the board column follows it.
    EXPECT_NEAR(r.dock->boardColumn()->width(), before - 150, 2);
    bar->endDrag();
    Rig::settle();
    EXPECT_EQ(r.manager->pane("board")->widthFraction, r.controller().leftFrac());
}

TEST(DockLayout, OddLayoutsStillLayOut) {
    // Two panes with one id, fractions out of range, a group naming panes that are not there.
    PaneState a = pane("pgn", DockSlot::center, 0), twin = pane("pgn", DockSlot::center, 1);
    a.heightFraction = -5;
    twin.heightFraction = 1e9;
    PaneState r1 = pane("r1", DockSlot::right, 0);
    r1.widthFraction = 40;
    Rig r({{pane("board", DockSlot::left, 0), a, twin, r1, pane("b1", DockSlot::bottom, 0)}});
    r.manager->createTabGroup({"r1", "ghost"}, DockSlot::right, 0); // refused: a pane is missing
    r.show({1400, 900});
    r.dock->resize(900, 700);
    Rig::settle();
    EXPECT_TRUE(r.dock->stack(DockSlot::center)->isVisible());
    EXPECT_GE(r.dock->boardColumn()->width(), 0);
    EXPECT_EQ(r.ws->views().createdCount(), 5); // board, pgn (one view for the id), analysis, r1, b1
}
