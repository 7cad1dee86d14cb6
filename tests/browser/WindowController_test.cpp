// The database window's logic without widgets: models kept per pane, the settled filter published
// after 400 ms of virtual time, commands and their payloads, row actions, paging, batch jobs.
#include "BrowserStore.h"

#include <ctime>

#include "browser/BinaryPaging.h"
#include "browser/DatabaseCommand.h"
#include "browser/DatabaseFormats.h"
#include "browser/DatabaseWindowController.h"
#include "platform/NotificationCenter.h"
#include "trees/OpeningDatabaseFilterBridge.h"

using namespace velmora;
using namespace velmora::browsertest;

namespace {

// Answers the window's alerts and panels and remembers them.
struct RecordingUI : DatabaseWindowUI {
    int alert(const Alert& a) override
    {
        alerts.push_back(a);
        return answer;
    }
    std::optional<QString> prompt(const Alert& q, const QString& prefilled) override
    {
        alerts.push_back(q);
        prefills.push_back(prefilled);
        return typed;
    }
    std::optional<QString> savePath(const QString&, const QString& suggested, const std::optional<QString>& folder,
                                    const QString&) override
    {
        suggestions.push_back(suggested);
        folders.push_back(folder.value_or(QString()));
        return path;
    }
    QString lastTitle() const { return alerts.empty() ? QString() : alerts.back().title; }
    QString lastMessage() const { return alerts.empty() ? QString() : alerts.back().message; }

    std::vector<Alert> alerts;
    std::vector<QString> prefills, suggestions, folders;
    int answer = 0;
    std::optional<QString> typed;
    std::optional<QString> path;
};

// A virtual clock for the test's lifetime, put back however the test ends.
struct VirtualClock {
    VirtualClock() { Clock::setInstance(&clock); }
    ~VirtualClock() { Clock::setInstance(nullptr); }
    ManualClock clock;
};

void post(QVariantMap object)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::chessDatabaseChanged), QVariant(object));
}

class WindowTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        DatabaseWindowController::resetViewModelCacheForTesting();
        OpeningDatabaseFilterBridge::shared().resetForTesting();
        state = &store.make(*defaults);
    }
    void TearDown() override
    {
        windows.clear();
        DatabaseWindowController::resetViewModelCacheForTesting();
        store.state.reset();
        BrowserTest::TearDown();
    }
    DatabaseWindowController& window(std::optional<QString> pane = std::nullopt, DatabaseWindowController::Services s = {})
    {
        windows.push_back(std::make_unique<DatabaseWindowController>(*state, std::move(pane), &ui, std::move(s)));
        return *windows.back();
    }
    bool idle(DatabaseWindowController& w) { return waitUntil([&] { return !w.hasPendingWork(); }); }

    StoreHarness store;
    AppState* state = nullptr;
    RecordingUI ui;
    std::vector<std::unique_ptr<DatabaseWindowController>> windows;
};

const GameListRow& rowOf(const DatabaseViewModel& vm, const std::string& white)
{
    for (const auto& r : vm.rows())
        if (r.game().white == white) return r;
    throw std::runtime_error("no row " + white);
}

}  // namespace

TEST_F(WindowTest, ModelsAreKeptPerPaneAndPaneFiguresFollowTheList)
{
    const ChessDatabase db = database(writePGN("p.pgn", {game("A", "B"), game("C", "D")}));
    state->setWorkingDatabase(db);
    auto& pane = window(QStringLiteral("db"));
    auto& standalone = window();
    auto& defaultPane = window(QStringLiteral("default"));
    EXPECT_EQ(&standalone.viewModel(), &defaultPane.viewModel());
    EXPECT_NE(&pane.viewModel(), &standalone.viewModel());
    pane.appear();
    ASSERT_TRUE(settled(pane.viewModel()));
    ASSERT_TRUE(idle(pane)) << "the shown count follows once the filtered rows settle";
    ASSERT_TRUE(state->databasePaneStats().count("db"));
    EXPECT_EQ(state->databasePaneStats().at("db"), (DatabasePaneHeaderStats{QStringLiteral("p"), 2, 2}));
    standalone.appear();
    EXPECT_EQ(state->databasePaneStats().size(), 1u) << "the standalone window has no pane figures";
    // A view built anew for the pane finds its games loaded.
    auto& rebuilt = window(QStringLiteral("db"));
    EXPECT_EQ(rebuilt.viewModel().rows().size(), 2u);
    rebuilt.appear();
    EXPECT_FALSE(rebuilt.viewModel().isLoading());
    pane.disappear();
    EXPECT_FALSE(state->databasePaneStats().count("db"));
}

