// The list's operations: delete, row updates from notifications, import, re-parse, export, copy
// and paste, and the game-number operations with duplicate removal. None writes the file.
#include "BrowserStore.h"

#include "platform/NotificationCenter.h"

using namespace velmora;
using namespace velmora::browsertest;

namespace {

std::vector<ChessGame> named(std::initializer_list<const char*> whites)
{
    std::vector<ChessGame> out;
    int i = 0;
    for (const char* w : whites)
        out.push_back(game(w, "Opp", GameResult::draw, "1. e4 e5 2. Nf" + std::to_string(3 - (i++ % 2) * 0) + " Nc6"));
    return out;
}

std::vector<ChessGame> ten()
{
    std::vector<ChessGame> out;
    for (int i = 1; i <= 10; ++i)
        out.push_back(game("G" + std::to_string(i), "Opp", GameResult::draw, "1. e4 e5", "2020.01." + std::string(i < 10 ? "0" : "") + std::to_string(i)));
    return out;
}

std::vector<std::string> byNumber(const GameListRows& rows)
{
    GameListRows sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.sequenceNumber < b.sequenceNumber; });
    std::vector<std::string> out;
    for (const auto& r : sorted) out.push_back(r.game().white);
    return out;
}

const GameListRow& rowOf(const DatabaseViewModel& vm, const std::string& white)
{
    for (const auto& r : vm.rows())
        if (r.game().white == white) return r;
    throw std::runtime_error("no row " + white);
}

}  // namespace

