#include <QDir>
#include <QFile>

#include "books/CancellationError.h"
#include "books/FenKey.h"
#include "books/OTBReaderWriter.h"
#include "pgn/PGNGameScan.h"
#include "platform/Clock.h"
#include "TreesTestSupport.h"

namespace velmora {
namespace {

using namespace treetest;
using Phase = OpeningTreePGNConversionProgress::Phase;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string fenAfter(std::initializer_list<const char*> sans, const char* from = kStart) {
    TreeBoard b = *TreeBoard::fromFEN(from);
    for (const char* san : sans) b.play(*b.resolveSAN(san));
    return b.fen();
}

// Short games, then games whose comment or variation holds a line that looks like a game's first tag.
std::string gamesWithFakeTagLines(int plain, int tricky) {
    const std::string filler(1000, 'x');
    std::string text;
    for (int i = 0; i < plain; ++i) text += "[Event \"p\"]\n\n1. e4 e5 1-0\n\n";
    for (int i = 0; i < tricky; ++i)
        text += i % 2 ? "[Event \"a\"]\n\n1. d4 {\n[Event \"fake\"]\n" + filler + "} d5 1-0\n\n"
                      : "[Event \"b\"]\n\n1. d4 (1. c4\n[Event \"fake\"]\n{" + filler + "} c5) d5 0-1\n\n";
    return text;
}

class PGNToTree : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(&clock); }
    void TearDown() override { Clock::setInstance(nullptr); }

    OTBFileModel convert(const std::string& file, int64_t depth, bool comments = false, bool resume = true,
                         std::vector<OpeningTreePGNConversionProgress>* reports = nullptr,
                         std::shared_ptr<OpeningTreeCancelToken> token = nullptr) {
        return await(worker.convertPGNToOTB(file, depth, comments, token, resume, [this, reports](const auto& p) {
            if (reports) reports->push_back(p);
            tick();
        }));
    }
    OTBFileModel convertText(const std::string& text, int64_t depth, bool comments = false) {
        return convert(scratch.write("games.pgn", text), depth, comments);
    }

    // Every report moves the clock on by a second, so checkpoints fall due at every interval.
    void tick() { clock.advance(std::chrono::seconds(1)); }

    ManualClock clock;
    Scratch scratch;
    OpeningTreeBackgroundWorker worker;
};

TEST_F(PGNToTree, MainLineVariationsAndDepth) {
    const auto two = edges(convertText(pgnGame("1. e4 e5 2. Nf3 Nc6"), 2));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two.at(kStart).at("e2e4").wins, 1);
    EXPECT_EQ(two.at(kStart).at("e2e4").plays, 1);
    EXPECT_EQ(two.at(fenAfter({"e4"})).at("e7e5").san, "e5");

    const std::string withVariation = pgnGame("1. e4 e5 (1... c5) 2. Nf3");
    const auto four = edges(convertText(withVariation, 4));
    const auto& c5 = four.at(fenAfter({"e4"})).at("c7c5");
    EXPECT_EQ(c5.plays, 1);
    EXPECT_EQ(c5.wins, 0);  // variations add plays only
    EXPECT_EQ(four.at(fenAfter({"e4"})).at("e7e5").wins, 1);
    // A variation takes the ply count of the line it branches from.
    EXPECT_FALSE(edges(convertText(withVariation, 2)).at(fenAfter({"e4"})).count("c7c5"));

    struct Row {
        const char* result;
        const char* tags;
        int64_t wins, draws, losses;
    };
    const Row rows[] = {{"1-0", "", 1, 0, 0}, {"0-1", "", 0, 0, 1}, {"1/2-1/2", "", 0, 1, 0}, {"*", "", 0, 0, 0}};
    for (const Row& r : rows) {
        const auto e = edges(convertText(pgnGame("1. d4", r.result, r.tags), 4)).at(kStart).at("d2d4");
        EXPECT_EQ(std::tie(e.wins, e.draws, e.losses), std::tie(r.wins, r.draws, r.losses)) << r.result;
        EXPECT_EQ(e.plays, 1);
    }
    // The result is the movetext's marker, not the header.
    const auto header = edges(convertText("[Result \"1-0\"]\n\n1. d4 d5\n\n", 4)).at(kStart).at("d2d4");
    EXPECT_EQ(header.wins, 0);
    EXPECT_EQ(header.plays, 1);
}

