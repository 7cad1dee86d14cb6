#include "DatabaseTestSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include "annotations/PGNCommentEditor.h"
#include "chess/PGNDate.h"
#include "pgn/ByteSource.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/VelmoraDirectory.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

PartialGame partial(std::map<std::string, std::string> headers, std::vector<std::string> mainline,
                    std::vector<std::string> tokens)
{
    PartialGame g;
    g.headers = std::move(headers);
    g.mainlineMoves = mainline;
    g.sanMoves = std::move(mainline);
    g.movetextTokens = std::move(tokens);
    return g;
}

TEST(MakeChessGame, FieldsTextAndPlyCount)
{
    const auto g = PGNImportService::makeChessGame(
        partial({{"White", "W"}, {"Black", "B"}, {"Result", "1-0"}}, {"e4", "e5"}, {"e4", "e5", "1-0"}), false);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pgn, "[Black \"B\"]\n[Result \"1-0\"]\n[White \"W\"]\n\ne4 e5 1-0");
    EXPECT_EQ(g->result, GameResult::whiteWins);
    EXPECT_EQ(g->cachedPlyCount, 2);
    EXPECT_TRUE(g->moves.empty());

    const auto bare = PGNImportService::makeChessGame(partial({{"White", "W"}, {"Black", "B"}, {"Result", "1-0"}}, {}, {}),
                                                      false);
    EXPECT_TRUE(bare->pgn.ends_with("\n\n 1-0"));
    EXPECT_FALSE(bare->cachedPlyCount);

    EXPECT_FALSE(PGNImportService::makeChessGame(partial({{"White", "W"}}, {}, {}), false));
    EXPECT_FALSE(PGNImportService::makeChessGame(partial({{"Black", "B"}}, {}, {}), false));
}

