// The game table widget: columns and remembered widths, header sorting, selection, the "Game"
// context menu, double clicks, row colours and move counts as the cells show them.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

#include "appstate/AppState.h"
#include "gamelist/GameTableColumns.h"
#include "ui/gamelist/GameListView.h"
#include "GameListTestSupport.h"

using namespace velmora;
using namespace velmora::gamelisttest;

namespace {

class GameListViewTest : public GameListTest {
protected:
    // A view of n rows, shown at a size where every column fits.
    std::unique_ptr<GameListView> shownView(int n)
    {
        auto v = std::make_unique<GameListView>();
        v->resize(1200, 600);
        v->setRows(rows(n));
        v->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        return v;
    }
    static QPoint cellCenter(GameListView& v, int row, int column)
    {
        return v.tableView()->visualRect(v.model()->index(row, column)).center();
    }
};

TEST_F(GameListViewTest, TitlesAndStoredWidthsWithoutWritingOnLayout)
{
    defaults->setDouble("GameListView.ColumnWidth.white", 260);
    defaults->setDouble("GameListView.ColumnWidth.black", 80);
    defaults->setString("GameListView.ColumnWidth.event", "wide");
    int writes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++writes; });

    auto v = shownView(30);
    QStringList titles;
    for (int c = 0; c < 10; ++c) titles << v->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{"#", "White", "Elo", "Black", "Elo", "Result", "Date", "Event", "ECO", "Moves"}));
    const int expected[] = {40, 260, 45, 120, 45, 50, 75, 200, 40, 45};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(v->header()->sectionSize(c), expected[c]) << c;

    // New rows, another count, shown again: the layout writes nothing.
    v->setRows(rows(5));
    v->hide();
    v->show();
    QTest::qWait(20);
    EXPECT_EQ(v->header()->sectionSize(1), 260);
    EXPECT_EQ(writes, 0);
}

TEST_F(GameListViewTest, UserResizeStoresTheWidthFixedColumnsDoNotMove)
{
    auto v = shownView(10);
    GameTableHeader* h = v->header();
    auto dragEdge = [&](int column, int dx) {
        const int edge = h->sectionViewportPosition(column) + h->sectionSize(column) - 1;
        const QPoint from(edge, h->height() / 2);
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)), h->viewport()->mapToGlobal(QPointF(from + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &move);
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    dragEdge(7, 40);
    EXPECT_EQ(h->sectionSize(7), 240);
    EXPECT_EQ(defaults->doubleValue("GameListView.ColumnWidth.event"), 240);
    dragEdge(7, -200);  // not below the column's own minimum
    EXPECT_EQ(h->sectionSize(7), 150);
    EXPECT_EQ(defaults->doubleValue("GameListView.ColumnWidth.event"), 150);
    dragEdge(0, 30);
    EXPECT_EQ(h->sectionSize(0), 40);
    EXPECT_FALSE(defaults->contains("GameListView.ColumnWidth.gameNumber"));
}