TEST_F(BrowserTest, DeleteRenumbersPGNListsAndLeavesTheFileAlone)
{
    const ChessDatabase db = database(writePGN("d.pgn", named({"A", "B", "C", "D", "E"})));
    const QByteArray before = fileBytes(db.filePath);
    DatabaseViewModel vm;
    load(vm, db);
    vm.setSelectedRow(rowOf(vm, "A"));
    vm.filterByPositionFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", db);
    ASSERT_TRUE(settled(vm));
    vm.deleteGame(rowOf(vm, "C"));
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(byNumber(vm.rows()), (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_EQ(numbers(vm.rows()), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(vm.filteredRows().size(), 4u);
    ASSERT_TRUE(vm.selectedRow());
    EXPECT_EQ(vm.selectedRow()->game().white, "A");
    EXPECT_EQ(DatabaseService::shared().snapshotGames(db).size(), 4u);
    EXPECT_TRUE(DatabaseService::shared().hasUnsavedChanges(db));
    vm.deleteGame(rowOf(vm, "A"));
    ASSERT_TRUE(settled(vm));
    EXPECT_FALSE(vm.selectedRow());
    EXPECT_EQ(fileBytes(db.filePath), before);
}

TEST_F(BrowserTest, DeleteInABinaryWindowKeepsRecordNumbers)
{
    std::vector<ChessGame> games;
    for (int i = 0; i < 300; ++i) games.push_back(game("W" + std::to_string(i), "B"));
    const ChessDatabase db = database(writeBinaryGames("d.vmrdb", games));
    const QByteArray before = fileBytes(db.filePath);
    DatabaseViewModel vm;
    load(vm, db);
    vm.loadBinaryWindow(db, 100, 50);
    ASSERT_TRUE(settled(vm));
    const int64_t total = vm.totalGameCount();
    vm.deleteGame(rowOf(vm, "W120"));
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.rows().size(), 49u);
    EXPECT_EQ(rowOf(vm, "W121").sequenceNumber, 122) << "numbers stay the records' indexes + 1";
    EXPECT_EQ(vm.loadedWindowStart(), 100);
    EXPECT_EQ(vm.totalGameCount(), total - 1);
    EXPECT_EQ(fileBytes(db.filePath), before);
}

TEST_F(BrowserTest, RowUpdatesFollowTheNotifications)
{
    const ChessDatabase db = database(writePGN("u.pgn", named({"A", "B"})));
    const ChessDatabase other = database(writePGN("o.pgn", named({"X"})));
    DatabaseViewModel vm;
    load(vm, db);
    auto& center = NotificationCenter::defaultCenter();
    auto post = [&](const ChessDatabase& d, const char* key, QVariant value) {
        QVariantMap map{{QStringLiteral("database"), QVariant::fromValue(d)}, {QString::fromLatin1(key), value}};
        center.post(QString::fromLatin1(NotificationName::gameUpdated), map);
    };
    ChessGame renamed = rowOf(vm, "A").game();
    renamed.white = "A2";
    post(other, "game", QVariant::fromValue(renamed));
    EXPECT_EQ(rowOf(vm, "A").game().white, "A");
    post(db, "game", QVariant::fromValue(renamed));
    EXPECT_EQ(whites(vm.rows()), (std::vector<std::string>{"A2", "B"}));
    // A game in no row: the update goes to the row id its id gives (no row has it: nothing).
    ChessGame stranger = game("Z", "Z");
    post(db, "game", QVariant::fromValue(stranger));
    EXPECT_EQ(vm.rows().size(), 2u);
    // A list of games reloads the list (the service still holds the game as it was).
    vm.setSearchText("B");
    post(db, "games", QVariant::fromValue(std::vector<ChessGame>{renamed}));
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(whites(vm.rows()), (std::vector<std::string>{"A", "B"}));
    // The full game of a stub: without a row id nothing happens.
    ChessGame full = rowOf(vm, "B").game();
    full.black = "Full";
    center.post(QString::fromLatin1(NotificationName::fullGameLoadedFromBinary), {},
                QVariantMap{{QStringLiteral("game"), QVariant::fromValue(full)}});
    EXPECT_EQ(rowOf(vm, "B").game().black, "Opp");
    center.post(QString::fromLatin1(NotificationName::fullGameLoadedFromBinary), {},
                QVariantMap{{QStringLiteral("game"), QVariant::fromValue(full)},
                            {QStringLiteral("rowId"), QVariant::fromValue<qint64>(rowOf(vm, "B").id)}});
    EXPECT_EQ(rowOf(vm, "B").game().black, "Full");
    // An id found only in the shown rows updates those.
    vm.updateRowWithGame(123456789, full);
    EXPECT_EQ(vm.filteredRows().size(), 1u);
}

TEST_F(BrowserTest, ImportGoesIntoTheShownDatabaseAndReparseReadsTheFileAgain)
{
    const ChessDatabase db = database(writePGN("i.pgn", named({"A", "B"})));
    const QString source = writePGN("source.pgn", {game("A", "Opp", GameResult::draw, "1. e4 e5 2. Nf3 Nc6"), game("New", "Opp")});
    DatabaseViewModel vm;
    load(vm, db);
    vm.importPGN(source);
    EXPECT_TRUE(vm.isLoading());
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(byNumber(vm.rows()), (std::vector<std::string>{"A", "B", "New"})) << "a game already held is skipped";
    vm.importPGN(path("nowhere.pgn"));
    ASSERT_TRUE(settled(vm));
    ASSERT_TRUE(vm.errorMessage());
    EXPECT_TRUE(vm.errorMessage()->startsWith(QStringLiteral("Failed to import PGN: ")));
    EXPECT_EQ(vm.rows().size(), 3u);

    vm.reparseDatabase(db);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(byNumber(vm.rows()), (std::vector<std::string>{"A", "B"}));
    QFile::remove(db.filePath);
    vm.reparseDatabase(db);
    ASSERT_TRUE(settled(vm));
    ASSERT_TRUE(vm.errorMessage());
    EXPECT_TRUE(vm.errorMessage()->startsWith(QStringLiteral("Re-parse failed: ")));
    EXPECT_EQ(vm.rows().size(), 2u) << "a file that is gone does not empty the list";
}

TEST_F(BrowserTest, ExportsReadStubsInFullAndWriteAtomically)
{
    std::vector<ChessGame> games;
    for (int i = 0; i < 40; ++i) games.push_back(game("W" + std::to_string(i), "B", GameResult::whiteWins, "1. d4 d5 2. c4"));
    const ChessDatabase db = database(writeBinaryGames("x.vmrdb", games));
    DatabaseViewModel vm;
    load(vm, db);
    const QString selected = path("selected.pgn");
    vm.exportPGN({rowOf(vm, "W3").game(), rowOf(vm, "W7").game()}, selected);
    ASSERT_TRUE(settled(vm));
    const QByteArray text = fileBytes(selected);
    EXPECT_TRUE(text.contains("W3") && text.contains("W7"));
    EXPECT_TRUE(text.contains("c4")) << "the stubs were read in full";
    EXPECT_FALSE(vm.errorMessage());

    const QString empty = path("empty.pgn");
    vm.exportPGN({}, empty);
    ASSERT_TRUE(settled(vm));
    EXPECT_TRUE(QFileInfo::exists(empty));
    EXPECT_EQ(QFileInfo(empty).size(), 0);

    // Export all streams the whole file, with an edit held in memory in place of its record.
    vm.loadBinaryWindow(db, 0, 5);
    ASSERT_TRUE(settled(vm));
    ChessGame edited = rowOf(vm, "W2").game();
    edited.white = "Edited";
    DatabaseService::shared().updateGameInMemory(edited, db);
    const QString all = path("all.pgn");
    vm.exportAllGames(all);
    ASSERT_TRUE(settled(vm));
    const QByteArray whole = fileBytes(all);
    EXPECT_EQ(whole.count("[White "), 40);
    EXPECT_TRUE(whole.contains("Edited"));
    EXPECT_FALSE(whole.contains("\"W2\""));

    // A file that cannot be written: the message, and nothing left behind.
    vm.exportPGN({rowOf(vm, "W1").game()}, path("no/such/folder/x.pgn"));
    ASSERT_TRUE(settled(vm));
    ASSERT_TRUE(vm.errorMessage());
    EXPECT_TRUE(vm.errorMessage()->startsWith(QStringLiteral("Failed to export PGN: ")));
}

TEST_F(BrowserTest, CopyAndPasteThroughTheGameClipboard)
{
    const ChessDatabase shown = database(writePGN("shown.pgn", named({"A", "B"})));
    const ChessDatabase target = database(writePGN("target.pgn", named({"T"})));
    std::vector<ChessGame> binaryGames = {game("S1", "X", GameResult::draw, "1. e4 c5 2. Nf3"), game("S2", "X")};
    const ChessDatabase binary = database(writeBinaryGames("s.vmrdb", binaryGames));
    StoreHarness store;
    AppState& state = store.make(*defaults);
    DatabaseViewModel vm;

    vm.pasteIntoCurrentDatabase(state);
    EXPECT_EQ(vm.errorMessage(), QStringLiteral("No target database selected."));

    load(vm, binary);
    vm.copySelected({rowOf(vm, "S1").id}, state);
    ASSERT_TRUE(settled(vm));
    ASSERT_EQ(state.clipboardGames().size(), 1u);
    EXPECT_FALSE(state.clipboardGames()[0].pgn.empty()) << "a stub is copied in full";
    vm.copySelected({}, state);
    EXPECT_TRUE(state.clipboardGames().empty());

    load(vm, shown);
    vm.copySelected({rowOf(vm, "A").id, rowOf(vm, "B").id}, state);
    ASSERT_EQ(state.clipboardGames().size(), 2u);
    state.setWorkingDatabase(target);
    vm.setErrorMessage(QStringLiteral("earlier"));
    vm.pasteIntoCurrentDatabase(state);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(byNumber(vm.rows()), (std::vector<std::string>{"A", "B"})) << "the list still shows its own database";
    EXPECT_TRUE(vm.isDisplaying(shown));
    ASSERT_TRUE(vm.operationStatusText());
    EXPECT_TRUE(vm.operationStatusText()->contains(QStringLiteral("target")));
    EXPECT_EQ(DatabaseService::shared().snapshotGames(target).size(), 3u);

    // Pasting again adds nothing and clears the message.
    vm.pasteIntoCurrentDatabase(state);
    ASSERT_TRUE(settled(vm));
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_EQ(DatabaseService::shared().snapshotGames(target).size(), 3u);

    // Into the database shown: the list is read again.
    state.setWorkingDatabase(shown);
    state.setClipboardGames({game("Pasted", "X")});
    vm.pasteIntoCurrentDatabase(state);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(byNumber(vm.rows()), (std::vector<std::string>{"A", "B", "Pasted"}));
}

TEST_F(BrowserTest, GameNumbersMoveDuplicateRenumber)
{
    using K = DatabaseViewModel::GameNumberAdjustmentError::Kind;
    const ChessDatabase db = database(writePGN("n.pgn", ten()));
    const QByteArray before = fileBytes(db.filePath);
    DatabaseViewModel vm;
    EXPECT_EQ(refusal(vm.moveGame(1, 1, std::nullopt))->kind, K::missingDatabase);
    EXPECT_EQ(refusal(vm.moveGame(1, 1, db))->kind, K::emptyDatabase);
    load(vm, db);
    struct Bad {
        int64_t target;
        K kind;
        const char* text;
    } bad[] = {{0, K::invalidTargetNumber, "Game number 0 is out of range. Enter a value from 1 to 10."},
               {11, K::invalidTargetNumber, "Game number 11 is out of range. Enter a value from 1 to 10."}};
    for (const auto& b : bad) {
        const auto e = refusal(vm.moveGame(rowOf(vm, "G5").id, b.target, db));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, b.kind);
        EXPECT_EQ(e->description().toStdString(), b.text);
    }
    EXPECT_EQ(refusal(vm.moveGame(42, 3, db))->kind, K::gameNotFound);
    ChessDatabase upper = database(writePGN("up.VMRDB", {}));
    EXPECT_EQ(refusal(vm.moveGame(1, 1, upper))->description(),
              QStringLiteral("Changing game numbers is not supported for binary databases. Convert to PGN first."));

    EXPECT_FALSE(refusal(vm.moveGame(rowOf(vm, "G5").id, 2, db)));
    EXPECT_EQ(byNumber(vm.rows()), (std::vector<std::string>{"G1", "G5", "G2", "G3", "G4", "G6", "G7", "G8", "G9", "G10"}));
    EXPECT_EQ(vm.sortColumn(), SortColumn::gameNumber);
    EXPECT_EQ(defaults->string("DatabaseViewModel.sortColumn"), QStringLiteral("Game #"));
    EXPECT_TRUE(defaults->boolValue("DatabaseViewModel.sortOrderAscending"));

    const GameListRow copy = result(vm.duplicateGame(rowOf(vm, "G2").id, db));
    EXPECT_EQ(copy.sequenceNumber, 4);
    EXPECT_EQ(vm.rows().size(), 11u);
    EXPECT_NE(copy.game().id, rowOf(vm, "G2").game().id);
    EXPECT_NE(copy.id, rowOf(vm, "G2").id);
    ASSERT_TRUE(vm.selectedRow());
    EXPECT_EQ(vm.selectedRow()->id, copy.id);

    // Renumbering by date, newest first; the same again changes nothing.
    vm.sortBy(SortColumn::date);
    vm.sortBy(SortColumn::date);
    ASSERT_EQ(vm.sortOrder(), DatabaseSortOrder::descending);
    EXPECT_FALSE(refusal(vm.adjustGameNumbersByCurrentSort(db)));
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(byNumber(vm.rows()).front(), "G10");
    const auto once = byNumber(vm.rows());
    EXPECT_FALSE(refusal(vm.adjustGameNumbersByCurrentSort(db)));
    EXPECT_EQ(byNumber(vm.rows()), once);
    // A narrowed list is refused: it is not the whole database.
    vm.setSearchText("G1");
    EXPECT_EQ(refusal(vm.adjustGameNumbersByCurrentSort(db))->kind, K::filteredList);

    EXPECT_TRUE(DatabaseService::shared().hasUnsavedChanges(db));
    EXPECT_EQ(fileBytes(db.filePath), before);
    std::vector<std::string> serviceOrder;
    for (const auto& g : DatabaseService::shared().snapshotGames(db)) serviceOrder.push_back(g.white);
    EXPECT_EQ(serviceOrder, once);
}

TEST_F(BrowserTest, BinaryListsAreNeverRenumbered)
{
    using K = DatabaseViewModel::GameNumberAdjustmentError::Kind;
    const ChessDatabase db = database(writeBinaryGames("r.vmrdb", ten()));
    DatabaseViewModel vm;
    load(vm, db);
    EXPECT_EQ(refusal(vm.adjustGameNumbersByCurrentSort(db))->kind, K::unsupportedBinaryDatabase);
    EXPECT_EQ(refusal(vm.duplicateGame(vm.rows()[0].id, db))->kind, K::unsupportedBinaryDatabase);
    EXPECT_EQ(refusal(vm.removeDuplicateGames(db))->kind, K::unsupportedBinaryDatabase);
    EXPECT_FALSE(DatabaseService::shared().hasUnsavedChanges(db));
}

TEST(DuplicateScores, PreservationScoreAndKeys)
{
    struct Case {
        std::string pgn;
        int64_t score;
    } cases[] = {{std::string(5000, 'x'), 1000},
                 {std::string(289, 'x') + "[%analysis]", 10300},
                 {"{[%CLK 0:01:00]}", 116},
                 {"[%summary] [%aiError] [%ai]", 5000 + 27}};
    for (const auto& c : cases) EXPECT_EQ(DuplicateRemoval::preservationScore(c.pgn), c.score) << c.pgn.substr(0, 20);
    ChessGame withFen = game("A", "B");
    withFen.pgn = "[White \"A\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 e5 *";
    const ChessGame plain = game("A", "B", GameResult::draw, "1. e4 e5");
    auto keyOf = [](const ChessGame& g) { return DuplicateRemoval::key(DuplicateRemoval::candidate(1, 1, g)); };
    EXPECT_EQ(keyOf(withFen).startFEN, keyOf(plain).startFEN);
    EXPECT_EQ(keyOf(withFen).moveNotations, keyOf(plain).moveNotations);
    // Games whose moves cannot be read are told apart by their movetext.
    ChessGame dropA = game("A", "B", GameResult::draw, "{adjourned: sealed move Ke2}");
    ChessGame dropB = game("A", "B", GameResult::draw, "{adjourned: sealed move Kf2}");
    EXPECT_TRUE(keyOf(dropA).moveNotations.empty());
    EXPECT_FALSE(keyOf(dropA) == keyOf(dropB));
    EXPECT_TRUE(keyOf(dropA) == keyOf(dropA));
    EXPECT_EQ(DuplicateRemoval::dateKey(makeUTCDate(2024, 3, 9)), "20240309");
}

TEST_F(BrowserTest, DuplicateRemovalKeepsTheRichestCopy)
{
    std::vector<ChessGame> games;
    for (int i = 1; i <= 12; ++i) games.push_back(game("U" + std::to_string(i), "Opp", GameResult::draw, "1. d4 d5"));
    auto dup = [](const char* white, const char* moves, GameResult r = GameResult::whiteWins) {
        return game(white, "Rival", r, moves);
    };
    games[3] = dup("Dup", "1. e4 e5 2. Nf3");
    games[8] = dup(" dup ", "1. e4 e5 2. Nf3 {[%clk 0:10:00]}");
    games[11] = dup("DUP", "1. e4 e5 2. Nf3");
    games[0] = dup("Same", "1. c4 e5");
    games[1] = dup("Same", "1. c4 e5");
    games[5] = dup("Draw", "1. c4 e5", GameResult::draw);
    games[6] = dup("Draw", "1. c4 e5", GameResult::whiteWins);
    games[9] = dup("Variant", "{adjourned: sealed move Ke2}");
    games[10] = dup("Variant", "{adjourned: sealed move Kf2}");
    const ChessDatabase db = database(writePGN("dups.pgn", games));
    DatabaseViewModel vm;
    load(vm, db);
    vm.setSelectedRow(rowOf(vm, "DUP"));
    const DuplicateRemovalSummary s = result(vm.removeDuplicateGames(db));
    EXPECT_EQ(s.initialCount, 12);
    EXPECT_EQ(s.removedCount, 3);
    EXPECT_EQ(s.remainingCount, 9);
    std::set<std::string> left;
    for (const auto& r : vm.rows()) left.insert(r.game().white);
    EXPECT_TRUE(left.count(" dup ")) << "the copy with clock times stays";
    EXPECT_FALSE(left.count("Dup") || left.count("DUP"));
    EXPECT_EQ(numbers(vm.rows()), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(std::count_if(vm.rows().begin(), vm.rows().end(), [](const auto& r) { return r.game().white == "Same"; }), 1);
    EXPECT_EQ(byNumber(vm.rows())[0], "Same") << "of equal scores the lower number stays";
    EXPECT_EQ(std::count_if(vm.rows().begin(), vm.rows().end(), [](const auto& r) { return r.game().white == "Draw"; }), 2);
    EXPECT_EQ(std::count_if(vm.rows().begin(), vm.rows().end(), [](const auto& r) { return r.game().white == "Variant"; }), 2);
    EXPECT_FALSE(vm.selectedRow());
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.operationStatusText());

    // Nothing to remove: nothing changes, nothing is marked.
    DatabaseService::shared().resetForTesting();
    const ChessDatabase clean = database(writePGN("clean.pgn", ten()));
    DatabaseViewModel other;
    load(other, clean);
    const DuplicateRemovalSummary none = result(other.removeDuplicateGames(clean));
    EXPECT_EQ(none, (DuplicateRemovalSummary{10, 10, 0, {}}));
    EXPECT_FALSE(DatabaseService::shared().hasUnsavedChanges(clean));
}