TEST_F(PGNToTree, RatingsYearsAndComments) {
    const std::string text = pgnGame("{Start} 1. e4 {A} e5", "1-0", "[WhiteElo \"2400\"]\n[BlackElo \"2301\"]\n[Date \"1999.05.01\"]\n") +
                             pgnGame("1. e4 {B} c5", "0-1", "[WhiteElo \"2500\"]\n[BlackElo \"?\"]\n[Date \"2004.??.??\"]\n");
    const OTBFileModel m = convertText(text, 4, true);
    const auto e4 = edges(m).at(kStart).at("e2e4");
    EXPECT_EQ(e4.averageElo, 2350);  // the unrated game adds nothing
    EXPECT_EQ(e4.firstYear, 1999);
    EXPECT_EQ(e4.lastYear, 2004);
    std::map<std::string, std::string> comments;
    for (const auto& n : m.nodes)
        if (n.comment) comments[n.fen] = *n.comment;
    EXPECT_EQ(comments.at(fenAfter({"e4"})), "{A}\n{B}");
    EXPECT_EQ(comments.at(kStart), "{Start}");
    EXPECT_TRUE(std::is_sorted(m.nodes.begin(), m.nodes.end(), [](const auto& a, const auto& b) { return a.fen < b.fen; }));
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.maxDepth, 4);
}

TEST_F(PGNToTree, GamesStartFromTheirOwnPosition) {
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const auto tree = edges(convertText(pgnGame("1. e4 Kd7", "1-0", "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n"), 4));
    EXPECT_EQ(tree.at(fen).at("e2e4").wins, 1);
    EXPECT_FALSE(tree.count(kStart));
    // A line stops at its first move that does not resolve: 2. Nf3 is not counted from the wrong position.
    const auto stopped = edges(convertText(pgnGame("1. e4 e5 2. Qxh7 Nc6 3. Nf3"), 10));
    EXPECT_EQ(stopped.size(), 2u);
    // Castling is counted only where it is legal.
    EXPECT_EQ(edges(convertText(pgnGame("1. O-O e5"), 4)).size(), 0u);
}

TEST_F(PGNToTree, AwkwardFilesNeitherCrashNorClaimMore) {
    struct Row {
        std::string name;
        std::string text;
        size_t games;
    };
    const Row rows[] = {
        {"empty", "", 0},
        {"crlf", "[Event \"T\"]\r\n[Result \"1-0\"]\r\n\r\n1. e4 e5 1-0\r\n\r\n", 1},
        {"latin1", "[Event \"Caf\xE9\"]\n[Result \"1-0\"]\n\n1. e4 {Caf\xE9 cr\xE8me} e5 1-0\n\n", 1},
        {"truncated", "[Event \"T\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf", 1},
        {"unbalanced", "[Event \"T\"]\n\n1. e4 ((e5)) ) ) c5 (( 2. Nf3 1-0\n\n", 1},
        {"tags only", "[Event \"T\"]\n[Result \"*\"]\n", 1},
    };
    for (const Row& r : rows) {
        std::vector<OpeningTreePGNConversionProgress> reports;
        const OTBFileModel m = convert(scratch.write(r.name + ".pgn", r.text), 6, true, true, &reports);
        ASSERT_FALSE(reports.empty()) << r.name;
        EXPECT_EQ(reports.back().phase, Phase::complete) << r.name;
        EXPECT_EQ(reports.back().gamesParsed, int64_t(r.games)) << r.name;
        EXPECT_EQ(reports.back().totalBytes, std::max<int64_t>(int64_t(r.text.size()), 1)) << r.name;
        // Whatever was written reads back.
        EXPECT_NO_THROW(OTBReaderWriter::readText(OTBReaderWriter::encode(m))) << r.name;
    }
    EXPECT_THROW(convert(scratch.path("missing.pgn"), 4), std::system_error);
}