TEST_F(GameListViewTest, HeaderClicksSortAndClearTheSelection)
{
    const QString file = writeBytes("games.pgn", "", 0);
    {
        std::string text;
        for (const auto& r : rows(12)) text += "[White \"" + r.game().white + "\"]\n[Black \"x\"]\n[Result \"*\"]\n\n1. e4 *\n\n";
        writeBytes("games.pgn", text.data(), qint64(text.size()));
    }
    DatabaseViewModel vm;
    load(vm, file);
    GameListView v;
    v.setViewModel(&vm);
    v.resize(1200, 500);
    v.show();
    ASSERT_EQ(v.rows().size(), 12u);

    auto clickHeader = [&](int column) {
        QTest::mouseClick(v.header()->viewport(), Qt::LeftButton, {},
                          QPoint(v.header()->sectionViewportPosition(column) + 10, v.header()->height() / 2));
    };
    v.setSelectedRowIds({v.rows()[0].id, v.rows()[1].id});
    clickHeader(8);  // "ECO" sorts by opening
    EXPECT_EQ(vm.sortColumn(), SortColumn::opening);
    EXPECT_EQ(vm.sortOrder(), DatabaseSortOrder::ascending);
    EXPECT_TRUE(v.selectedRowIds().empty());
    EXPECT_EQ(v.header()->sortSection(), 8);

    v.setSelectedRowIds({v.rows()[3].id});
    clickHeader(8);
    EXPECT_EQ(vm.sortOrder(), DatabaseSortOrder::descending);
    EXPECT_TRUE(v.selectedRowIds().empty());
    EXPECT_FALSE(v.header()->sortAscending());

    // Site and round have no column: the chevron stands on Event.
    vm.sortBy(SortColumn::round);
    EXPECT_EQ(v.header()->sortSection(), 7);

    // A sort from elsewhere keeps the selection, by id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.hasPendingWork(); }));
    const int64_t chosen = v.rows()[5].id;
    v.setSelectedRowIds({chosen});
    vm.sortBy(SortColumn::gameNumber);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.hasPendingWork(); }));
    EXPECT_EQ(v.rows()[0].sequenceNumber, 1);
    EXPECT_EQ(v.selectedRowIds(), std::set<int64_t>{chosen});
}

TEST_F(GameListViewTest, ContextMenuSelectsOnlyTheClickedRowAndFiresOneCallback)
{
    auto v = shownView(6);
    std::vector<std::pair<std::string, int64_t>> calls;
    std::set<int64_t> selectionAtCall;
    auto record = [&](const char* what) {
        return [&, what](const GameListRow& row) {
            calls.emplace_back(what, row.id);
            selectionAtCall = v->selectedRowIds();
        };
    };
    v->onRowSelected = record("open");
    v->onRowDuplicated = record("duplicate");
    v->onRowDeleted = record("delete");
    v->onMoveGameToNumber = record("move");

    for (const char* choice : {"Open Game", "Duplicate Game", "Move To Game Number...", "Delete Game", ""}) {
        calls.clear();
        QStringList shown;
        v->setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            EXPECT_EQ(menu.title(), "Game");
            QAction* found = nullptr;
            for (QAction* a : menu.actions()) {
                shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (a->text() == QLatin1String(choice)) found = a;
            }
            return found;  // none: the menu was closed with Escape
        });
        v->setSelectedRowIds({v->rows()[0].id, v->rows()[2].id, v->rows()[4].id});
        QContextMenuEvent event(QContextMenuEvent::Mouse, cellCenter(*v, 2, 3),
                                v->tableView()->viewport()->mapToGlobal(cellCenter(*v, 2, 3)));
        QApplication::sendEvent(v->tableView()->viewport(), &event);
        EXPECT_EQ(shown, (QStringList{"Open Game", "Duplicate Game", "Move To Game Number...", "-", "Delete Game"}));
        EXPECT_EQ(v->selectedRowIds(), std::set<int64_t>{v->rows()[2].id}) << choice;
        if (*choice == 0) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << choice;
        EXPECT_EQ(calls[0].second, v->rows()[2].id);
        EXPECT_EQ(selectionAtCall, std::set<int64_t>{v->rows()[2].id});
    }

    // Below the last row: no menu.
    bool ran = false;
    v->setMenuRunner([&](QMenu&, const QPoint&) -> QAction* {
        ran = true;
        return nullptr;
    });
    const QPoint below(20, v->tableView()->viewport()->height() - 5);
    QContextMenuEvent outside(QContextMenuEvent::Mouse, below, v->tableView()->viewport()->mapToGlobal(below));
    QApplication::sendEvent(v->tableView()->viewport(), &outside);
    EXPECT_FALSE(ran);
}

