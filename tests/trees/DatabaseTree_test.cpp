#include "books/CancellationError.h"
#include "books/FenKey.h"

#include <set>
#include "database/PGNImportService.h"
#include "pgn/ChessNotation.h"
#include "platform/Clock.h"
#include "TreesTestSupport.h"

namespace velmora {
namespace {

using namespace treetest;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string fenAfter(std::initializer_list<const char*> sans) {
    TreeBoard b;
    for (const char* san : sans) b.play(*b.resolveSAN(san));
    return b.fen();
}

class DatabaseTree : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setInstance(&clock);
        DatabaseService::shared().resetForTesting();
        MovesCacheService::shared().resetForTesting();
    }
    void TearDown() override {
        DatabaseService::shared().resetForTesting();
        Clock::setInstance(nullptr);
    }

    // A database of the games of a PGN text, held by the database service.
    ChessDatabase database(const std::string& name, const std::string& text) {
        const std::string path = scratch.write(name, text);
        ChessDatabase db;
        db.name = QString::fromStdString(name);
        db.filePath = QString::fromStdString(path);
        const auto games = PGNImportService::parseGames(text);
        db.gameCount = int64_t(games.size());
        DatabaseService::shared().setGamesEntryForTesting(DatabaseService::standardizedResolvedPath(db.filePath), games);
        return db;
    }

    OTBFileModel build(const ChessDatabase& db, int64_t depth, std::vector<std::pair<int64_t, int64_t>>* reports = nullptr,
                       std::optional<FilterIdSet> filter = std::nullopt,
                       std::shared_ptr<OpeningTreeCancelToken> token = nullptr,
                       const ChessPosition& root = ChessPosition(std::string_view(kStart))) {
        return await(worker.buildOTBTree(root, db, filter, depth, token,
                                         [this, reports](int64_t n, int64_t total) {
                                             if (reports) reports->emplace_back(n, total);
                                             clock.advance(std::chrono::seconds(1));
                                         },
                                         false, false));
    }

    ManualClock clock;  // moved on by every report: checkpoints fall due at every interval
    Scratch scratch;
    OpeningTreeBackgroundWorker worker;
};

TEST_F(DatabaseTree, CountsResultsRatingsAndYears) {
    const std::string text = pgnGame("1. e4 e5", "1-0", "[Date \"2001.02.03\"]\n[WhiteElo \"2400\"]\n[BlackElo \"2501\"]\n") +
                             pgnGame("1. e4 c5", "0-1", "[Date \"1995.??.??\"]\n[WhiteElo \"2400\"]\n") +
                             pgnGame("1. e4 e6", "1/2-1/2", "[Date \"2010.01.01\"]\n") + pgnGame("1. d4 d5", "*");
    const OTBFileModel m = build(database("results.pgn", text), 1);
    const auto tree = edges(m);
    ASSERT_EQ(tree.size(), 1u);
    const auto& e4 = tree.at(kStart).at("e2e4");
    EXPECT_EQ(std::tie(e4.plays, e4.wins, e4.draws, e4.losses), std::make_tuple(std::optional<int64_t>(3), int64_t(1), int64_t(1), int64_t(1)));
    EXPECT_EQ(e4.averageElo, 2450);  // only the game with both ratings
    EXPECT_EQ(e4.firstYear, 1995);
    EXPECT_EQ(e4.lastYear, 2010);
    EXPECT_EQ(e4.san, "e4");
    const auto& d4 = tree.at(kStart).at("d2d4");
    EXPECT_EQ(d4.plays, 1);
    EXPECT_EQ(d4.wins + d4.draws + d4.losses, 0);
    EXPECT_EQ(m.maxDepth, 1);

    EXPECT_TRUE(build(database("results.pgn", text), 0).nodes.empty());
    // From another root: only games that reach it with a move left count.
    const auto fromE4 = edges(build(database("results.pgn", text), 2, nullptr, std::nullopt, nullptr,
                                    ChessPosition(fenAfter({"e4"}))));
    EXPECT_EQ(fromE4.at(fenAfter({"e4"})).size(), 3u);
    EXPECT_FALSE(fromE4.count(kStart));
    EXPECT_TRUE(build(database("last.pgn", pgnGame("1. e4 e5")), 2, nullptr, std::nullopt, nullptr,
                      ChessPosition(fenAfter({"e4", "e5"})))
                    .nodes.empty());
}

