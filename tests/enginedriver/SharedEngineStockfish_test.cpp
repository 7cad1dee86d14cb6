// Two owners sharing the real Stockfish.
#include "DriverTestSupport.h"
#include "chess/ChessPosition.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "platform/UserDefaults.h"

namespace velmora::test {
namespace {

using K = UCIEngineState::Kind;

class SharedStockfishTest : public RealTimeDriverTest {
protected:
    void SetUp() override {
        RealTimeDriverTest::SetUp();
        defaults = std::make_unique<UserDefaults>(settingsDir.path() + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
    }
    void TearDown() override {
        run(service.shutdown());
        UserDefaults::setStandard(nullptr);
        RealTimeDriverTest::TearDown();
    }
    QTemporaryDir settingsDir;
    std::unique_ptr<UserDefaults> defaults;
    SharedEngineService service;
};

TEST_F(SharedStockfishTest, PlayPreemptsAnalysisAndAnalysisWaitsForPlay) {
    const auto config = stockfish();
    auto analysis = run(service.acquire(EngineOwner::analysis, config));
    ASSERT_TRUE(waitFor([&] { return analysis->isReady(); }));
    run(analysis->analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Infinite{})));
    ASSERT_TRUE(waitFor([&] { return !analysis->analysis().lines.empty(); }));

    // Play takes the searching engine at once; the analysis' search is stopped, the process kept.
    auto play = run(service.acquire(EngineOwner::playGame, config));
    EXPECT_EQ(play, analysis);
    EXPECT_EQ(play->state().kind(), K::ready);

    run(play->analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Infinite{})));
    try {
        run(service.acquire(EngineOwner::analysis, config));
        ADD_FAILURE() << "the analysis took a searching engine from play";
    } catch (const SharedEngineError& error) {
        EXPECT_EQ(error.owner(), EngineOwner::playGame);
        EXPECT_STREQ(error.what(), "Engine is in use by Play Engine Game");
    }
    run(play->stopAnalysis());
    EXPECT_EQ(run(service.acquire(EngineOwner::analysis, config)), play); // idle: handed over
    EXPECT_EQ(service.currentOwner(), EngineOwner::analysis);
}

} // namespace
} // namespace velmora::test
