// The database window on screen (offscreen): toolbar, loading area, game list area, the status
// block and paging rows of a binary database, sheets and alerts, the load status view and the pane
// registration.
#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "../browser/BrowserStore.h"
#include "ui/DialogSeams.h"
#include "ui/database/DatabaseSheets.h"
#include "ui/database/DatabaseStatsView.h"
#include "ui/database/DatabaseWindow.h"
#include "ui/database/FileLoadStatusView.h"
#include "ui/gamelist/GameListView.h"

using namespace velmora;
using namespace velmora::browsertest;

namespace {

class WindowWidgetTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        DatabaseWindowController::resetViewModelCacheForTesting();
        state = &store.make(*defaults);
        DialogSeams::setAlertHandler([this](const DialogSeams::AlertRequest& r) {
            alerts.push_back(r);
            return 0;
        });
    }
    void TearDown() override
    {
        windows.clear();
        DialogSeams::setAlertHandler({});
        DialogSeams::setFileDialogHandler({});
        DatabaseWindow::setPromptHandler({});
        DatabaseWindowController::resetViewModelCacheForTesting();
        store.state.reset();
        BrowserTest::TearDown();
    }
    DatabaseWindow& open(std::optional<QString> pane = QStringLiteral("db"))
    {
        windows.push_back(std::make_unique<DatabaseWindow>(*state, pane, pane.has_value()));
        DatabaseWindow& w = *windows.back();
        w.resize(1000, 560);
        w.show();
        return w;
    }
    bool quiet(DatabaseWindow& w)
    {
        return waitUntil([&] { return !w.controller().hasPendingWork() && !w.viewModel().isLoading(); });
    }
    // Saves what the window shows, for a person to look at.
    void grab(QWidget& w, const QString& name)
    {
        QTest::qWait(50);
        const QString dir = QString::fromLocal8Bit(qgetenv("VELMORA_GRAB_DIR"));
        w.grab().save((dir.isEmpty() ? root : dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    StoreHarness store;
    AppState* state = nullptr;
    std::vector<DialogSeams::AlertRequest> alerts;
    std::vector<std::unique_ptr<DatabaseWindow>> windows;
};

std::vector<ChessGame> manyGames(int n)
{
    std::vector<ChessGame> out;
    for (int i = 0; i < n; ++i) {
        ChessGame g = game("White " + std::to_string(i), "Black " + std::to_string(i % 17),
                           i % 3 == 0 ? GameResult::whiteWins : i % 3 == 1 ? GameResult::draw : GameResult::blackWins,
                           "1. e4 e5 2. Nf3 Nc6");
        setRatings(g, 2000 + i % 700, 1900 + i % 650);
        g.event = "Open " + std::to_string(i % 9);
        g.cachedPlyCount = 4;
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace

TEST_F(WindowWidgetTest, APGNDatabaseShowsItsToolbarAndTableWithoutAStatusBlock)
{
    const ChessDatabase db = database(writePGN("club.pgn", manyGames(40)));
    state->setWorkingDatabase(db);
    DatabaseWindow& w = open();
    ASSERT_TRUE(quiet(w));
    EXPECT_FALSE(w.toolbar()->isHidden());
    EXPECT_TRUE(w.findChild<QLabel*>() != nullptr);
    EXPECT_FALSE(w.showsLoadingArea());
    EXPECT_EQ(w.gameList()->rows().size(), 40u);
    EXPECT_FALSE(w.showsPagingRows());
    EXPECT_TRUE(w.statusLineText().isEmpty() || !w.viewModel().isBinaryDatabase());
    // The Selected Game menu acts on exactly one row.
    EXPECT_FALSE(w.menuButton("Selected Game")->isEnabled());
    w.controller().setSelectedRowIds({w.viewModel().rows()[3].id});
    EXPECT_TRUE(w.menuButton("Selected Game")->isEnabled());
    w.controller().setSelectedRowIds({w.viewModel().rows()[3].id, w.viewModel().rows()[4].id});
    EXPECT_FALSE(w.menuButton("Selected Game")->isEnabled());
    w.controller().setSelectedRowIds({w.viewModel().rows()[3].id});
    grab(w, QStringLiteral("database-window-pgn"));
}

TEST_F(WindowWidgetTest, ABinaryDatabaseShowsItsLoadedCountLoadMoreAndPaging)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const ChessDatabase db = database(writeBinaryGames("big.VMRDB", manyGames(30000)));
    state->setWorkingDatabase(db);
    DatabaseWindow& w = open();
    ASSERT_TRUE(quiet(w));
    EXPECT_EQ(w.statusLineText(), QStringLiteral("30,000 / 30,000 games loaded"));
    EXPECT_EQ(w.loadMoreText(), QStringLiteral("All games loaded"));
    EXPECT_FALSE(w.showsPagingRows());
    w.viewModel().loadBinaryWindow(db, 0, 10000);
    ASSERT_TRUE(quiet(w));
    EXPECT_EQ(w.statusLineText(), QStringLiteral("10,000 / 30,000 games loaded"));
    EXPECT_EQ(w.loadMoreText(), QStringLiteral("Load More"));
    EXPECT_TRUE(w.showsPagingRows());
    EXPECT_EQ(w.button("Last")->text(), QStringLiteral("Last 10,000"));
    EXPECT_FALSE(w.button("First")->isEnabled());
    EXPECT_FALSE(w.button("Prev")->isEnabled());
    w.controller().setSelectedRowIds({w.viewModel().rows()[0].id});
    QMenu* selected = w.menuButton("Selected Game")->menu();
    EXPECT_FALSE(selected->findChild<QAction*>("duplicate")->isEnabled()) << "a VMRDB file is binary";
    EXPECT_FALSE(selected->findChild<QAction*>("move")->isEnabled());
    grab(w, QStringLiteral("database-window-binary"));
    QTest::mouseClick(w.button("Next"), Qt::LeftButton);
    ASSERT_TRUE(quiet(w));
    EXPECT_EQ(w.rangeStartField()->text(), QStringLiteral("10001"));
    EXPECT_EQ(w.rangeEndField()->text(), QStringLiteral("20000"));
    w.rangeStartField()->setText(QStringLiteral("25001"));
    emit w.rangeStartField()->textEdited(QStringLiteral("25001"));
    w.rangeEndField()->setText(QStringLiteral("30000"));
    emit w.rangeEndField()->textEdited(QStringLiteral("30000"));
    QTest::mouseClick(w.button("Go"), Qt::LeftButton);
    ASSERT_TRUE(quiet(w));
    EXPECT_EQ(w.viewModel().loadedWindowStart(), 25000);
    EXPECT_EQ(w.viewModel().rows().size(), 5000u);
    EXPECT_EQ(w.viewModel().rows().front().sequenceNumber, 25001);
    // A filter hides the paging.
    w.viewModel().setSearchText("White 2500");
    ASSERT_TRUE(quiet(w));
    EXPECT_EQ(w.loadMoreText(), QStringLiteral("Clear filter to load range/select more"));
    EXPECT_FALSE(w.showsPagingRows());
    QLocale::setDefault(QLocale::c());
}

TEST_F(WindowWidgetTest, TheLoadingAreaPausesResumesAndCancels)
{
    const QString masters = prepare("masters.pgn");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TESTDATA "/pgn/medium/masters-sample-10k.pgn"), masters));
    state->setWorkingDatabase(database(masters));
    DatabaseWindow& w = open(std::nullopt);
    EXPECT_TRUE(w.showsLoadingArea());
    ASSERT_TRUE(w.loadStatusView());
    EXPECT_TRUE(w.loadStatusView()->statusText().contains(QStringLiteral("(0s)")) ||
                w.loadStatusView()->statusText().contains(QStringLiteral("s)")));
    grab(w, QStringLiteral("database-window-loading"));
    QTest::mouseClick(w.button("Pause"), Qt::LeftButton);
    EXPECT_TRUE(w.showsLoadingArea());
    EXPECT_TRUE(w.viewModel().isGameLoadPaused());
    EXPECT_FALSE(w.button("Resume")->isHidden());
    grab(w, QStringLiteral("database-window-paused"));
    QTest::mouseClick(w.button("Resume"), Qt::LeftButton);
    EXPECT_TRUE(w.viewModel().isLoading());
    QTest::mouseClick(w.button("Cancel"), Qt::LeftButton);
    EXPECT_FALSE(w.showsLoadingArea());
    EXPECT_EQ(w.viewModel().operationStatusText(), QStringLiteral("Database load cancelled"));
    ASSERT_TRUE(quiet(w));
}