TEST_F(WindowTest, TheSettledFilterIsPublishedOnce400MillisecondsAfterTheLastChange)
{
    const ChessDatabase db = database(writePGN("f.pgn", {game("Alpha", "B"), game("Beta", "B"), game("Gamma", "B")}));
    state->setWorkingDatabase(db);
    auto& w = window(QStringLiteral("pane1"));
    w.appear();
    ASSERT_TRUE(settled(w.viewModel()));
    VirtualClock virtualClock;
    ManualClock& clock = virtualClock.clock;
    int announcements = 0;
    QVariant last;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(NotificationName::chessDatabaseChanged), nullptr, [&](const Notification& n) {
            if (n.object.toMap().value("action") == "filterUpdated") {
                ++announcements;
                last = n.object;
            }
        });
    for (const char* text : {"a", "al", "alp", "alph", "alpha"}) {
        w.viewModel().setSearchText(text);
        ASSERT_TRUE(settled(w.viewModel()));
        clock.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(announcements, 0) << "nothing before 400 ms of quiet";
    clock.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(last.toMap().value("paneId").toString(), QStringLiteral("pane1"));
    const auto ids = OpeningDatabaseFilterBridge::shared().currentFilteredIds(db);
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, FilterIdSet{rowOf(w.viewModel(), "Alpha").id});
    EXPECT_EQ(OpeningDatabaseFilterBridge::shared().currentFilterInfo(db)->label, "1/3");
    // The same filter again: nothing written or announced.
    w.publishVisibleRowsToFilterBridge();
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(announcements, 1);
    NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(WindowTest, ThePublisherWritesEverySizeAndOnlyTheLastRequest)
{
    std::vector<ChessGame> games;
    for (int i = 0; i < 3; ++i) games.push_back(game("G" + std::to_string(i), "B"));
    const ChessDatabase db = database(writePGN("big.pgn", games));
    DatabaseFilterBridgePublisher publisher;
    GameListRows many;
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i) many.push_back(GameListRow::make(ChessGame{}, i + 1));
    GameListRows few(many.begin(), many.begin() + 5);
    publisher.publish(many, 200000, db, std::nullopt);
    publisher.publish(few, 200000, db, QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return publisher.pending() == 0; }));
    EXPECT_EQ(OpeningDatabaseFilterBridge::shared().currentFilteredIds(db)->size(), 5u) << "the later request wins";
    publisher.publish(many, 200000, db, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return publisher.pending() == 0; }));
    EXPECT_EQ(OpeningDatabaseFilterBridge::shared().currentFilteredIds(db)->size(), 100000u)
        << "a large filter is published, never left stale";
    publisher.publish({}, 7, db, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return publisher.pending() == 0; }));
    EXPECT_TRUE(OpeningDatabaseFilterBridge::shared().currentFilteredIds(db)->empty());
    EXPECT_EQ(OpeningDatabaseFilterBridge::shared().currentFilterInfo(db)->label, "0/7");
}