TEST(MakeChessGame, TagReadingTable)
{
    struct Case {
        std::string name;
        std::map<std::string, std::string> tags;
        std::function<void(const ChessGame&)> check;
    };
    const std::vector<Case> cases = {
        {"no result", {}, [](const ChessGame& g) {
             EXPECT_EQ(g.result, GameResult::ongoing);
             EXPECT_TRUE(g.pgn.ends_with(" *"));
         }},
        {"result 1/2", {{"Result", "1/2"}}, [](const ChessGame& g) {
             EXPECT_EQ(g.result, GameResult::ongoing);
             EXPECT_TRUE(g.pgn.ends_with(" 1/2"));
         }},
        {"empty result", {{"Result", ""}}, [](const ChessGame& g) {
             EXPECT_EQ(g.result, GameResult::ongoing);
             EXPECT_TRUE(g.pgn.ends_with("e4"));
         }},
        {"unknown date", {{"Date", "????.??.??"}}, [](const ChessGame& g) {
             EXPECT_LT(std::chrono::abs(g.date - instantNow()), std::chrono::minutes(1));
         }},
        {"date", {{"Date", "2023.05.17"}}, [](const ChessGame& g) { EXPECT_EQ(pgnDate(g.date), "2023.05.17"); }},
        {"elo", {{"WhiteElo", "2650"}, {"BlackElo", "2650?"}}, [](const ChessGame& g) {
             EXPECT_EQ(g.whiteElo, 2650);
             EXPECT_FALSE(g.blackElo);
         }},
        {"empty elo", {{"WhiteElo", ""}, {"BlackElo", "+12"}}, [](const ChessGame& g) {
             EXPECT_FALSE(g.whiteElo);
             EXPECT_EQ(g.blackElo, 12);
         }},
        {"plycount wins", {{"PlyCount", "57"}}, [](const ChessGame& g) { EXPECT_EQ(g.cachedPlyCount, 57); }},
        {"bad plycount", {{"PlyCount", "abc"}}, [](const ChessGame& g) { EXPECT_EQ(g.cachedPlyCount, 2); }},
        {"zero plycount", {{"PlyCount", "0"}}, [](const ChessGame& g) { EXPECT_EQ(g.cachedPlyCount, 2); }},
        {"eco kept", {{"ECO", "B90"}}, [](const ChessGame& g) { EXPECT_EQ(g.eco, "B90"); }},
        {"empty eco with fen", {{"ECO", ""}, {"FEN", "8/8/8/8/8/8/8/K6k w - - 0 1"}},
         [](const ChessGame& g) { EXPECT_EQ(g.eco, ""); }},
        {"classified", {{"Opening", ""}}, [](const ChessGame& g) {
             EXPECT_EQ(g.eco, "B20");
             ASSERT_TRUE(g.opening);
             EXPECT_FALSE(g.opening->empty());
         }},
        {"own opening name stays", {{"Opening", "Mine"}}, [](const ChessGame& g) {
             EXPECT_EQ(g.eco, "B20");
             EXPECT_EQ(g.opening, "Mine");
         }},
        {"quote escaped", {{"Event", "A \"quoted\" name"}}, [](const ChessGame& g) {
             EXPECT_NE(g.pgn.find("[Event \"A \\\"quoted\\\" name\"]"), std::string::npos);
             const auto back = PGNImportService::parseGames(g.pgn);
             ASSERT_EQ(back.size(), 1u);
             EXPECT_EQ(back[0].event, "A \"quoted\" name");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tags = c.tags;
        tags["White"] = "W";
        tags["Black"] = "B";
        const std::vector<std::string> tokens = {"e4", "c5"};
        const auto g = PGNImportService::makeChessGame(
            partial(tags, tokens, c.name == "empty result" ? std::vector<std::string>{"e4"} : tokens), false);
        ASSERT_TRUE(g);
        c.check(*g);
    }
}

TEST(MakeChessGame, CleaningRemovesEngineArtefactsOnly)
{
    const std::string text = "[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n\n"
                             "1. e4 $21 {Stockfish} e5 $1 {-1.25} 2. Nf3 {+0.35 good move} $210 {keep} *\n";
    const auto games = PGNImportService::parseGames(text);
    ASSERT_EQ(games.size(), 1u);
    const std::string& pgn = games[0].pgn;
    EXPECT_EQ(pgn.find("$21 "), std::string::npos);
    EXPECT_EQ(pgn.find("Stockfish"), std::string::npos);
    EXPECT_EQ(pgn.find("-1.25"), std::string::npos);
    EXPECT_NE(pgn.find("{good move}"), std::string::npos);
    EXPECT_NE(pgn.find("$1"), std::string::npos);
    EXPECT_NE(pgn.find("$210"), std::string::npos);
    EXPECT_NE(pgn.find("{keep}"), std::string::npos);
}

// The clean-up chain run in full, step by step, whatever the text holds.
std::string cleanedStepByStep(const std::string& text)
{
    std::string out = PGNCommentEditor::removeNAGs(text, {21, 22, 26, 27, 46, 47});
    out = PGNCommentEditor::removeCommentTokens(
        out, {"lc0-t4", "lc0", "sf-nnue", "stockfish", "Zugzwang for White", "Zugzwang for Black", "Zugzwang"});
    return PGNCommentEditor::removeStandaloneDots(out);
}

TEST(MakeChessGame, CleaningSkipsOnlyStepsThatChangeNothing)
{
    const std::string texts[] = {
        "[White \"W\"]\n\n1. e4 e5 2. Nf3 Nc6 *",
        "[White \"W\"]\n\n1. e4 $21 e5 $1 *",
        "[White \"$21 {lc0} ...\"]\n\n1. e4 e5 *",  // triggers in the header only
        "1. e4 {Stockfish +0.31} e5 *",             // no header block
        "[White \"W\"]\n\n... e4 e5",
        "[White \"W\"]\n\n1. e4 ... e5 *",
        "[White \"W\"]\n\n1. e4 (...) e5 *",
        "[White \"W\"]\n\n1. e4 (d4)... e5 *",
        "[White \"W\"]\n\n1. e4 {a}... e5 *",
        "[White \"W\"]\n\n1. e4 [%x]... e5 *",
        "[White \"W\"]\n\n1. e4\u00A0... e5 *",
        "[White \"W\"]\n\n1. e4\r\n... e5 *",
        "[White \"W\"]\n\n1.e4 2...e5 3.. Nf3 1...Nc6 *",
        "[White \"W\"]\n\n1. e4 {lc0 +0.2 ...} e5 *",
    };
    for (const auto& t : texts) EXPECT_EQ(PGNImportService::cleanLegacyArtifacts(t), cleanedStepByStep(t)) << t;
}

TEST(MakeChessGame, CleanedRecordsOfRealFilesMatchTheFullChain)
{
    int64_t games = 0, changed = 0;
    QDirIterator it(QStringLiteral(VELMORA_TESTDATA "/pgn"), {QStringLiteral("*.pgn")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        try {
            PGNParser parser(path.toStdString(), 65536, PGNParser::Mode::permissive, false);
            VelmoraGameVisitor visitor(false, false);
            while (auto g = parser.readGame(visitor)) {
                const auto raw = PGNImportService::makeChessGame(*g, false);
                const auto cleaned = PGNImportService::makeChessGame(*g, true);
                ASSERT_EQ(raw.has_value(), cleaned.has_value());
                if (!raw) continue;
                ++games;
                const std::string expected = cleanedStepByStep(raw->pgn);
                if (expected != raw->pgn) ++changed;
                EXPECT_EQ(cleaned->pgn, expected) << path.toStdString() << " game " << games;
            }
        } catch (const std::exception&) {
            // Files that end in a read error count up to it.
        }
    }
    EXPECT_GT(games, 10000);
    EXPECT_GT(changed, 0);  // some games go through the full clean-up
}

TEST(ParseGames, KeepsConvertibleGamesInOrder)
{
    EXPECT_TRUE(PGNImportService::parseGames("").empty());
    const auto games = PGNImportService::parseGames(pgnGame("A", "B", "2020.01.01", "1-0", "1. e4") +
                                                    "[White \"C\"]\n[Result \"*\"]\n\n1. d4 *\n");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].white, "A");
}

// ---- import runs -------------------------------------------------------------------------------

using Events = std::vector<PGNImportEventValue>;

std::string shape(const Events& events)
{
    std::string out;
    for (const auto& e : events) {
        if (!out.empty()) out += ' ';
        out += std::visit(
            [](const auto& v) -> std::string {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, PGNImportEvent::Started>) return "started";
                if constexpr (std::is_same_v<T, PGNImportEvent::GameParsed>) return "parsed";
                if constexpr (std::is_same_v<T, PGNImportEvent::GameSaved>) return "saved";
                if constexpr (std::is_same_v<T, PGNImportEvent::Progress>) return "progress";
                if constexpr (std::is_same_v<T, PGNImportEvent::Finished>) return "finished";
                if constexpr (std::is_same_v<T, PGNImportEvent::Error>) return "error";
                return "?";
            },
            e);
    }
    return out;
}