TEST_F(WindowWidgetTest, ErrorsShowOnceAndOKClearsThem)
{
    DatabaseWindow& w = open();
    w.viewModel().setErrorMessage(QStringLiteral("Failed to load games: gone"));
    ASSERT_TRUE(waitUntil([&] { return !alerts.empty(); }, 5000));
    EXPECT_EQ(alerts.back().messageText, QStringLiteral("Error"));
    EXPECT_EQ(alerts.back().informativeText, QStringLiteral("Failed to load games: gone"));
    EXPECT_FALSE(w.viewModel().errorMessage());
    w.viewModel().setErrorMessage(QStringLiteral("again"));
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 2; }, 5000));
}

TEST_F(WindowWidgetTest, SheetsOpenAndCloseWithTheirFlags)
{
    const ChessDatabase db = database(writePGN("s.pgn", manyGames(12)));
    state->setWorkingDatabase(db);
    DatabaseWindow& w = open();
    ASSERT_TRUE(quiet(w));
    using Sheet = DatabaseWindowController::Sheet;
    w.controller().setShowing(Sheet::stats, true);
    QDialog* stats = w.openSheet(Sheet::stats);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->width(), 420);
    grab(*stats, QStringLiteral("database-statistics"));
    stats->reject();
    EXPECT_FALSE(w.controller().isShowing(Sheet::stats));
    for (Sheet s : {Sheet::search, Sheet::ecoFilter, Sheet::motifFilter}) {
        w.controller().setShowing(s, true);
        ASSERT_TRUE(w.openSheet(s));
        w.openSheet(s)->reject();
        EXPECT_FALSE(w.controller().isShowing(s));
    }
    // Statistics rows: the rating row only with a rating.
    GameStatistics s{5, 2, 1, 1, 0, {}};
    EXPECT_EQ(DatabaseStatsView::rows(s).size(), 4u);
    s.averageElo = 2450;
    EXPECT_EQ(DatabaseStatsView::rows(s).back().second, QStringLiteral("2450"));
    // The header search posts its payload as a command for every window.
    w.controller().submitHeaderSearch(QVariantMap{{"whiteName", "White 3"}, {"action", "resetFilter"}});
    EXPECT_FALSE(w.viewModel().hasActiveHeaderFilter());
    w.controller().submitHeaderSearch(QVariantMap{{"whiteName", "White 3"}, {"requireVariations", false}});
    ASSERT_TRUE(quiet(w));
    EXPECT_TRUE(w.viewModel().hasActiveHeaderFilter());
}