TEST_F(GameListViewTest, DoubleClicksOpenTheRowAndIgnoreStaleIndexes)
{
    auto v = shownView(5);
    std::vector<int64_t> opened;
    v->onRowSelected = [&](const GameListRow& row) { opened.push_back(row.id); };
    // A double click is a press and release, then a second press as a double click.
    QTest::mouseClick(v->tableView()->viewport(), Qt::LeftButton, {}, cellCenter(*v, 3, 1));
    QTest::mouseDClick(v->tableView()->viewport(), Qt::LeftButton, {}, cellCenter(*v, 3, 1));
    EXPECT_EQ(opened, std::vector<int64_t>{v->rows()[3].id});
    // The list just shrank under a double click on its old last row.
    v->setRows(rows(2));
    v->handleRowDoubleClick(4);
    v->handleRowDoubleClick(-1);
    EXPECT_EQ(opened.size(), 1u);
    // A single click selects and opens nothing.
    QTest::mouseClick(v->tableView()->viewport(), Qt::LeftButton, {}, cellCenter(*v, 1, 1));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(v->selectedRowIds(), std::set<int64_t>{v->rows()[1].id});
}

TEST_F(GameListViewTest, CellsColoursAndMoveCounts)
{
    GameListRows list = rows(8);
    list[0] = GameListRow::make(game("Carlsen", "Anand", GameResult::ongoing, std::nullopt), 1);
    ChessGame noElo = game("Polgar", "Kasparov", GameResult::draw, 41);
    noElo.whiteElo.reset();
    noElo.blackElo.reset();
    list[1] = GameListRow::make(noElo, 2);
    ChessGame empty = game("Empty", "Game", GameResult::ongoing, std::nullopt);
    empty.pgn.clear();
    list[2] = GameListRow::make(empty, 3);
    GameListView v;
    v.setRows(list);
    GameListModel* m = v.model();

    EXPECT_EQ(m->text(1, 2), "");
    EXPECT_EQ(m->text(1, 4), "");
    EXPECT_EQ(m->text(1, 9), "21");
    EXPECT_EQ(m->text(2, 9), "0");
    EXPECT_EQ(m->text(1, 6), "3/10/24");
    EXPECT_EQ(m->text(0, 8), "C65");
    EXPECT_EQ(m->text(0, 5), "*");
    EXPECT_EQ(m->text(1, 5), "1/2-1/2");
    // A count only the PGN text can give arrives from the background.
    EXPECT_EQ(m->text(0, 9), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->text(0, 9) == "3"; }, 10000));

    const GameTableColors& c = m->colors();
    auto bg = [&](int row) { return m->data(m->index(row, 1), Qt::BackgroundRole).value<QColor>(); };
    auto fg = [&](int row, int col) { return m->data(m->index(row, col), Qt::ForegroundRole).value<QColor>(); };
    EXPECT_EQ(fg(0, 5), c.result(ResultColor::orange));
    EXPECT_EQ(fg(1, 5), c.result(ResultColor::blue));
    EXPECT_EQ(fg(1, 1), c.rowText);
    // Rows 7 and 8 by their numbers, wherever they stand.
    EXPECT_EQ(bg(6), c.rowOdd);
    EXPECT_EQ(bg(7), c.rowEven);
    std::swap(list[6], list[7]);
    v.setRows(list);
    EXPECT_EQ(bg(6), c.rowEven);
    EXPECT_EQ(bg(7), c.rowOdd);
}

TEST_F(GameListViewTest, ActiveGameAndPaletteFollowTheApplicationState)
{
    AppState::Dependencies d;
    d.defaults = defaults.get();
    d.settingsCoalesce = std::chrono::milliseconds(1);
    AppState app(d);
    auto v = shownView(4);
    v->setAppState(&app);
    GameListModel* m = v->model();
    auto bg = [&](int row) { return m->data(m->index(row, 1), Qt::BackgroundRole).value<QColor>(); };
    const QColor odd = bg(0);
    EXPECT_EQ(odd, m->colors().rowOdd);
    EXPECT_EQ(m->colors().tableBackground, GameTableColors::from(app).tableBackground);

    app.setActiveGame(v->rows()[0].game());
    EXPECT_EQ(bg(0), m->colors().background(RowBackground::activeGameTint));
    EXPECT_NE(bg(0), odd);
    app.setActiveGame(std::nullopt);
    EXPECT_EQ(bg(0), odd);
}

}  // namespace