const PGNImportEvent::Finished& finished(const Events& events) { return std::get<PGNImportEvent::Finished>(events.back()); }

Events collect(PGNImportHandle& handle) { return collectImportEvents(handle); }

PGNImportOptions options(bool dedup, bool log)
{
    return PGNImportOptions{false, false, 131072, dedup, DedupStrategy::default_, log, true};
}

// Hands out the given bytes, then fails every further read.
class FailingSource : public ByteSource {
public:
    explicit FailingSource(std::string data) : data_(std::move(data)) {}
    int64_t read(uint8_t* dst, int64_t n) override
    {
        if (pos_ >= data_.size()) {
            errno = EIO;
            return -1;
        }
        const size_t take = std::min<size_t>(size_t(n), data_.size() - pos_);
        std::memcpy(dst, data_.data() + pos_, take);
        pos_ += take;
        return int64_t(take);
    }
    void seek(int64_t offset) override { pos_ = size_t(offset); }

private:
    std::string data_;
    size_t pos_ = 0;
};

class PGNImportRunTest : public DatabaseTest {
protected:
    ChessDatabase target(const QString& name = "target.pgn")
    {
        ChessDatabase d;
        d.name = QFileInfo(name).completeBaseName();
        d.filePath = path(name);
        return d;
    }
    QStringList logFiles() const
    {
        QStringList out;
        QDirIterator it(PGNImportService::importLogFolder(), QDir::Files);
        while (it.hasNext()) out << it.next();
        return out;
    }
    void clearLogs() const { QDir(PGNImportService::importLogFolder()).removeRecursively(); }
    const std::string a = pgnGame("Alpha", "Beta", "2020.01.01", "1-0", "1. e4 e5 2. Nf3");
    const std::string b = pgnGame("Gamma", "Delta", "2020.01.02", "0-1", "1. d4 d5");
};

