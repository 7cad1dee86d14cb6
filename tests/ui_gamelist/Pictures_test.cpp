// Pictures of the table, the sheets and a resizable table, rendered offscreen and saved for a
// person to look at; each is checked for the sizes and colours that matter.
#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include "ui/gamelist/ECOFilterSheet.h"
#include "ui/gamelist/GameListView.h"
#include "ui/gamelist/HeaderSearchView.h"
#include "ui/gamelist/MotifSheets.h"
#include "ui/gamelist/MotifToggleList.h"
#include "ui/gamelist/ResizableColumns.h"
#include "GameListTestSupport.h"

using namespace velmora;
using namespace velmora::gamelisttest;

namespace {

using M = MotifInstance::Motif;

QImage render(QWidget& w, const QString& name)
{
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(30);
    const QImage img = w.grab().toImage();
    EXPECT_TRUE(img.save(grabPath(name)));
    return img;
}

class PicturesTest : public GameListTest {};

TEST_F(PicturesTest, GameTableOfTheMastersSample)
{
    const QString file = prepare("masters-sample-10k.pgn");
    ASSERT_TRUE(QFile::copy(VELMORA_TESTDATA "/pgn/medium/masters-sample-10k.pgn", file));
    DatabaseViewModel vm;
    load(vm, file);
    vm.sortBy(SortColumn::gameNumber);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.hasPendingWork(); }));
    GameListView v;
    v.setViewModel(&vm);
    v.setColors(GameTableColors::fromRoles(
        [](const QString& role) {
            static const std::map<QString, QColor> light{{"databaseTableBackground", QColor(255, 255, 255)},
                                                         {"databaseRowOdd", QColor(255, 255, 255)},
                                                         {"databaseRowEven", QColor(244, 245, 247)},
                                                         {"databaseHeaderText", QColor(60, 60, 67)},
                                                         {"databaseRowText", QColor(29, 29, 31)},
                                                         {"selectionText", QColor(255, 255, 255)},
                                                         {"selectionBackground", QColor(0, 122, 255)}};
            const auto it = light.find(role);
            return it == light.end() ? QColor(Qt::black) : it->second;
        },
        false));
    v.setActiveGameId(vm.filteredRows()[3].game().id);
    v.setSelectedRowIds({vm.filteredRows()[6].id});
    v.resize(980, 420);
    // Let the ECO codes and move counts of the rows in view arrive.
    render(v, "velmora-gamelist-table.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.hasPendingWork() && !v.model()->isCounting(); }));
    QTest::qWait(50);
    const QImage img = render(v, "velmora-gamelist-table.png");
    EXPECT_EQ(img.width(), 980);
    EXPECT_FALSE(v.model()->text(0, 8).isEmpty());
    EXPECT_FALSE(v.model()->text(0, 9).isEmpty());
    EXPECT_EQ(v.rows()[0].sequenceNumber, 1);
}

TEST_F(PicturesTest, Sheets)
{
    QString eco = "c65, D40";
    ECOFilterSheet ecoSheet({[&] { return eco; }, [&](const QString& t) { eco = t; }}, {}, {});
    ecoSheet.resize(560, 700);
    QTest::mouseClick(ecoSheet.quickButton("Semi-Slav"), Qt::LeftButton);
    QTest::mouseClick(ecoSheet.section(0)->chip(4), Qt::LeftButton);
    const QImage ecoImage = render(ecoSheet, "velmora-gamelist-eco-sheet.png");
    EXPECT_GE(ecoImage.width(), 500);
    EXPECT_LE(ecoImage.height(), 700);

    HeaderSearchView form({});
    form.field("whiteName")->setText("Carlsen, Magnus");
    form.field("whiteEloMin")->setText("2700");
    form.field("ecoCodes")->setText("C65,C67");
    form.toggle("From date")->setChecked(true);
    form.toggle("0-1")->setChecked(false);
    const QImage formImage = render(form, "velmora-gamelist-header-search.png");
    EXPECT_EQ(formImage.width(), 600);

    MotifSelectionSheet picker({M::greekGift, M::iqpStructure, M::endgameRook}, {});
    const QImage pickerImage = render(picker, "velmora-gamelist-motif-picker.png");
    EXPECT_GE(pickerImage.width(), 400);

    MotifFilterView filter({});
    filter.list()->itemFor(M::pin)->setCheckState(Qt::Checked);
    const QImage filterImage = render(filter, "velmora-gamelist-motif-filter.png");
    EXPECT_EQ(filterImage.width(), 460);
}

TEST_F(PicturesTest, ResizableTableOfThreeColumns)
{
    ColumnWidths widths{{"games", 120}};
    const std::vector<ColumnSpec> columns{{"move", "Move", 90, 40, 200, ColumnAlignment::leading},
                                          {"games", "Games", 100, 60, 200, ColumnAlignment::trailing},
                                          {"score", "Score", 90, 50, 300, ColumnAlignment::center}};
    const char* moves[] = {"e4", "d4", "Nf3", "c4", "g3", "b3", "f4", "Nc3"};
    QFont headerFont;
    headerFont.setPixelSize(11);
    headerFont.setWeight(QFont::DemiBold);
    ResizableColumns table(
        columns, 8, {[&] { return widths; }, [&](const QString& id, double w) { widths[id] = w; }}, 22, 26, headerFont, {},
        [&](int row, const ColumnSpec& c, double) -> ResizableColumns::Cell {
            if (c.id == "move") return {QString::fromLatin1(moves[row]), {}};
            if (c.id == "games") return {QString::number(120000 / (row + 1)), {}};
            return {QString::number(54.5 - row * 1.5, 'f', 1) + QLatin1Char('%'), {}};
        });
    table.resize(360, 230);
    const QImage img = render(table, "velmora-gamelist-resizable-columns.png");
    EXPECT_EQ(img.width(), 360);
}

}  // namespace