TEST(CommandPayloads, AddressingRules)
{
    struct Case {
        QVariant paneId;
        std::optional<QString> window;
        bool answers;
        bool strict;
    } cases[] = {{QVariant(), std::nullopt, true, true},
                 {QVariant(), QStringLiteral("db"), true, false},
                 {QStringLiteral(""), QStringLiteral("db"), true, false},
                 {QStringLiteral(""), std::nullopt, true, false},
                 {QStringLiteral("db"), QStringLiteral("db"), true, true},
                 {QStringLiteral("db"), std::nullopt, false, false},
                 {QStringLiteral("default"), std::nullopt, true, true},
                 {QVariant(7), QStringLiteral("db"), true, false}};
    for (const auto& c : cases) {
        QVariantMap p{{"action", "selectAll"}};
        if (c.paneId.isValid()) p.insert("paneId", c.paneId);
        EXPECT_EQ(DatabaseCommand::addresses(p, c.window), c.answers) << c.paneId.toString().toStdString();
        EXPECT_EQ(DatabaseCommand::addressesStrictly(p, c.window), c.strict) << c.paneId.toString().toStdString();
    }
    EXPECT_FALSE(DatabaseCommand::payload(QVariant(QStringLiteral("text")), {}));
    EXPECT_FALSE(DatabaseCommand::payload(QVariantMap{{"action", 3}}, {}));
    EXPECT_TRUE(DatabaseCommand::payload(QVariant(), QVariantMap{{"action", "refresh"}})) << "the user info is read too";
}

TEST(CommandPayloads, HeaderCriteriaFromAPayload)
{
    using C = HeaderFilterCriteria;
    struct Case {
        const char* what;
        QVariantMap payload;
        std::function<bool(const C&)> holds;
    } cases[] = {
        {"empty results", {{"results", QVariantList{}}, {"includeDraws", true}},
         [](const C& c) { return !c.includeWhiteWins && !c.includeBlackWins && !c.includeDraws && !c.includeOngoing; }},
        {"one-half draw", {{"results", QVariantList{QStringLiteral("½-½")}}},
         [](const C& c) { return c.includeDraws && !c.includeWhiteWins && !c.includeBlackWins && !c.includeOngoing; }},
        {"names trimmed, non-texts dropped", {{"whiteNames", QVariantList{" Carlsen ", "", 3}}},
         [](const C& c) { return c.whiteNames == std::vector<std::string>{"Carlsen"}; }},
        {"blank names", {{"blackNames", QVariantList{" ", ""}}}, [](const C& c) { return !c.blackNames; }},
        {"Elo as text ignored", {{"whiteEloMin", "2500"}}, [](const C& c) { return !c.whiteEloMin; }},
        {"Elo as integer", {{"whiteEloMin", 2500}}, [](const C& c) { return c.whiteEloMin == 2500; }},
        {"motif in another case", {{"motifs", QVariantList{"GREEKGIFT", "nonsense"}}},
         [](const C& c) { return c.motifs == std::set<std::string>{"greekGift"}; }},
        {"year alone", {{"dateFrom", "2024"}}, [](const C& c) { return c.dateFrom == makeUTCDate(2024, 1, 1); }},
        {"month first", {{"dateFrom", "03/04/2024"}}, [](const C& c) { return c.dateFrom == makeUTCDate(2024, 3, 4); }},
        {"day first", {{"dateTo", "25/12/2024"}}, [](const C& c) { return c.dateTo == makeUTCDate(2024, 12, 25); }},
        {"a word", {{"dateTo", "yesterday"}}, [](const C& c) { return !c.dateTo; }},
        {"seconds since 1970", {{"dateTo", 1710115200.0}}, [](const C& c) { return c.dateTo == makeUTCDate(2024, 3, 11); }},
        {"eco list as given", {{"ecoCodes", QVariantList{"c65", ""}}},
         [](const C& c) { return c.ecoCodes == std::set<std::string>{"c65", ""}; }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.holds(DatabaseCommand::headerCriteria(c.payload))) << c.what;
}

TEST(CommandPayloads, FilterDatesAreTheCalendarDayInEveryTimeZone)
{
    const QByteArray saved = qgetenv("TZ");
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "UTC"}) {
        qputenv("TZ", zone);
        tzset();
        EXPECT_EQ(DatabaseCommand::parseDateFlex(QStringLiteral("2024-03-10")), makeUTCDate(2024, 3, 10)) << zone;
        // A date picked late in the evening of 10 March, local time.
        const QDateTime picked(QDate(2024, 3, 10), QTime(23, 30), Qt::LocalTime);
        EXPECT_EQ(DatabaseCommand::parseDateFlex(picked), makeUTCDate(2024, 3, 10)) << zone;
        EXPECT_EQ(DatabaseCommand::parseDateFlex(QDate(2024, 3, 10)), makeUTCDate(2024, 3, 10)) << zone;
    }
    if (saved.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", saved);
    tzset();
}

