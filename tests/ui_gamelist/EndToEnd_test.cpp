// The sheets as the database window presents them, on the masters sample: what a person fills in
// and presses reaches the window's list filters, and the table then shows exactly the games meant.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "appstate/AppState.h"
#include "browser/HeaderFilter.h"
#include "browser/PlayerNameMatcher.h"
#include "database/AIFeatureStore.h"
#include "database/DatabaseModificationTracker.h"
#include "ui/database/DatabaseWindow.h"
#include "ui/gamelist/ECOFilterSheet.h"
#include "ui/gamelist/GameListView.h"
#include "ui/gamelist/HeaderSearchView.h"
#include "ui/gamelist/MotifSheets.h"
#include "ui/gamelist/MotifToggleList.h"
#include "GameListTestSupport.h"

using namespace velmora;
using namespace velmora::gamelisttest;

namespace {

using Sheet = DatabaseWindowController::Sheet;

class SheetsDriveTheWindowTest : public GameListTest {
protected:
    void SetUp() override
    {
        GameListTest::SetUp();
        DatabaseWindowController::resetViewModelCacheForTesting();
        AppState::Dependencies d;
        d.defaults = defaults.get();
        d.databaseService = &DatabaseService::shared();
        d.modificationTracker = &tracker;
        d.engines.engine = [](const QUuid&) { return std::optional<EngineSummary>(); };
        d.engines.defaultEngineID = [] { return std::optional<QUuid>(); };
        d.keychainTimeout = std::chrono::milliseconds(50);
        d.settingsCoalesce = std::chrono::milliseconds(5);
        state = std::make_unique<AppState>(d);
    }
    // The window on a copy of the masters sample, or on its first `games` games.
    void openWindow(int games = 0)
    {
        const QString file = prepare("masters.pgn");
        QFile source(VELMORA_TESTDATA "/pgn/medium/masters-sample-10k.pgn");
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        if (games > 0) {
            qsizetype end = 0;
            for (int i = 0; i < games && end >= 0; ++i) end = text.indexOf("[Event ", end + 1);
            if (end > 0) text.truncate(end);
        }
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        state->setWorkingDatabase(ChessDatabase(QStringLiteral("masters"), file));
        window = std::make_unique<DatabaseWindow>(*state, QStringLiteral("db"), true);
        window->resize(1000, 600);
        window->show();
        ASSERT_TRUE(quiet());
        ASSERT_EQ(size_t(table().rowCount()), window->viewModel().rows().size());
        if (games > 0) {
            ASSERT_EQ(table().rowCount(), games);
        }
    }
    void TearDown() override
    {
        window.reset();
        DatabaseWindowController::resetViewModelCacheForTesting();
        state.reset();
        GameListTest::TearDown();
    }
    bool quiet()
    {
        return QTest::qWaitFor([&] {
            const DatabaseViewModel& vm = window->viewModel();
            return !window->controller().hasPendingWork() && !vm.hasPendingWork() && !vm.isLoading() &&
                   !vm.isFilterRunning();
        }, 60000);
    }
    GameListModel& table() { return *window->gameList()->model(); }
    template <class T> T* present(Sheet sheet)
    {
        window->controller().setShowing(sheet, true);
        auto* dialog = qobject_cast<T*>(window->openSheet(sheet));
        EXPECT_TRUE(dialog);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // The games of the whole list that a predicate accepts.
    template <class Pred> std::set<Uuid> idsOf(Pred pred)
    {
        std::set<Uuid> out;
        for (const GameListRow& r : window->viewModel().rows())
            if (pred(r.game())) out.insert(r.game().id);
        return out;
    }
    // The games the table shows.
    std::set<Uuid> shownIds() const
    {
        std::set<Uuid> out;
        for (const GameListRow& r : window->gameList()->rows()) out.insert(r.game().id);
        return out;
    }

    DatabaseModificationTracker tracker;
    std::unique_ptr<AppState> state;
    std::unique_ptr<DatabaseWindow> window;
};

TEST_F(SheetsDriveTheWindowTest, HeaderSearchForCarlsenWinningWithWhiteThenReset)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    const size_t all = window->viewModel().rows().size();
    ASSERT_EQ(all, 10000u);
    // White names are matched loosely (a small typo passes: "Larsen" too), results exactly.
    const std::set<Uuid> expected = idsOf([](const ChessGame& g) {
        return g.result == GameResult::whiteWins && PlayerNameMatcher::matches(g.white, "Carlsen");
    });
    const std::set<Uuid> carlsenWins = idsOf([](const ChessGame& g) {
        return g.result == GameResult::whiteWins && g.white == "Carlsen,M";
    });
    ASSERT_FALSE(carlsenWins.empty());

    HeaderSearchView* form = present<HeaderSearchView>(Sheet::search);
    ASSERT_TRUE(form);
    QTest::keyClicks(form->field("whiteName"), "Carlsen");
    for (const char* result : {"0-1", "\u00bd-\u00bd", "*"}) form->toggle(QString::fromUtf8(result))->setChecked(false);
    QTest::mouseClick(form->okButton(), Qt::LeftButton);
    EXPECT_FALSE(window->controller().isShowing(Sheet::search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->viewModel().hasActiveHeaderFilter(); }, 60000));
    ASSERT_TRUE(quiet());