TEST_F(PGNImportRunTest, EmptyFileAndMissingPath)
{
    PGNImportService service;
    auto empty = service.importFile(write("empty.pgn", ""), options(true, true), target());
    const Events e = collect(*empty);
    EXPECT_EQ(shape(e), "started progress finished");
    EXPECT_EQ(std::get<PGNImportEvent::Started>(e[0]).totalBytes, 0);
    const auto& p = std::get<PGNImportEvent::Progress>(e[1]);
    EXPECT_EQ(p.bytesRead, 0);
    EXPECT_EQ(p.totalBytes, 0);
    EXPECT_EQ(p.gamesParsed, 0);
    EXPECT_FALSE(finished(e).cancelled);
    EXPECT_FALSE(finished(e).logFile);

    auto missing = service.importFile(path("no/such.pgn"), options(true, true), target());
    const Events m = collect(*missing);
    EXPECT_EQ(shape(m), "started error finished");
    EXPECT_FALSE(std::get<PGNImportEvent::Started>(m[0]).totalBytes);
    EXPECT_FALSE(std::get<PGNImportEvent::Error>(m[1]).message.isEmpty());
    EXPECT_EQ(finished(m).gamesParsed, 0);
    EXPECT_EQ(finished(m).gamesSaved, 0);
}

TEST_F(PGNImportRunTest, WithoutATargetGamesAreOnlyCounted)
{
    PGNImportService service;
    auto run = service.importFile(write("two.pgn", a + b), options(true, true), std::nullopt);
    const Events e = collect(*run);
    EXPECT_EQ(shape(e), "started parsed progress parsed progress progress finished");
    EXPECT_EQ(finished(e).gamesParsed, 2);
    EXPECT_EQ(finished(e).gamesSaved, 0);
    EXPECT_EQ(finished(e).gamesSkipped, 0);
}

TEST_F(PGNImportRunTest, DuplicatesWithAndWithoutTheLog)
{
    clearLogs();
    PGNImportService service;
    const std::string broken = "[White \"Tab\r\nbed\"]\n[Black \"Beta\"]\n[Result \"1/2-1/2\"]\n\n1. c4 1/2-1/2\n\n";
    const QString file = write("dups.pgn", a + a + "[White \"NoBlack\"]\n\n1. e4 *\n\n" + broken + broken);
    auto withLog = service.importFile(file, options(true, true), target());
    const Events e = collect(*withLog);
    EXPECT_EQ(shape(e), "started parsed saved progress parsed progress parsed progress parsed saved progress parsed "
                        "progress progress finished");
    EXPECT_EQ(finished(e).gamesParsed, 5);
    EXPECT_EQ(finished(e).gamesSaved, 2);
    EXPECT_EQ(finished(e).gamesSkipped, 2);
    ASSERT_TRUE(finished(e).logFile);
    QFile log(*finished(e).logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().toStdString(), "Alpha vs Beta | 2020.01.01 | 1-0\nTab  bed vs Beta |  | 1/2-1/2");
    EXPECT_TRUE(QFileInfo(*finished(e).logFile).fileName().startsWith("skipped-"));

    // Second run, log off: everything is a duplicate now and no log appears.
    clearLogs();
    auto noLog = service.importFile(file, options(true, false), target());
    const Events n = collect(*noLog);
    EXPECT_EQ(finished(n).gamesSaved, 0);
    EXPECT_EQ(finished(n).gamesSkipped, 4);
    EXPECT_FALSE(finished(n).logFile);
    EXPECT_TRUE(logFiles().isEmpty());

    // Without de-duplication both copies are saved.
    auto plain = service.importFile(write("two.pgn", a + a), options(false, false), target("other.pgn"));
    EXPECT_EQ(finished(collect(*plain)).gamesSaved, 2);
}