TEST(BinaryPagingRows, ButtonsTypedRangesAndControls)
{
    const BinaryPaging p{250000, 0, 25000};
    EXPECT_EQ(p.windowSize(), 25000);
    EXPECT_EQ(p.largestStart(), 225000);
    EXPECT_FALSE(p.canGoBack());
    EXPECT_EQ(p.nextStart(), 25000);
    EXPECT_EQ((BinaryPaging{250000, 220000, 245000}).nextStart(), 225000);
    EXPECT_EQ((BinaryPaging{250000, 10000, 35000}).previousStart(), 0);
    EXPECT_FALSE((BinaryPaging{250000, 225000, 250000}).canGoForward());
    using R = BinaryPaging::Request;
    struct Case {
        const char* start;
        const char* end;
        R request;
    } cases[] = {{"100", "", {99, 24901}},    {"300000", "10", {249999, 1}}, {"0", "5", {0, 5}},
                 {"abc", "30000", {0, 30000}}, {"1", "250000", {0, 100000}}, {" +2 ", " 3 ", {1, 2}}};
    for (const auto& c : cases) EXPECT_EQ(*p.typedRange(c.start, c.end), c.request) << c.start << "-" << c.end;
    EXPECT_EQ(BinaryPaging::sync(true, 250000, 25000, 50000), (BinaryPaging::Controls{25000, "25001", "50000"}));
    EXPECT_EQ(BinaryPaging::sync(true, 0, 0, 0), (BinaryPaging::Controls{0, "1", "1"}));
    EXPECT_EQ(BinaryPaging::sync(false, 10, 0, 10), (BinaryPaging::Controls{0, "", ""}));
    EXPECT_EQ(BinaryPaging::sliderStart(2.5), 3);
    EXPECT_FALSE(BinaryPaging::sliderStart(std::numeric_limits<double>::infinity()));
}

TEST_F(WindowTest, CommandsReachTheWindowsTheyAddressAndFilterTheirLists)
{
    const ChessDatabase db = database(writePGN("c.pgn", {game("Carlsen", "X", GameResult::whiteWins), game("Anand", "Y", GameResult::draw),
                                                       game("Tal", "Z", GameResult::blackWins)}));
    state->setWorkingDatabase(db);
    auto& pane = window(QStringLiteral("db"));
    auto& other = window(QStringLiteral("other"));
    pane.appear();
    other.appear();
    ASSERT_TRUE(settled(pane.viewModel()) && settled(other.viewModel()));
    post({{"action", "filterResult"}, {"result", "draw"}, {"paneId", "db"}});
    ASSERT_TRUE(settled(pane.viewModel()));
    EXPECT_EQ(pane.viewModel().filteredRows().size(), 1u);
    EXPECT_EQ(other.viewModel().filteredRows().size(), 3u);
    post({{"action", "filterResult"}, {"result", "Draw"}});
    EXPECT_EQ(other.viewModel().filteredRows().size(), 3u) << "result words are exact";
    post({{"action", "SelectAll"}});
    EXPECT_TRUE(pane.selectedRowIds().empty());
    post({{"action", "selectAll"}, {"paneId", ""}});
    EXPECT_EQ(pane.selectedRowIds().size(), 1u) << "exactly the filtered rows";
    EXPECT_EQ(other.selectedRowIds().size(), 3u);
    post({{"action", "filterSelectedGames"}, {"paneId", "other"}});
    post({{"action", "filterSelectedGames"}});
    ASSERT_TRUE(settled(other.viewModel()));
    EXPECT_EQ(other.viewModel().filteredRows().size(), 3u);
    post({{"action", "filterByHeaders"}, {"eitherPlayerName", "Carlsen or Tal"}, {"mode", "all"}});
    ASSERT_TRUE(settled(other.viewModel()));
    EXPECT_EQ(other.viewModel().filteredRows().size(), 2u);
    EXPECT_TRUE(other.viewModel().hasActiveHeaderFilter());
    // A second search narrows the first.
    post({{"action", "filterByHeaders"}, {"results", QVariantList{"1-0"}}});
    ASSERT_TRUE(settled(other.viewModel()));
    EXPECT_EQ(other.viewModel().filteredRows().size(), 1u);
    post({{"action", "filterByOpeningTree"}, {"minimumMatchedPly", 0}});
    EXPECT_EQ(other.viewModel().errorMessage(),
              QStringLiteral("No repertoire builder tree is open. Open or build a tree in Zuvezozira Diroriz first."));
    post({{"action", "filterByMotifs"}, {"motifs", QVariantList{"nothing"}}});
    post({{"action", "resetFilter"}});
    ASSERT_TRUE(settled(other.viewModel()));
    EXPECT_EQ(other.viewModel().filteredRows().size(), 3u);
    post({{"action", "filterUpdated"}, {"paneId", ""}});
    post({{"action", "filterResult"}, {"result", "all"}});
    ASSERT_TRUE(settled(pane.viewModel()));
    EXPECT_EQ(pane.viewModel().filteredRows().size(), 3u);
}