// The file is parsed in runs on every core. Runs whose end the reading thread took for a game start
// but which lies inside a comment or a variation are read again in file order (cut finely here).
TEST_F(PGNToTree, RunsEndingInsideCommentsOrVariationsAreReadInOrder) {
    const int64_t plain = 20000, tricky = 300;
    const std::string file = scratch.write("tricky.pgn", gamesWithFakeTagLines(plain, tricky));

    std::vector<OpeningTreePGNConversionProgress> reports;
    PGNScanOptions::setDefaultChunkBytes(2048);
    const auto tree = edges(convert(file, 4, false, true, &reports));
    PGNScanOptions::setDefaultChunkBytes(0);
    EXPECT_EQ(reports.back().gamesParsed, plain + tricky);
    EXPECT_EQ(tree.at(kStart).at("e2e4").plays, plain);
    const auto& d4 = tree.at(kStart).at("d2d4");
    EXPECT_EQ(d4.plays, tricky);
    EXPECT_EQ(d4.wins, tricky / 2);
    EXPECT_EQ(d4.losses, tricky / 2);
    EXPECT_EQ(tree.at(kStart).at("c2c4").plays, tricky / 2);
    EXPECT_EQ(tree.at(fenAfter({"d4"})).at("d7d5").plays, tricky);
    EXPECT_EQ(tree.at(fenAfter({"c4"})).at("c7c5").plays, tricky / 2);
    EXPECT_EQ(tree.size(), 4u);
}

// The file of 2,500 games: reports, checkpoints at 1000 and 2000, nothing left behind.
TEST_F(PGNToTree, ProgressAndCheckpoints) {
    const std::string text = firstGames(readAll(sharedFile("pgn/medium/masters-sample-10k.pgn")), 2500);
    const std::string file = scratch.write("masters-2500.pgn", text);
    std::vector<OpeningTreePGNConversionProgress> reports;
    convert(file, 8, false, true, &reports);
    std::vector<int64_t> saved;
    int64_t parsing = 0;
    for (const auto& r : reports) {
        if (r.phase == Phase::checkpointSaved) saved.push_back(*r.checkpointGame);
        if (r.phase == Phase::parsing) {
            ++parsing;
            EXPECT_EQ(r.gamesParsed % 25, 0);
            EXPECT_LE(r.bytesRead, r.totalBytes);
        }
    }
    EXPECT_EQ(saved, (std::vector<int64_t>{1000, 2000}));
    EXPECT_EQ(parsing, 100);
    EXPECT_EQ(reports.back(), (OpeningTreePGNConversionProgress{int64_t(text.size()), int64_t(text.size()), 2500,
                                                                Phase::complete, std::nullopt}));
    EXPECT_FALSE(std::filesystem::exists(OpeningTreeBackgroundWorker::getCheckpointURL(file)));
}

// Cancelled after its first checkpoint and started again, a conversion ends as an unbroken one.
TEST_F(PGNToTree, ResumedConversionEqualsAnUnbrokenOne) {
    const std::string text = firstGames(readAll(sharedFile("pgn/medium/masters-sample-10k.pgn")), 2500);
    const std::string file = scratch.write("masters-2500.pgn", text);
    const OTBFileModel unbroken = convert(file, 10, true);

    auto token = std::make_shared<OpeningTreeCancelToken>();
    std::vector<OpeningTreePGNConversionProgress> reports;
    auto cancelAfterFirstCheckpoint = [&](const OpeningTreePGNConversionProgress& p) {
        reports.push_back(p);
        tick();
        if (p.phase == Phase::checkpointSaved) token->cancel();
    };
    try {
        await(worker.convertPGNToOTB(file, 10, true, token, true, cancelAfterFirstCheckpoint));
        ADD_FAILURE() << "not cancelled";
    } catch (const OpeningTreeError& e) {
        EXPECT_EQ(e.kind(), OpeningTreeError::Kind::cancelled);
    }
    EXPECT_NE(reports.back().phase, Phase::complete);
    const auto checkpoint = OpeningTreeBackgroundWorker::loadCheckpoint(file);
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ(checkpoint->gameIndex, 1000);
    ASSERT_TRUE(checkpoint->fileOffset);

    std::vector<OpeningTreePGNConversionProgress> resumed;
    const OTBFileModel second = convert(file, 10, true, true, &resumed);
    EXPECT_EQ(resumed.front().gamesParsed, 1025);
    // Equal but for the average ratings: a checkpoint keeps averages only.
    auto withoutRatings = [](std::vector<OTBNodeModel> nodes) {
        for (auto& n : nodes)
            for (auto& m : n.moves) m.averageElo.reset();
        return nodes;
    };
    EXPECT_EQ(withoutRatings(second.nodes), withoutRatings(unbroken.nodes));

    // Another depth discards the checkpoint and starts from the first game.
    reports.clear();
    token = std::make_shared<OpeningTreeCancelToken>();
    EXPECT_THROW(await(worker.convertPGNToOTB(file, 10, true, token, true, cancelAfterFirstCheckpoint)), OpeningTreeError);
    std::vector<OpeningTreePGNConversionProgress> other;
    convert(file, 6, true, true, &other);
    EXPECT_EQ(other.front().gamesParsed, 25);
}