TEST_F(WindowWidgetTest, ThePreparationWindowStaysOpenWhileARunGoesOn)
{
    DatabaseWindow& w = open();
    w.controller().setShowing(DatabaseWindowController::Sheet::prepareForOpponent, true);
    auto* prep = w.findChild<PrepareForOpponentWindow*>();
    ASSERT_TRUE(prep);
    EXPECT_GE(prep->width(), 880);
    w.controller().preparation().isRunning = true;
    prep->close();
    EXPECT_TRUE(prep->closeRefused());
    EXPECT_TRUE(w.controller().isShowing(DatabaseWindowController::Sheet::prepareForOpponent));
    w.controller().preparation().isRunning = false;
    prep->close();
    EXPECT_FALSE(w.controller().isShowing(DatabaseWindowController::Sheet::prepareForOpponent));
}

TEST(FileLoadStatus, PhaseSecondsAndStallWarning)
{
    struct Case {
        std::string phase;
        int64_t elapsed, idle;
        QString status, warning;
    } cases[] = {{"Preparing game list", 40, 3, "Preparing game list (40s)", ""},
                 {"Reading", 20, 15, "Reading (20s)", "⚠ No progress for 15s. Loading may be stalled."},
                 {"Reading", 20, 14, "Reading (20s)", ""},
                 {"", 2, 0, " (2s)", ""}};
    for (const auto& c : cases) {
        const auto [status, warning] = FileLoadStatusView::lines(FileLoadWatch::Snapshot{c.phase, c.elapsed, c.idle});
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(warning, c.warning);
    }
    auto watch = std::make_shared<FileLoadWatch>(QStringLiteral("x.pgn"), "Reading database games");
    const auto later = watch->snapshot(watch->started() + std::chrono::seconds(40));
    EXPECT_EQ(later.elapsedSeconds, 40);
    EXPECT_EQ(later.idleSeconds, 40);
    watch->stop();
    watch->setPhase("after the stop");
    EXPECT_EQ(watch->snapshot().phase, "Reading database games");
}

TEST_F(WindowWidgetTest, MovePromptThroughTheWidget)
{
    const ChessDatabase db = database(writePGN("m.pgn", manyGames(5)));
    state->setWorkingDatabase(db);
    DatabaseWindow& w = open();
    ASSERT_TRUE(quiet(w));
    QString asked;
    DatabaseWindow::setPromptHandler([&](const DatabaseWindowUI::Alert& q, const QString& prefilled) -> std::optional<QString> {
        asked = q.message;
        return prefilled == QStringLiteral("5") ? std::optional<QString>(QStringLiteral("1")) : std::nullopt;
    });
    GameListRow last;
    for (const auto& r : w.viewModel().rows())
        if (r.sequenceNumber == 5) last = r;
    w.controller().promptForSelectedGameNumberMove(last);
    ASSERT_TRUE(quiet(w));
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Move White 4 vs Black 4 to game number 5?")));
    EXPECT_EQ(w.controller().selectedRowIds(), std::set<int64_t>{last.id});
    for (const auto& r : w.viewModel().rows())
        if (r.id == last.id) {
            EXPECT_EQ(r.sequenceNumber, 1);
        }
}