TEST_F(WindowTest, OperationCommandsCheckTheirPreconditions)
{
    const ChessDatabase pgn = database(writePGN("o.pgn", {game("A", "B"), game("C", "D")}));
    std::vector<ChessGame> stubs = {game("S1", "X"), game("S2", "X")};
    const ChessDatabase binary = database(writeBinaryGames("o.VMRDB", stubs));
    auto& w = window(QStringLiteral("db"));
    w.appear();
    post({{"action", "adjustGameNumbers"}});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("No Database"));
    state->setWorkingDatabase(pgn);
    ASSERT_TRUE(settled(w.viewModel()));
    w.viewModel().filterByRowIds({rowOf(w.viewModel(), "A").id});
    post({{"action", "adjustGameNumbers"}});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Clear Filter"));
    w.viewModel().resetFilter();
    post({{"action", "analyzeFilteredFeatures"}});
    EXPECT_TRUE(w.isShowing(DatabaseWindowController::Sheet::batchFeatureOptions));
    w.viewModel().filterByRowIds({});
    post({{"action", "analyzeFilteredRepertoire"}});
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("The current filter has no games to analyze."));
    post({{"action", "analyzeAllFeatures"}});
    EXPECT_EQ(w.scope(BatchJobKind::featureAnalysis), BatchScope::entireDatabase);
    post({{"action", "analyzeActiveRepertoire"}});
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("Load or select an active game first."));
    EXPECT_EQ(w.scope(BatchJobKind::repertoireAnalysis), BatchScope::currentFilter);
    post({{"action", "exportDatabase"}});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Nothing to Export"));
    post({{"action", "importPGN"}});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Not Available"));
    const size_t alerts = ui.alerts.size();
    post({{"action", "importDatabase"}});
    EXPECT_EQ(ui.alerts.size(), alerts) << "\"importDatabase\" is no command";
    state->setWorkingDatabase(binary);
    ASSERT_TRUE(settled(w.viewModel()));
    post({{"action", "adjustGameNumbers"}});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Unsupported")) << "a binary database, whatever the filter";

    int shown = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(NotificationName::workspaceShowPane), nullptr, [&](const Notification& n) {
            if (n.object.toMap().value("paneId") == "repertoireScanResults") ++shown;
        });
    post({{"action", "showRepertoireScanResults"}});
    EXPECT_EQ(shown, 1);
    NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(WindowTest, MyGamesAndNewDatabase)
{
    auto& w = window(QStringLiteral("db"));
    int created = 0;
    DatabaseWindowController::Services services;
    services.newDatabase = [&]() -> QCoro::Task<std::optional<ChessDatabase>> {
        ++created;
        co_return std::nullopt;
    };
    auto& second = window(QStringLiteral("db2"), services);
    w.appear();
    second.appear();
    post({{"action", "setDiVivovFromCurrent"}});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("No Database")) << "nothing is claimed without a working database";
    const ChessDatabase db = database(writePGN("mine.pgn", {game("A", "B")}));
    state->setWorkingDatabase(db);
    ASSERT_TRUE(settled(w.viewModel()));
    post({{"action", "setDiVivovFromCurrent"}, {"paneId", "db"}});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("DiVivov Set"));
    EXPECT_EQ(state->diVivovPath(), AppState::normalizePathForStorage(db.filePath));
    post({{"action", "addFilteredToDiVivov"}, {"paneId", "db"}});
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Added to DiVivov"));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::newDatabase));
    ASSERT_TRUE(waitUntil([&] { return created > 0; }));
    QTest::qWait(20);
    EXPECT_EQ(created, 1) << "answered by one window";
}