    EXPECT_EQ(shownIds(), expected);
    EXPECT_TRUE(std::includes(expected.begin(), expected.end(), carlsenWins.begin(), carlsenWins.end()));
    for (int row = 0; row < table().rowCount(); ++row) EXPECT_EQ(table().text(row, 5), "1-0");

    // Reset on the form brings every game back.
    form = present<HeaderSearchView>(Sheet::search);
    ASSERT_TRUE(form);
    QTest::mouseClick(form->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return size_t(table().rowCount()) == all; }, 60000));
    EXPECT_FALSE(window->viewModel().hasActiveHeaderFilter());
}

// Picked days are whole calendar days east of UTC too: 2016-01-01 to 2017-12-31 keeps the games
// of both end days.
TEST_F(SheetsDriveTheWindowTest, HeaderSearchDateRangeInTokyo)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    const Instant from = makeUTCDate(2016, 1, 1), to = makeUTCDate(2017, 12, 31);
    const std::set<Uuid> expected = idsOf([&](const ChessGame& g) { return g.date >= from && g.date <= to; });
    ASSERT_FALSE(expected.empty());
    ASSERT_FALSE(idsOf([&](const ChessGame& g) { return g.date == from; }).empty());
    ASSERT_FALSE(idsOf([&](const ChessGame& g) { return g.date == to; }).empty());

    HeaderSearchView* form = present<HeaderSearchView>(Sheet::search);
    ASSERT_TRUE(form);
    form->toggle("From date")->setChecked(true);
    form->dateFromEdit()->setDate(QDate(2016, 1, 1));
    form->toggle("To date")->setChecked(true);
    form->dateToEdit()->setDate(QDate(2017, 12, 31));
    QTest::mouseClick(form->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->viewModel().hasActiveHeaderFilter(); }, 60000));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(shownIds(), expected);

    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST_F(SheetsDriveTheWindowTest, ECOPickerChipsThenResetFilter)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    const size_t all = window->viewModel().rows().size();
    const std::set<Uuid> expected = idsOf([](const ChessGame& g) {
        const auto code = HeaderFilter::resolvedECOCode(g);
        return code && (*code == "B12" || *code == "C65");
    });
    ASSERT_FALSE(expected.empty());

    ECOFilterSheet* sheet = present<ECOFilterSheet>(Sheet::ecoFilter);
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->section(1)->chip(12), Qt::LeftButton);
    QTest::mouseClick(sheet->section(2)->chip(65), Qt::LeftButton);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return size_t(table().rowCount()) < all; }, 60000));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(shownIds(), expected);
    EXPECT_FALSE(window->controller().isShowing(Sheet::ecoFilter));

    sheet = present<ECOFilterSheet>(Sheet::ecoFilter);
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->resetFilterButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return size_t(table().rowCount()) == all; }, 60000));
}

TEST_F(SheetsDriveTheWindowTest, MotifSheetKeepsTheGamesWithAChosenMotif)
{
    // Every game's stored analysis is read for a motif filter: a few hundred games are enough.
    ASSERT_NO_FATAL_FAILURE(openWindow(300));
    const auto& rows = window->viewModel().rows();
    const ChessGame forked = rows[10].game();
    const ChessGame pinned = rows[20].game();
    const ChessGame gifted = rows[30].game();
    for (const auto& [g, motif] : {std::pair{forked, "fork"}, std::pair{pinned, "pin"}, std::pair{gifted, "greekGift"}}) {
        AIPayload payload;
        payload.motifs.push_back(
            {{"gameID", g.id.uuidString()}, {"motif", motif}, {"featureSpecVersion", AIFeatureStore::kFeatureSpecVersion}});
        AIFeatureStore::shared().saveAI(payload);
    }

    MotifFilterView* sheet = present<MotifFilterView>(Sheet::motifFilter);
    ASSERT_TRUE(sheet);
    sheet->list()->itemFor(MotifInstance::Motif::fork)->setCheckState(Qt::Checked);
    sheet->list()->itemFor(MotifInstance::Motif::pin)->setCheckState(Qt::Checked);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table().rowCount() == 2; }, 60000));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(shownIds(), (std::set<Uuid>{forked.id, pinned.id}));

    // "Current filter" narrows what is shown; a Greek gift outside it stays out.
    sheet = present<MotifFilterView>(Sheet::motifFilter);
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->scopeButton(MotifFilterScope::current), Qt::LeftButton);
    sheet->list()->itemFor(MotifInstance::Motif::pin)->setCheckState(Qt::Checked);
    sheet->list()->itemFor(MotifInstance::Motif::greekGift)->setCheckState(Qt::Checked);
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table().rowCount() == 1; }, 60000));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(window->gameList()->rows().front().game().id, pinned.id);

    // The header search's motif row searches all games again (a motif filter is no header filter).
    HeaderSearchView* form = present<HeaderSearchView>(Sheet::search);
    ASSERT_TRUE(form);
    MotifSelectionSheet* picker = form->openMotifPicker();
    picker->list()->itemFor(MotifInstance::Motif::greekGift)->setCheckState(Qt::Checked);
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    QTest::mouseClick(form->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->viewModel().hasActiveHeaderFilter(); }, 60000));
    ASSERT_TRUE(quiet());
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(window->gameList()->rows().front().game().id, gifted.id);
}

}  // namespace