TEST_F(PGNImportRunTest, ALogThatCannotBeWrittenIsNotReported)
{
    clearLogs();
    QDir().mkpath(QFileInfo(PGNImportService::importLogFolder()).path());
    QFile blocker(PGNImportService::importLogFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    PGNImportService service;
    auto run = service.importFile(write("dups.pgn", a + a), options(true, true), target());
    const Events e = collect(*run);
    EXPECT_EQ(finished(e).gamesSkipped, 1);
    EXPECT_FALSE(finished(e).logFile);
    QFile::remove(PGNImportService::importLogFolder());
}

TEST_F(PGNImportRunTest, CancelBeforeTheFirstGame)
{
    PGNImportService service;
    auto run = service.importFile(write("two.pgn", a + b), options(true, true), target());
    run->cancel();  // the run is still waiting for the database to be primed
    const Events e = collect(*run);
    EXPECT_EQ(shape(e), "started progress finished");
    EXPECT_TRUE(finished(e).cancelled);
    EXPECT_EQ(finished(e).gamesParsed, 0);
    EXPECT_TRUE(DatabaseService::shared().games(target()).empty());
}

TEST_F(PGNImportRunTest, DroppingTheHandleDoesNotStopTheRun)
{
    PGNImportService service;
    service.importFile(write("two.pgn", a + b), options(true, false), target()).reset();
    QElapsedTimer waited;
    waited.start();
    while (DatabaseService::shared().games(target()).size() < 2 && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(DatabaseService::shared().games(target()).size(), 2u);
}

TEST_F(PGNImportRunTest, ParserErrorAfterADuplicateCountsWhatWasSkipped)
{
    clearLogs();
    PGNImportService service;
    const std::string data = a + a + "[White \"Cut";
    auto run = service.importSource([data] { return std::make_shared<FailingSource>(data); },
                                    int64_t(data.size() + 100), options(true, true), target());
    const Events e = collect(*run);
    const std::string s = shape(e);
    EXPECT_TRUE(s.ends_with("error finished")) << s;
    EXPECT_EQ(finished(e).gamesSaved, 1);
    EXPECT_EQ(finished(e).gamesSkipped, 1);
    EXPECT_FALSE(finished(e).cancelled);
    EXPECT_FALSE(finished(e).logFile);
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(PGNImportRunTest, ImportingTheSameFileTwiceSkipsEveryGame)
{
    const QString file = copyShared("pgn/tricky/python-chess/kasparov-deep-blue-1997.pgn", "kdb.pgn");
    const QString lichess = copyShared("pgn/tricky/rbitr/dr_who.pgn", "who.pgn");
    PGNImportService service;
    for (const QString& source : {file, lichess}) {
        for (const char* name : {"into.pgn", "into.vmrdb"}) {
            SCOPED_TRACE(std::string(name) + " " + source.toStdString());
            DatabaseService::shared().resetForTesting();
            auto first = service.importFile(source, options(true, false), target(name));
            const auto f = finished(collect(*first));
            EXPECT_GT(f.gamesSaved, 0);
            auto second = service.importFile(source, options(true, false), target(name));
            const auto s = finished(collect(*second));
            EXPECT_EQ(s.gamesSaved, 0);
            EXPECT_EQ(s.gamesSkipped, f.gamesSaved);
        }
    }

    // A binary database written earlier: its index fingerprints catch the same games.
    DatabaseService::shared().resetForTesting();
    const auto games = PGNImportService::parseGames([&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }());
    const QString bin = writeBinaryGames("stored.vmrdb", games);
    const ChessDatabase stored = run(DatabaseService::shared().openDatabase(bin));
    auto again = service.importFile(file, options(true, false), stored);
    const auto r = finished(collect(*again));
    EXPECT_EQ(r.gamesSaved, 0);
    EXPECT_EQ(r.gamesSkipped, int64_t(games.size()));
}

TEST_F(PGNImportRunTest, ManyBatchesKeepFileOrderAndCatchRepeatsAcrossThem)
{
    // Far more games than one batch holds; the second run of the first 600 repeats games that
    // earlier batches saved.
    std::string data;
    auto game = [](int i) { return pgnGame("P" + std::to_string(i), "Q" + std::to_string(i), "2020.01.01", "1-0", "1. e4 e5"); };
    for (int i = 0; i < 1500; ++i) data += game(i);
    for (int i = 0; i < 600; ++i) data += game(i);
    PGNImportService service;
    auto handle = service.importFile(write("many.pgn", data), options(true, true), target());
    const Events e = collect(*handle);
    EXPECT_EQ(finished(e).gamesParsed, 2100);
    EXPECT_EQ(finished(e).gamesSaved, 1500);
    EXPECT_EQ(finished(e).gamesSkipped, 600);

    int64_t lastParsed = 0, lastSaved = 0;
    for (const auto& event : e) {
        if (const auto* p = std::get_if<PGNImportEvent::GameParsed>(&event)) {
            EXPECT_EQ(p->index, ++lastParsed);
            EXPECT_EQ(p->headers.at("White"), "P" + std::to_string((p->index - 1) % 1500));
        } else if (const auto* s = std::get_if<PGNImportEvent::GameSaved>(&event)) {
            EXPECT_EQ(s->index, ++lastSaved);
            EXPECT_LE(lastParsed, 1500);
        } else if (const auto* g = std::get_if<PGNImportEvent::Progress>(&event)) {
            EXPECT_EQ(g->gamesParsed, lastParsed);
            EXPECT_EQ(g->gamesSaved, lastSaved);
        }
    }
    EXPECT_EQ(lastParsed, 2100);
    EXPECT_EQ(lastSaved, 1500);

    const auto games = DatabaseService::shared().games(target());
    ASSERT_EQ(games.size(), 1500u);
    for (size_t i = 0; i < games.size(); ++i) EXPECT_EQ(games[i].white, "P" + std::to_string(i));

    ASSERT_TRUE(finished(e).logFile);
    QFile log(*finished(e).logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 600);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("P%1 vs Q%1 | 2020.01.01 | 1-0").arg(i));
    clearLogs();
}

TEST_F(PGNImportRunTest, ADatabaseWhoseGamesCannotBeReadIsNotImportedInto)
{
    write("bad.vmrdb", std::string(100, 'z'));
    PGNImportService service;
    auto run = service.importFile(write("one.pgn", a), options(true, false), target("bad.vmrdb"));
    const Events e = collect(*run);
    EXPECT_EQ(shape(e), "started error finished");
    EXPECT_TRUE(DatabaseService::shared().games(target("bad.vmrdb")).empty());
}

TEST(SkippedLog, LineAndFileName)
{
    EXPECT_EQ(PGNImportService::skippedGameLogLine({{"White", "Alpha"}, {"Black", "Beta"}, {"Result", "1/2-1/2"}}),
              "Alpha vs Beta |  | 1/2-1/2");
    EXPECT_EQ(PGNImportService::skippedGameLogLine({}), " vs  |  | *");
    EXPECT_EQ(PGNImportService::skippedLogFileName(QDateTime(QDate(2025, 3, 9), QTime(14, 5, 31), Qt::UTC)),
              "skipped-2025-03-09T14-05-31Z.log");
}

// A binary database handed to the PGN import, under its own name or as ".pgn", is refused with a
// clear error instead of being read as text; nothing is stored.
TEST_F(PGNImportRunTest, BinaryDatabasesAreRefused)
{
    const QString binary = writeBinary("games.vmrdb", 3);
    const QString disguised = path("games.pgn");
    ASSERT_TRUE(QFile::copy(binary, disguised));
    const ChessDatabase db = target();
    for (const QString& file : {binary, disguised}) {
        SCOPED_TRACE(file.toStdString());
        PGNImportService importer;
        auto run = importer.importFile(file, options(true, true), db);
        const Events e = collect(*run);
        EXPECT_EQ(shape(e), "started error finished");
        EXPECT_EQ(std::get<PGNImportEvent::Error>(e[1]).message,
                  "Invalid file: " + QFileInfo(file).fileName() +
                      " is a binary game database, not a PGN file. Open it as a database instead.");

        try {
            velmora::dbtest::run(service().importPGN(file));
            ADD_FAILURE() << "imported";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), DatabaseError::Kind::invalidFile);
        }
        EXPECT_THROW(velmora::dbtest::run(service().loadGamesFromPGN(file)), DatabaseError);
    }
    EXPECT_TRUE(service().databases().empty());
    EXPECT_TRUE(service().games(db).empty());
}

}  // namespace