TEST_F(WindowTest, RowActionsOpenDuplicateAndMove)
{
    const ChessDatabase pgn = database(writePGN("r.pgn", {game("A", "B"), game("C", "D"), game("E", "F")}));
    auto& w = window(QStringLiteral("db"));
    w.appear();
    ASSERT_TRUE(settled(w.viewModel()));
    w.openGameRow(GameListRow::make(game("Scratch", "Game"), 1));
    EXPECT_EQ(state->scratchGame().white, "Scratch") << "no database: the scratch board";
    state->setWorkingDatabase(pgn);
    ASSERT_TRUE(settled(w.viewModel()));
    w.openGameRow(rowOf(w.viewModel(), "C"));
    ASSERT_TRUE(state->activeGame());
    EXPECT_EQ(state->activeGame()->white, "C");
    EXPECT_FALSE(state->lastGameFingerprintByDB().isEmpty());

    w.setSelectedRowIds({rowOf(w.viewModel(), "E").id, rowOf(w.viewModel(), "A").id});
    w.promptForSelectedGameNumberMove();
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Select One Game"));
    w.setSelectedRowIds({rowOf(w.viewModel(), "E").id});
    ui.typed = QStringLiteral("x1");
    w.promptForSelectedGameNumberMove();
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Invalid Number"));
    EXPECT_EQ(ui.prefills.back(), QStringLiteral("3"));
    ui.typed = QStringLiteral(" 9 ");
    w.promptForSelectedGameNumberMove();
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Move Failed"));
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("Game number 9 is out of range. Enter a value from 1 to 3."));
    ui.typed = QStringLiteral("1");
    w.promptForSelectedGameNumberMove();
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(rowOf(w.viewModel(), "E").sequenceNumber, 1);
    w.duplicateGameRow(rowOf(w.viewModel(), "A"));
    ASSERT_TRUE(idle(w));
    ASSERT_EQ(w.selectedRowIds().size(), 1u);
    EXPECT_EQ(w.viewModel().rows().size(), 4u);
    EXPECT_NE(*w.selectedRowIds().begin(), rowOf(w.viewModel(), "A").id);
}

TEST_F(WindowTest, BinaryStubsOpenInFullOrNotAtAllAndTheFirstOpensOnce)
{
    std::vector<ChessGame> games = {game("First", "X", GameResult::draw, "1. e4 c5"), game("Second", "X")};
    const ChessDatabase binary = database(writeBinaryGames("b.vmrdb", games));
    state->setWorkingDatabase(binary);
    VirtualClock virtualClock;
    ManualClock& clock = virtualClock.clock;
    // Each settled change of the filtered rows may change them again (a row read in full).
    auto settle = [&](DatabaseWindowController& w) {
        return waitUntil([&] {
            clock.advance(std::chrono::milliseconds(400));
            return !w.hasPendingWork();
        });
    };
    auto& w = window(QStringLiteral("db"));
    w.appear();
    ASSERT_TRUE(settled(w.viewModel()));
    EXPECT_FALSE(state->activeGame());
    ASSERT_TRUE(settle(w));
    ASSERT_TRUE(state->activeGame()) << "the first game opens once the list has settled";
    EXPECT_EQ(state->activeGame()->white, "First");
    EXPECT_FALSE(state->activeGame()->pgn.empty());
    EXPECT_FALSE(rowOf(w.viewModel(), "First").game().pgn.empty()) << "the row holds the full game now";
    state->clearActiveGame();
    w.viewModel().setSearchText("S");
    ASSERT_TRUE(settle(w));
    EXPECT_FALSE(state->activeGame()) << "once per window";
    // A stub that cannot be read is not opened.
    const GameListRow second = rowOf(w.viewModel(), "Second");
    ASSERT_TRUE(QFile::remove(binary.filePath));
    w.openGameRow(second);
    ASSERT_TRUE(settle(w));
    EXPECT_FALSE(state->activeGame());
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Game Not Opened"));
}

