// The resizable-column table: handles, drags written into the caller's map, scrolling.
#include <QScrollBar>

#include <gtest/gtest.h>

#include "ui/gamelist/ResizableColumns.h"
#include "GameListTestSupport.h"

using namespace velmora;

namespace {

struct TableRig {
    ColumnWidths widths;
    std::vector<std::pair<QString, double>> writes;
    std::vector<int> rowsAsked;
    std::unique_ptr<ResizableColumns> table;

    explicit TableRig(std::vector<ColumnSpec> columns, int rows = 3)
    {
        QFont font;
        font.setPixelSize(11);
        table = std::make_unique<ResizableColumns>(
            std::move(columns), rows,
            ResizableColumns::WidthsBinding{[this] { return widths; },
                                            [this](const QString& id, double w) {
                                                widths[id] = w;
                                                writes.emplace_back(id, w);
                                            }},
            22, 24, font, ColumnWidths{},
            [this](int row, const ColumnSpec& c, double) {
                rowsAsked.push_back(row);
                return ResizableColumns::Cell{c.title + QString::number(row), {}};
            });
    }
    void drag(int column, int dx)
    {
        QWidget* h = table->headerWidget();
        const QPoint from = table->handleRect(column).center();
        QTest::mousePress(h, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPointF to(from + QPoint(dx * step / 4, 0));
            QMouseEvent move(QEvent::MouseMove, to, h->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(h, &move);
        }
        QTest::mouseRelease(h, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }
};

std::vector<ColumnSpec> bookColumns()
{
    return {{"move", "Move", 80, 40, 200, ColumnAlignment::leading},
            {"games", "Games", 100, 60, 160, ColumnAlignment::trailing},
            {"score", "Score", 90, 50, 300, ColumnAlignment::center}};
}

TEST(ResizableColumns, HandlesAndDrags)
{
    TableRig rig(bookColumns());
    rig.table->resize(400, 200);
    rig.table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.table.get()));
    EXPECT_EQ(rig.table->handleCount(), 2);
    EXPECT_EQ(rig.table->handleRect(0), QRect(72, 0, 8, 24));
    EXPECT_TRUE(rig.table->handleRect(2).isEmpty());
    EXPECT_EQ(rig.table->totalWidth(), 270);

    rig.drag(0, 20);
    // Only the two columns at the edge, left first, in every step.
    for (size_t i = 0; i < rig.writes.size(); ++i) EXPECT_EQ(rig.writes[i].first, i % 2 ? "games" : "move");
    EXPECT_EQ(rig.widths, (ColumnWidths{{"move", 100}, {"games", 80}}));
    EXPECT_EQ(rig.table->totalWidth(), 270);

    // Past the neighbour's minimum: the left column stops growing.
    rig.drag(0, 100);
    EXPECT_EQ(rig.widths["games"], 60);
    EXPECT_EQ(rig.widths["move"], 120);

    TableRig single({{"only", "Only", 120, 40, 300, ColumnAlignment::leading}});
    EXPECT_EQ(single.table->handleCount(), 0);
}

TEST(ResizableColumns, ScrollsWhenNarrowerAndDrawsOnlyRowsInView)
{
    TableRig rig(bookColumns(), 10000);
    rig.table->resize(200, 200);
    rig.table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.table.get()));
    QTest::qWait(20);
    EXPECT_EQ(rig.table->horizontalScrollBar()->maximum(), 270 - rig.table->viewport()->width());
    EXPECT_FALSE(rig.rowsAsked.empty());
    EXPECT_LT(*std::max_element(rig.rowsAsked.begin(), rig.rowsAsked.end()), 12);

    TableRig empty(bookColumns(), 0);
    empty.table->resize(400, 100);
    empty.table->show();
    QTest::qWait(10);
    EXPECT_TRUE(empty.rowsAsked.empty());
}

}  // namespace
