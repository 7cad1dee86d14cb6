#include "DatabaseTestSupport.h"

#include "dbformat/BinaryDatabaseReader.h"

#include <QFile>

#include <map>

#include <stop_token>

using namespace velmora;
using namespace velmora::dbtest;

namespace {

class DatabaseImportTest : public DatabaseTest {
protected:
    ChessDatabase pgnDatabase(const QString& name, const std::string& content)
    {
        ChessDatabase d;
        d.name = name;
        d.filePath = write(name + ".pgn", content);
        return d;
    }
    static ChessGame record(const std::string& white, const std::string& black, const std::string& date,
                            const std::string& result, const std::string& moves)
    {
        return PGNImportService::parseGames(pgnGame(white, black, date, result, moves)).at(0);
    }
    std::vector<std::string> whites(const ChessDatabase& d)
    {
        std::vector<std::string> out;
        for (const auto& g : service().games(d)) out.push_back(g.white + "/" + g.black);
        return out;
    }
};

TEST_F(DatabaseImportTest, SaveIfNewSkipsKnownFingerprints)
{
    ChessDatabase d;
    d.name = "s";
    d.filePath = path("s.pgn");
    const ChessGame g = record("A", "B", "2020.01.01", "1-0", "1. e4 e5");
    const auto first = service().saveGameIfNew(g, d);
    EXPECT_TRUE(first.inserted);
    EXPECT_EQ(first.id, DatabaseService::stableId(g.id));
    ChessGame same = g;
    same.id = Uuid::random();
    const auto second = service().saveGameIfNew(same, d);
    EXPECT_FALSE(second.inserted);
    EXPECT_EQ(second.id, DatabaseService::stableId(same.id));
    // A listed id with another fingerprint is stored as a copy with a fresh id.
    ChessGame changed = g;
    changed.white = "Other";
    const auto third = service().saveGameIfNew(changed, d);
    EXPECT_TRUE(third.inserted);
    EXPECT_NE(third.id, DatabaseService::stableId(g.id));
    EXPECT_EQ(service().games(d).size(), 2u);
}

TEST_F(DatabaseImportTest, PrimingReadsTheFileWholeOrNotAtAll)
{
    const std::string two = pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5") +
                            pgnGame("C", "D", "2020.01.02", "0-1", "1. d4 d5");
    const ChessDatabase d = pgnDatabase("prime", two);
    EXPECT_TRUE(run(service().primeFingerprintSet(d)));
    EXPECT_EQ(service().games(d).size(), 2u);
    EXPECT_EQ(service().fingerprints(d).size(), 2u);

    // Cancelled: neither list nor set claims the file.
    service().resetForTesting();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(run(service().primeFingerprintSet(d, DedupStrategy::default_, stop.get_token())));
    EXPECT_TRUE(service().games(d).empty());
    EXPECT_TRUE(service().fingerprints(d).empty());

    // Unreadable (a folder with the database's name): the same.
    ChessDatabase folder;
    folder.name = "folder";
    folder.filePath = path("folder.pgn");
    QDir().mkpath(folder.filePath);
    EXPECT_FALSE(run(service().primeFingerprintSet(folder)));
    EXPECT_TRUE(service().games(folder).empty());

    // No file yet: nothing to read, nothing stored.
    ChessDatabase fresh;
    fresh.name = "fresh";
    fresh.filePath = path("fresh.pgn");
    EXPECT_TRUE(run(service().primeFingerprintSet(fresh)));
    EXPECT_TRUE(service().games(fresh).empty());
}

TEST_F(DatabaseImportTest, ImportPGNAppendsToTheFirstDatabaseOrCreatesOne)
{
    const QString source = write("src.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5") +
                                                pgnGame("C", "D", "2020.01.02", "0-1", "1. d4 d5"));
    run(service().importPGN(source));
    ASSERT_EQ(service().databases().size(), 1u);
    const ChessDatabase imported = service().databases().front();
    EXPECT_EQ(imported.name, "Imported");
    run(service().importPGN(source));
    EXPECT_EQ(service().games(imported).size(), 4u);
    EXPECT_TRUE(service().hasUnsavedChanges(imported));
    EXPECT_THROW(run(service().importPGN(path("missing.pgn"))), std::exception);
}