TEST_F(WindowTest, ChangingTheDatabaseReselectsTheGameLastOpenedThere)
{
    const ChessDatabase a = database(writePGN("a.pgn", {game("A1", "X"), game("A2", "X")}));
    const ChessDatabase b = database(writePGN("b.pgn", {game("B1", "X")}));
    auto& w = window(QStringLiteral("db"));
    state->setSelectedDatabase(a, QStringLiteral("db"));
    w.appear();
    ASSERT_TRUE(settled(w.viewModel()));
    w.openGameRow(rowOf(w.viewModel(), "A2"));
    w.setSelectedRowIds({rowOf(w.viewModel(), "A1").id});
    state->setSelectedDatabase(b, QStringLiteral("db"));
    EXPECT_TRUE(w.selectedRowIds().empty()) << "no game remembered for the new database";
    ASSERT_TRUE(settled(w.viewModel()));
    const int64_t b1 = rowOf(w.viewModel(), "B1").id;
    w.setSelectedRowIds({b1});
    state->setSelectedDatabase(a, QStringLiteral("db"));
    ASSERT_TRUE(settled(w.viewModel()));
    EXPECT_EQ(w.selectedRowIds(), std::set<int64_t>{rowOf(w.viewModel(), "A2").id})
        << "the game last opened there is selected once the list has arrived";
    EXPECT_NE(b1, rowOf(w.viewModel(), "A2").id);
    state->setSelectedDatabase(std::nullopt, QStringLiteral("db"));
    EXPECT_TRUE(w.selectedRowIds().empty());
}

TEST_F(WindowTest, BatchJobsSeedTheirRecordsRefuseASecondRunAndCancel)
{
    const ChessDatabase db = database(writePGN("j.pgn", {game("A", "B"), game("C", "D"), game("E", "F")}));
    state->setWorkingDatabase(db);
    auto& w = window(QStringLiteral("db"));
    w.appear();
    ASSERT_TRUE(settled(w.viewModel()));
    w.startBatchJob(BatchJobKind::repertoireAnalysis, BatchJobOptions{BatchScope::entireDatabase});
    ASSERT_TRUE(state->batchRepertoireAnalysisProgress());
    EXPECT_EQ(state->batchRepertoireAnalysisProgress()->currentGameName, QStringLiteral("Preparing analysis..."));
    EXPECT_EQ(state->batchRepertoireAnalysisProgress()->totalGames, 3);
    EXPECT_TRUE(w.isShowing(DatabaseWindowController::Sheet::batchRepertoireProgress));
    w.startBatchJob(BatchJobKind::repertoireAnalysis, BatchJobOptions{BatchScope::entireDatabase});
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Batch repertoire analysis Running"));
    w.cancelBatchJob(BatchJobKind::repertoireAnalysis);
    w.cancelBatchJob(BatchJobKind::repertoireAnalysis);
    ASSERT_TRUE(waitUntil([&] { return !w.batchJob(BatchJobKind::repertoireAnalysis)->isRunning(); }));
    EXPECT_EQ(state->batchRepertoireAnalysisProgress()->status, BatchJobStatus::cancelled);
    w.dismissBatchProgress(BatchJobKind::repertoireAnalysis);
    EXPECT_FALSE(state->batchRepertoireAnalysisProgress());
    EXPECT_FALSE(w.isShowing(DatabaseWindowController::Sheet::batchRepertoireProgress));

    w.startBatchJob(BatchJobKind::puzzleExport, BatchJobOptions{BatchScope::currentFilter});
    ASSERT_TRUE(waitUntil([&] { return !w.batchJob(BatchJobKind::puzzleExport)->isRunning(); }));
    const auto record = *state->batchAnalysisPuzzleExportProgress();
    EXPECT_EQ(record.status, BatchJobStatus::failed) << "the analysis is not available: it says so";
    EXPECT_TRUE(record.error && record.error->contains(QStringLiteral("not available yet")));
    EXPECT_EQ(record.gamesSkipped, 3);
}

