// The driver against the real Stockfish of the system, in real time.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <regex>

#include "DriverTestSupport.h"
#include "chess/ChessPosition.h"
#include "engine/EngineText.h"
#include "engine/UCIEngineDriver.h"
#include "platform/VelmoraDirectory.h"

namespace velmora::test {
namespace {

using K = UCIEngineState::Kind;
using namespace std::chrono_literals;

class StockfishDriverTest : public RealTimeDriverTest {
protected:
    void SetUp() override {
        RealTimeDriverTest::SetUp();
        if (IsSkipped()) return;
        run(driver.launch(stockfish()));
        ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; })) << driver.state().description();
    }
    void TearDown() override {
        run(driver.shutdown());
        RealTimeDriverTest::TearDown();
    }
    UCIEngineDriver driver;
};

// The highest "multipv" the engine printed after the last "go" of its traffic log (this test's
// process has a home of its own, so the newest log is this engine's).
std::int64_t highestMultiPVOfTheLastSearch() {
    const auto folder = AppFolders::velmoraDirectory(VelmoraDirectory::engineLogs);
    if (!folder) return -1;
    const auto logs = QDir(*folder).entryInfoList(QDir::Files, QDir::Time);
    if (logs.isEmpty()) return -1;
    QFile file(logs.front().filePath());
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const std::string log = file.readAll().toStdString();
    const auto go = log.rfind("] OUT: go ");
    if (go == std::string::npos) return -1;
    std::int64_t highest = 0;
    static const std::regex multipv(" multipv ([0-9]+)");
    const std::string tail = log.substr(go);
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), multipv); it != std::sregex_iterator(); ++it)
        highest = std::max<std::int64_t>(highest, std::stoll((*it)[1]));
    return highest;
}

TEST_F(StockfishDriverTest, MultiPVLinesCarrySAN) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    run(driver.analyze(ChessPosition(fen), SearchLimits(SearchLimits::Depth{10}, 3)));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    // The background conversion of long lines lands a moment after the last info line.
    waitFor([&] {
        for (const auto& line : driver.analysis().lines)
            if (line.sanMoves.size() != line.uciMoves.size()) return false;
        return true;
    }, 2s);
    const auto& lines = driver.analysis().lines;
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].id, static_cast<std::int64_t>(i + 1));
        EXPECT_GE(lines[i].depth, 10);
        ASSERT_FALSE(lines[i].sanMoves.empty());
        EXPECT_EQ(lines[i].sanMoves.size(), lines[i].uciMoves.size())
            << enginetext::join(lines[i].uciMoves, " ") << " / " << enginetext::join(lines[i].sanMoves, " ");
    }
    EXPECT_NE(lines[0].uciMoves.front(), lines[1].uciMoves.front());
    EXPECT_TRUE(driver.analysis().lastBestMoveUCI);
    EXPECT_FALSE(driver.analysis().isSearching);
}

TEST_F(StockfishDriverTest, OptionsSetOutsideASearchAreTheNextSearchsBaseline) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    auto search = [&](std::int64_t multipv) {
        run(driver.analyze(ChessPosition(fen), SearchLimits(SearchLimits::Depth{6}, multipv)));
        return waitFor([&] { return driver.state().kind() == K::ready; });
    };
    ASSERT_TRUE(search(3));
    struct Case {
        const char* name;
        bool throughOverrides; // else setOption
        std::int64_t set;
        std::int64_t searched;
    };
    const std::vector<Case> cases = {
        {"more lines set", false, 5, 3},
        {"fewer lines set", false, 2, 3},
        {"override", true, 4, 3},
        {"one line after many", false, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.throughOverrides) run(driver.applyOptionOverrides({{"MultiPV", UCIOptionValue::makeInt(c.set)}}));
        else run(driver.setOption("MultiPV", UCIOptionValue::makeInt(c.set)));
        ASSERT_TRUE(waitFor([&] { return driver.handshakeState() == UCIEngineDriver::HandshakeState::complete; }));
        ASSERT_TRUE(search(c.searched));
        EXPECT_EQ(driver.analysis().lines.size(), static_cast<std::size_t>(c.searched));
        EXPECT_EQ(highestMultiPVOfTheLastSearch(), c.searched);
    }
}

TEST_F(StockfishDriverTest, MovetimeStopsNearTheLimit) {
    QElapsedTimer timer;
    timer.start();
    run(driver.analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Movetime{500})));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    // Loose bounds: the tests run in parallel and under sanitizers.
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(driver.analysis().lastBestMoveUCI);
}

TEST_F(StockfishDriverTest, SearchMovesAreHonoured) {
    run(driver.analyze(ChessPosition(UCIEngineDriver::startPositionFEN),
                       SearchLimits(SearchLimits::Depth{8}, 1, std::vector<std::string>{"a2a3", "h2h3"})));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    const auto best = driver.analysis().lastBestMoveUCI.value_or("");
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
    ASSERT_FALSE(driver.analysis().lines.empty());
    EXPECT_TRUE(driver.analysis().lines[0].sanMoves.front() == "a3" || driver.analysis().lines[0].sanMoves.front() == "h3");
}

TEST_F(StockfishDriverTest, NewPositionDropsTheOldSearchesLines) {
    run(driver.analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Infinite{}, 2)));
    ASSERT_TRUE(waitFor([&] { return !driver.analysis().lines.empty(); }));
    const std::string fen = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
    run(driver.analyze(ChessPosition(fen), SearchLimits(SearchLimits::Depth{6}, 2)));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready && driver.searchingPosition() == fen; }));
    // Every line belongs to the new position: its first move is a legal move there.
    for (const auto& line : driver.analysis().lines) {
        ASSERT_FALSE(line.uciMoves.empty());
        EXPECT_TRUE(line.uciMoves[0].rfind("a1", 0) == 0 || line.uciMoves[0].rfind("e1", 0) == 0) << line.uciMoves[0];
    }
}

} // namespace
} // namespace velmora::test

namespace velmora::test {
namespace {

// Stockfish waits for the running search inside "setoption name Threads" and reads no "stop"
// after it: the driver holds the option until the search has ended.
TEST_F(StockfishDriverTest, ThreadsSetDuringAnInfiniteSearchDoNotHangTheEngine) {
    run(driver.analyze(ChessPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"),
                       SearchLimits(SearchLimits::Infinite{}, 2)));
    ASSERT_TRUE(waitFor([&] { return !driver.analysis().lines.empty(); }));
    run(driver.setOption("Threads", UCIOptionValue::makeInt(2)));
    run(driver.setOption("Hash", UCIOptionValue::makeInt(32)));
    QElapsedTimer timer;
    timer.start();
    run(driver.stopAnalysis());
    EXPECT_EQ(driver.state().kind(), K::ready) << driver.state().description();
    EXPECT_LT(timer.elapsed(), 1000);
    run(driver.analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Depth{8})));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready && driver.analysis().lastBestMoveUCI; }, 10s));
}

} // namespace
} // namespace velmora::test