TEST_F(DatabaseImportTest, ReplacingImportRules)
{
    struct Case {
        std::string name;
        std::vector<ChessGame> existing;
        std::string source;
        DatabaseService::ImportCounts counts;
        std::vector<std::string> after;
    };
    const auto e4 = "1. e4 e5 2. Nf3";
    const std::vector<Case> cases = {
        {"same players and day replace whatever the result",
         {record("A", "B", "2020.01.01", "1-0", e4)},
         pgnGame("A", "B", "2020.01.01", "0-1", "1. d4 d5"),
         {1, 1, 0},
         {"A/B"}},
        {"names compare trimmed and case-blind",
         {record("Carlsen, M", "B", "2020.01.01", "1-0", e4)},
         pgnGame("carlsen, m ", "B", "2020.01.01", "1-0", e4),
         {1, 1, 0},
         {"carlsen, m /B"}},
        {"two stored games of one pairing and day go for one",
         {record("A", "B", "2020.01.01", "1-0", e4), record("A", "B", "2020.01.01", "0-1", "1. c4")},
         pgnGame("A", "B", "2020.01.01", "1-0", "1. d4"),
         {1, 2, 0},
         {"A/B"}},
        {"the same new game twice is added once",
         {record("X", "Y", "2019.01.01", "1-0", e4)},
         pgnGame("A", "B", "2020.01.01", "1-0", e4) + pgnGame("A", "B", "2020.01.01", "1-0", e4),
         {1, 0, 1},
         {"X/Y", "A/B"}},
        {"distinct games of one source and pairing are all kept",
         {},
         pgnGame("A", "B", "2020.01.01", "1-0", e4) + pgnGame("A", "B", "2020.01.01", "0-1", "1. d4"),
         {2, 0, 0},
         {"A/B", "A/B"}},
        {"a replaced game's pairing does not swallow the next source game",
         {record("A", "B", "2020.01.01", "1-0", e4)},
         pgnGame("A", "B", "2020.01.01", "1-0", "1. c4") + pgnGame("A", "B", "2020.01.01", "0-1", "1. d4"),
         {2, 1, 0},
         {"A/B", "A/B"}},
        {"untouched games keep their order, new ones follow",
         {record("P", "Q", "2018.01.01", "1-0", e4), record("R", "S", "2018.01.02", "1-0", e4)},
         pgnGame("T", "U", "2020.01.01", "1-0", e4),
         {1, 0, 0},
         {"P/Q", "R/S", "T/U"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().resetForTesting();
        ChessDatabase d;
        d.name = "target";
        d.filePath = path("target.pgn");
        if (!c.existing.empty()) service().replaceGames(d, c.existing);
        const QString source = write("source.pgn", c.source);
        const auto counts = run(service().importDatabaseReplacing(d, source));
        EXPECT_EQ(counts, c.counts) << counts.imported << " " << counts.replaced << " " << counts.skipped;
        EXPECT_EQ(whites(d), c.after);
        EXPECT_EQ(service().fingerprints(d).size(), std::set<int64_t>([&] {
                      std::set<int64_t> s;
                      for (const auto& g : service().games(d)) s.insert(Fingerprinter::fingerprint(g));
                      return s;
                  }()).size());
    }
}

// A target that was never loaded is read first, so its file's copy of a replaced game does not
// survive next to the replacement.
TEST_F(DatabaseImportTest, ReplacingImportReadsAnUnloadedTargetFirst)
{
    ChessDatabase d;
    d.name = "target";
    d.filePath = write("target.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4") +
                                         pgnGame("P", "Q", "2018.01.01", "1-0", "1. e4"));
    const QString source = write("source.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. c4"));
    const auto counts = run(service().importDatabaseReplacing(d, source));
    EXPECT_EQ(counts, (DatabaseService::ImportCounts{1, 1, 0}));
    EXPECT_EQ(whites(d), (std::vector<std::string>{"P/Q", "A/B"}));
}

TEST_F(DatabaseImportTest, ReplacingImportFromAnEmptyFileChangesNothing)
{
    ChessDatabase d;
    d.name = "t";
    d.filePath = path("t.pgn");
    const auto counts = run(service().importDatabaseReplacing(d, write("empty.pgn", "")));
    EXPECT_EQ(counts, (DatabaseService::ImportCounts{0, 0, 0}));
    EXPECT_FALSE(service().hasUnsavedChanges(d));
    EXPECT_THROW(run(service().importDatabaseReplacing(d, path("missing.pgn"))), std::exception);
    EXPECT_FALSE(service().hasUnsavedChanges(d));
}

TEST_F(DatabaseImportTest, ReplacingImportReadsBinarySourcesAsBinary)
{
    const QString bin = writeBinary("source.vmrdb", 3);
    ChessDatabase d;
    d.name = "t";
    d.filePath = path("t.pgn");
    const auto counts = run(service().importDatabaseReplacing(d, bin));
    EXPECT_EQ(counts.imported, 3);
    EXPECT_EQ(service().games(d).size(), 3u);
}

// The list of a binary database is one window of its file; a replacing import still compares
// with every record of the file, and the save that follows holds each game once.
TEST_F(DatabaseImportTest, ReplacingImportIntoABinaryFileSeesTheWholeFile)
{
    UserDefaults::standard().setInteger("db_binaryInitialStubLimit", 10);
    const QString file = writeBinary("target.vmrdb", 30);  // "White<i>" - "Black", 2020.01.02
    const ChessDatabase db = run(service().openDatabase(file));
    ASSERT_EQ(run(service().loadGames(db)).size(), 10u);
    const QString source = write("source.pgn", pgnGame("White3", "Black", "2020.01.02", "0-1", "1. d4 d5") +
                                                   pgnGame("White25", "Black", "2020.01.02", "0-1", "1. c4 c5") +
                                                   pgnGame("White28", "Black", "2020.01.02", "1-0", "1. e4 e5 2. Nf3 Nc6") +
                                                   pgnGame("Newcomer", "Black", "2020.01.02", "1/2-1/2", "1. g3"));
    const auto counts = run(service().importDatabaseReplacing(db, source));
    EXPECT_EQ(counts, (DatabaseService::ImportCounts{4, 3, 0}));
    EXPECT_EQ(service().games(db).size(), 9u + 4u);  // the window without White3, then the source

    run(service().saveDatabaseToDisk(db));
    BinaryDatabaseReader reader(file.toStdString());
    const auto records = reader.loadIndex();
    ASSERT_EQ(records.size(), 31u);
    std::map<std::string, int> seen;
    for (const auto& r : records) ++seen[r.metadata.white];
    for (const auto& [white, n] : seen) EXPECT_EQ(n, 1) << white;
    EXPECT_EQ(seen.count("Newcomer"), 1u);
    for (const auto& r : records)
        if (r.metadata.white == "White25") EXPECT_NE(reader.loadGame(r).pgn.find("c4 c5"), std::string::npos);
}

}  // namespace