// Read on every core, cut coarsely or finely, the file gives the tree one parser reading it in order gives.
TEST_F(PGNToTree, EveryCoreBuildsTheInOrderTree) {
    struct Row {
        std::string file;
        int64_t depth;
    };
    const Row rows[] = {
        {scratch.write("masters.pgn", firstGames(readAll(sharedFile("pgn/medium/masters-sample-10k.pgn")), 3000)), 16},
        {sharedFile("pgn/medium/lichess-user-3970.pgn"), 12},
        {scratch.write("tricky.pgn", gamesWithFakeTagLines(3000, 300)), 4},
    };
    OpeningTreeBackgroundWorker::Options oneThread;
    oneThread.threads = 1;
    OpeningTreeBackgroundWorker inOrder(oneThread);
    for (const Row& r : rows) {
        const OTBFileModel expected = await(inOrder.convertPGNToOTB(r.file, r.depth, true, nullptr, false, {}));
        EXPECT_GT(expected.nodes.size(), 3u) << r.file;
        for (const int64_t chunk : {int64_t(0), int64_t(4096)}) {
            PGNScanOptions::setDefaultChunkBytes(chunk);
            const OTBFileModel got = convert(r.file, r.depth, true, false);
            EXPECT_EQ(got.nodes, expected.nodes) << r.file << " " << chunk;
        }
        PGNScanOptions::setDefaultChunkBytes(0);
    }
}

TEST_F(PGNToTree, ChangedSourceOrBadOffsetStartsAgain) {
    const std::string text = firstGames(readAll(sharedFile("pgn/medium/masters-sample-10k.pgn")), 1200);
    const std::string file = scratch.write("weekly.pgn", text);
    auto interrupt = [&] {
        auto token = std::make_shared<OpeningTreeCancelToken>();
        EXPECT_THROW(await(worker.convertPGNToOTB(file, 6, false, token, true,
                                                  [&](const auto& p) {
                                                      tick();
                                                      if (p.phase == Phase::checkpointSaved) token->cancel();
                                                  })),
                     OpeningTreeError);
        ASSERT_TRUE(OpeningTreeBackgroundWorker::loadCheckpoint(file));
    };

    // The file was replaced by another week's games of the same name.
    interrupt();
    const std::string replaced = firstGames(readAll(sharedFile("pgn/medium/masters-sample-10k.pgn")), 1300);
    scratch.write("weekly.pgn", replaced);
    std::vector<OpeningTreePGNConversionProgress> reports;
    const OTBFileModel fresh = convert(file, 6, false, true, &reports);
    EXPECT_EQ(reports.front().gamesParsed, 25);
    EXPECT_EQ(reports.back().gamesParsed, 1300);

    // A checkpoint whose offset lies beyond the file: the conversion starts over.
    scratch.write("weekly.pgn", text);
    interrupt();
    OTBCheckpoint c = *OpeningTreeBackgroundWorker::loadCheckpoint(file);
    c.fileOffset = int64_t(text.size()) + 100;
    c.write(OpeningTreeBackgroundWorker::getCheckpointURL(file));
    reports.clear();
    convert(file, 6, false, true, &reports);
    EXPECT_EQ(reports.front().gamesParsed, 25);
    EXPECT_EQ(reports.back().gamesParsed, 1200);

    // Asked not to resume, it starts from the first game too.
    interrupt();
    reports.clear();
    convert(file, 6, false, false, &reports);
    EXPECT_EQ(reports.front().gamesParsed, 25);
}

}  // namespace
}  // namespace velmora