TEST_F(WindowTest, FilteredExportNamesAndCompletesStubs)
{
    std::vector<ChessGame> games;
    for (int i = 0; i < 12; ++i) games.push_back(game("W" + std::to_string(i), "B", GameResult::draw, "1. c4 e5"));
    const ChessDatabase db(QStringLiteral("DiVivov"), writeBinaryGames("DiVivov.vmrdb", games));
    state->setWorkingDatabase(db);
    auto& w = window();
    w.appear();
    ASSERT_TRUE(settled(w.viewModel()));
    EXPECT_EQ(w.suggestedFilteredExportName(DatabaseFormat::standardPGN), QStringLiteral("DiVivov-filtered-12.pgn"));
    EXPECT_EQ(w.suggestedFilteredExportName(DatabaseFormat::indexedPGN), QStringLiteral("DiVivov-filtered-12.pgn"));
    EXPECT_EQ(w.suggestedFilteredExportName(DatabaseFormat::compactBinary), QStringLiteral("DiVivov-filtered-12.vmrdb"));
    w.performFilteredExport(DatabaseFormat::standardPGN);
    EXPECT_EQ(ui.folders.back(), QFileInfo(db.filePath).absolutePath());
    EXPECT_TRUE(ui.alerts.empty()) << "a cancelled panel writes nothing";
    ui.path = path("out/filtered.pgn");
    QDir().mkpath(path("out"));
    w.performFilteredExport(DatabaseFormat::standardPGN);
    ASSERT_TRUE(idle(w));
    EXPECT_EQ(ui.lastTitle(), QStringLiteral("Export Successful"));
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("Exported 12 games as Standard PGN."));
    EXPECT_EQ(fileBytes(*ui.path).count("c4"), 12) << "stubs exported in full";
}

TEST_F(WindowTest, OpponentPreparationState)
{
    const ChessDatabase db = database(writePGN("prep.pgn", {game("Brûlée, Zoë", "Owner, Me"), game("Zoe Brulee", "Owner, Me")}));
    state->setWorkingDatabase(db);
    state->setOwnerName(QStringLiteral("Me Owner"));
    auto& w = window();
    w.appear();
    ASSERT_TRUE(settled(w.viewModel()));
    EXPECT_EQ(w.prepareOpponentCandidates(), QStringList{QStringLiteral("Zoë Brûlée")});
    EXPECT_EQ(OpponentPreparation::nameKey(QStringLiteral(" Éclair-Brûlée ,  Zoë ")), QStringLiteral("zoe eclair brulee"));
    EXPECT_EQ(OpponentPreparation::nameKey(QStringLiteral("...")), QString());
    w.preparation().opponentName = QStringLiteral("  ");
    post({{"action", "prepareForOpponent"}});
    EXPECT_EQ(w.preparation().opponentName, QStringLiteral("Zoë Brûlée"));
    EXPECT_TRUE(w.isShowing(DatabaseWindowController::Sheet::prepareForOpponent));
    post({{"action", "prepareForOpponent"}, {"opponentName", ""}});
    EXPECT_EQ(w.preparation().opponentName, QString());
    EXPECT_EQ(OpponentPreparation::preferredWindowSize(QSize(2000, 1000)), QSize(1720, 900));
    EXPECT_EQ(OpponentPreparation::preferredWindowSize(std::nullopt), QSize(1320, 900));
}
