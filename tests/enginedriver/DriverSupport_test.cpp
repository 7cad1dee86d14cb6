// The boot-clock timer, and engine identity read from the engines installed on this machine.
#include <QElapsedTimer>

#include "DriverTestSupport.h"
#include "engine/DriverSupport.h"
#include "engine/EngineUtilities.h"
#include "engine/UCIEngineDriver.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

TEST(DriverBootTimer, FiresOnceAndCanBeCancelled) {
    // The system clock: the timer runs on CLOCK_BOOTTIME through a timer descriptor.
    driverdetail::DriverBootTimer timer;
    int fired = 0;
    timer.start(0.05, [&] { ++fired; });
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(pumpUntil([&] { return fired == 1; }, nullptr, {}, 5s));
    EXPECT_FALSE(timer.isActive());
    timer.start(0.05, [&] { ++fired; });
    timer.cancel();
    QElapsedTimer wait;
    wait.start();
    pumpUntil([&] { return wait.elapsed() > 150; }, nullptr, {}, 5s);
    EXPECT_EQ(fired, 1);
}

// Engines of the Debian archive that speak UCI; each row runs only when its package is installed.
TEST(EngineIdentityOfInstalledEngines, NamesMapToTheirFamilies) {
    struct Row {
        std::string path;
        std::string family;    // normalised identifier prefix
        std::string shortName; // evaluation-comment name prefix
    };
    const std::vector<Row> rows = {
        {"/usr/games/stockfish", "stockfish", "sf"},
        {"/usr/games/ethereal-chess", "ethereal", "eth"},
        {"/usr/games/toga2", "toga", "Toga"},
    };
    int ran = 0;
    for (const auto& row : rows) {
        if (!std::filesystem::exists(row.path)) continue;
        ++ran;
        UCIEngineDriver driver;
        run(driver.launch(engineConfig("Engine", row.path)), nullptr, {});
        ASSERT_TRUE(pumpUntil([&] { return driver.isReady(); }, nullptr, {})) << row.path;
        const std::string name = driver.engineName();
        EXPECT_EQ(EngineIdentity::normalizedIdentifier(name).rfind(row.family, 0), 0u) << name;
        EXPECT_EQ(EngineEvalFormatter::extractShortEngineName(name).rfind(row.shortName, 0), 0u) << name;
        EXPECT_TRUE(EngineIdentity::matches(name, name));
        run(driver.shutdown(), nullptr, {});
    }
    if (ran == 0) GTEST_SKIP() << "no UCI engine installed";
    EXPECT_TRUE(pumpUntil([] { return childProcesses().empty(); }, nullptr, {}, 10s));
}

} // namespace
} // namespace velmora::test