TEST_F(DatabaseTree, ProgressFilterAndForms) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += pgnGame(i % 2 ? "1. e4 e5" : "1. d4 d5");
    const ChessDatabase db = database("120.pgn", text);
    std::vector<std::pair<int64_t, int64_t>> reports;
    build(db, 2, &reports);
    EXPECT_EQ(reports, (std::vector<std::pair<int64_t, int64_t>>{{50, 120}, {100, 120}, {120, 120}}));

    // An empty filter counts no game but still reports over all of them.
    reports.clear();
    EXPECT_TRUE(build(db, 2, &reports, FilterIdSet{}).nodes.empty());
    EXPECT_EQ(reports.size(), 3u);
    // The shown games only.
    const auto games = DatabaseService::shared().games(db);
    FilterIdSet shown;
    for (size_t i = 0; i < 10; ++i) shown.insert(OpeningDatabaseFilterBridge::filterId(games[i]));
    const auto filtered = edges(build(db, 1, nullptr, shown));
    EXPECT_EQ(*filtered.at(kStart).at("d2d4").plays + *filtered.at(kStart).at("e2e4").plays, 10);

    ChessDatabase binary = db;
    binary.filePath = QString::fromStdString(scratch.path("games.VMRDB"));
    try {
        build(binary, 2);
        ADD_FAILURE();
    } catch (const OpeningTreeError& e) {
        EXPECT_EQ(e.kind(), OpeningTreeError::Kind::conversionFailed);
    }
    EXPECT_THROW(await(worker.buildOTBTree(ChessPosition(std::string_view(kStart)), db, std::nullopt, 2, nullptr, {}, true, false)),
                 OpeningTreeError);

    // An empty database yields no nodes and no report.
    reports.clear();
    EXPECT_TRUE(build(database("empty.pgn", ""), 4, &reports).nodes.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(DatabaseTree, UnloadedDatabaseIsAnErrorAndKeepsItsCheckpoint) {
    const ChessDatabase db = database("held.pgn", pgnGame("1. e4 e5"));
    OTBCheckpoint saved;
    saved.sourceURL = fileURLString(db.filePath.toStdString());
    saved.maxDepth = 4;
    saved.write(OpeningTreeBackgroundWorker::getCheckpointURL(db.filePath.toStdString()));
    DatabaseService::shared().resetForTesting();  // the games are no longer held
    try {
        build(db, 4);
        ADD_FAILURE();
    } catch (const OpeningTreeError& e) {
        EXPECT_EQ(e.kind(), OpeningTreeError::Kind::databaseUnavailable);
    }
    EXPECT_TRUE(OpeningTreeBackgroundWorker::loadCheckpoint(db.filePath.toStdString()));
    OpeningTreeBackgroundWorker::deleteCheckpoint(db.filePath.toStdString());
}

class MastersTree : public DatabaseTree {
protected:
    static const std::string& masters() {
        static const std::string text = readAll(sharedFile("pgn/medium/masters-sample-10k.pgn"));
        return text;
    }
};

// The database build and the PGN conversion of the same games count the same edges and results;
// variations add plays only.
TEST_F(MastersTree, DatabaseBuildAgreesWithPGNConversion) {
    const ChessDatabase db = database("masters.pgn", masters());
    const auto fromDatabase = edges(build(db, 16));
    const auto fromPGN = edges(await(worker.convertPGNToOTB(db.filePath.toStdString(), 16, false, nullptr, false, {})));
    size_t compared = 0;
    for (const auto& [fen, moves] : fromDatabase)
        for (const auto& [uci, e] : moves) {
            const auto& p = fromPGN.at(fen).at(uci);
            EXPECT_EQ(std::tie(e.wins, e.draws, e.losses), std::tie(p.wins, p.draws, p.losses)) << fen << " " << uci;
            EXPECT_GE(*p.plays, *e.plays);
            EXPECT_EQ(e.averageElo, p.averageElo);
            EXPECT_EQ(std::tie(e.firstYear, e.lastYear), std::tie(p.firstYear, p.lastYear));
            ++compared;
        }
    size_t withResults = 0;
    for (const auto& [fen, moves] : fromPGN)
        for (const auto& [uci, p] : moves)
            if (p.wins + p.draws + p.losses > 0) {
                ++withResults;
                EXPECT_TRUE(fromDatabase.count(fen) && fromDatabase.at(fen).count(uci)) << fen << " " << uci;
            }
    EXPECT_GT(compared, 50000u);
    EXPECT_GT(withResults, 50000u);

    // Moves read from the moves cache give the same tree as moves replayed from the games' text,
    // SAN included (a mate the game's text marked only as check is marked as mate).
    MovesCacheService::shared().preparseDatabase(db);
    auto cached = edges(build(db, 16)), replayed = fromDatabase;
    for (auto* tree : {&cached, &replayed})
        for (auto& [fen, moves] : *tree)
            for (auto& [uci, e] : moves)
                while (!e.san.empty() && (e.san.back() == '+' || e.san.back() == '#')) e.san.pop_back();
    EXPECT_EQ(cached, replayed);
}

TEST_F(MastersTree, ResumedBuildEqualsAnUnbrokenOne) {
    const ChessDatabase db = database("masters.pgn", masters());
    const auto unbroken = edges(build(db, 12));
    auto token = std::make_shared<OpeningTreeCancelToken>();
    auto cancelAt5000 = [&](int64_t n, int64_t) {
        clock.advance(std::chrono::seconds(1));
        if (n == 5000) token->cancel();
    };
    EXPECT_THROW(await(worker.buildOTBTree(ChessPosition(std::string_view(kStart)), db, std::nullopt, 12, token, cancelAt5000,
                                           false, false)),
                 OpeningTreeError);
    const auto checkpoint = OpeningTreeBackgroundWorker::loadCheckpoint(db.filePath.toStdString());
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ(checkpoint->gameIndex, 4999);
    EXPECT_FALSE(checkpoint->fileOffset);
    EXPECT_EQ(checkpoint->sourceGameCount, db.gameCount);

    std::vector<std::pair<int64_t, int64_t>> reports;
    auto resumed = edges(build(db, 12, &reports));
    EXPECT_EQ(reports.front().first, 5000);  // game index 4999 is the first one read again
    for (auto* tree : {&resumed}) {
        for (auto& [fen, moves] : *tree)
            for (auto& [uci, e] : moves) e.averageElo.reset();
    }
    auto expected = unbroken;
    for (auto& [fen, moves] : expected)
        for (auto& [uci, e] : moves) e.averageElo.reset();
    EXPECT_EQ(resumed, expected);
    EXPECT_FALSE(OpeningTreeBackgroundWorker::loadCheckpoint(db.filePath.toStdString()));

    // A database that lost games since the save starts from the first game and drops the checkpoint.
    token = std::make_shared<OpeningTreeCancelToken>();
    EXPECT_THROW(await(worker.buildOTBTree(ChessPosition(std::string_view(kStart)), db, std::nullopt, 12, token, cancelAt5000,
                                           false, false)),
                 OpeningTreeError);
    const ChessDatabase shrunk = database("masters.pgn", firstGames(masters(), 9000));
    reports.clear();
    build(shrunk, 12, &reports);
    EXPECT_EQ(reports.front().first, 50);
}

// ---- CTG books, through a book that answers from a table -----------------------------------------

class TableBook : public OpeningBook {
public:
    std::map<std::string, std::vector<std::pair<std::string, BookResult>>> table;  // position key -> SAN, results
    std::set<std::string>* looked = nullptr;
    bool open_ = false;
    void open() override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::vector<BookMove> moves(const BookPositionAdapter& position) override {
        const auto& p = dynamic_cast<const VelmoraPositionAdapter&>(position).chessPosition();
        const std::string key = FenKey::withoutCounters(p.toFEN());
        if (looked) {
            EXPECT_TRUE(looked->insert(key).second) << "looked up twice: " << key;
        }
        std::vector<BookMove> out;
        const auto it = table.find(key);
        if (it == table.end()) return out;
        for (const auto& [san, result] : it->second) {
            std::optional<ChessMove> m;
            try {
                m = ChessNotation::algebraicNotationToMove(san, p);
            } catch (const std::exception&) {
            }
            out.emplace_back(san, m, result, 1);
        }
        return out;
    }
};

TEST_F(DatabaseTree, CTGBookToTree) {
    auto book = std::make_shared<TableBook>();
    std::set<std::string> looked;
    book->looked = &looked;
    auto key = [](const std::string& fen) { return FenKey::withoutCounters(fen); };
    book->table[key(kStart)] = {{"e4", {10, 5, 3}}, {"Nf3", {1, 1, 1}}, {"Qh5", {0, 0, 1}}, {"e4", {1, 0, 0}}};
    book->table[key(fenAfter({"e4"}))] = {{"Nf6", {2, 2, 2}}};
    book->table[key(fenAfter({"Nf3"}))] = {{"Nf6", {1, 0, 0}}};
    book->table[key(fenAfter({"e4", "Nf6"}))] = {{"Nf3", {1, 1, 0}}};
    book->table[key(fenAfter({"Nf3", "Nf6"}))] = {{"e4", {3, 0, 0}}, {"Ke2", {1, 0, 0}}};  // an illegal move
    OpeningTreeBackgroundWorker::Options options;
    options.ctgBooks = [&](const std::filesystem::path&) { return book; };
    OpeningTreeBackgroundWorker ctg(options);

    std::vector<std::pair<int64_t, int64_t>> reports;
    const OTBFileModel m = await(ctg.convertCTGToOTB("book.ctg", std::nullopt, 4, nullptr,
                                                      [&](int64_t a, int64_t b) { reports.emplace_back(a, b); }));
    const auto tree = edges(m);
    const auto& e4 = tree.at(key(kStart)).at("e2e4");
    EXPECT_EQ(std::tie(e4.wins, e4.draws, e4.losses), std::make_tuple(int64_t(11), int64_t(5), int64_t(3)));
    EXPECT_EQ(e4.plays, 19);
    EXPECT_EQ(e4.san, "e4");
    EXPECT_FALSE(tree.at(key(kStart)).count("d1h5"));  // no decoded move
    // Both move orders reach the same position; it was looked up once and both parents lead there.
    EXPECT_TRUE(tree.at(key(fenAfter({"e4", "Nf6"}))).count("g1f3"));
    EXPECT_TRUE(tree.at(key(fenAfter({"Nf3", "Nf6"}))).count("e2e4"));
    EXPECT_FALSE(tree.at(key(fenAfter({"Nf3", "Nf6"}))).count("e1e2"));
    for (const auto& n : m.nodes) EXPECT_EQ(FenKey::fieldCount(n.fen), 4u);
    EXPECT_EQ(m.maxDepth, 4);
    EXPECT_EQ(reports.front(), std::make_pair(int64_t(0), int64_t(1)));
    EXPECT_EQ(reports.back().first, reports.back().second);
    EXPECT_FALSE(book->isOpen());

    // Depth 0: the start position's moves only.
    looked.clear();
    EXPECT_EQ(await(ctg.convertCTGToOTB("book.ctg", std::nullopt, 0, nullptr, {})).nodes.size(), 1u);
    // A start that is not in the book.
    looked.clear();
    reports.clear();
    EXPECT_TRUE(await(ctg.convertCTGToOTB("book.ctg", std::string("8/8/8/8/8/8/8/K6k w - - 0 1"), 4, nullptr,
                                          [&](int64_t a, int64_t b) { reports.emplace_back(a, b); }))
                    .nodes.empty());
    EXPECT_EQ(reports, (std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {0, 1}}));

    looked.clear();
    auto token = std::make_shared<OpeningTreeCancelToken>();
    token->cancel();
    EXPECT_THROW(await(ctg.convertCTGToOTB("book.ctg", std::nullopt, 4, token, {})), CancellationError);
    EXPECT_FALSE(book->isOpen());

    // Without a CTG reader the book cannot be opened.
    EXPECT_THROW(await(worker.convertCTGToOTB("book.ctg", std::nullopt, 4, nullptr, {})), OpeningBookError);
}

}  // namespace
}  // namespace velmora
