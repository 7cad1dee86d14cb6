// The driver against an engine that floods it with info lines, in real time: the event loop keeps
// turning, memory stays flat, and the search still stops with one "stop".
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "DriverTestSupport.h"
#include "chess/ChessPosition.h"
#include "engine/UCIEngineDriver.h"

namespace velmora::test {
namespace {

using K = UCIEngineState::Kind;
using namespace std::chrono_literals;

// Bytes the program holds on its heap right now (freed memory kept for reuse does not count).
std::int64_t liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<std::int64_t>(mallinfo2().uordblks);
#endif
}

class FloodDriverTest : public DriverTest {
protected:
    void SetUp() override {
        logPath = QString(commandLogDir.path() + "/commands.log").toStdString();
        qputenv("FAKE_ENGINE_LOG", QByteArray::fromStdString(logPath));
    }
    void TearDown() override {
        if (driver.state().kind() != K::idle) run(driver.shutdown());
        DriverTest::TearDown();
        qunsetenv("FAKE_ENGINE_LOG");
    }
    template <typename T>
    T run(QCoro::Task<T> task) { return velmora::test::run(std::move(task), nullptr, {}); }
    void run(QCoro::Task<void> task) { velmora::test::run(std::move(task), nullptr, {}); }
    long count(const std::string& command) const {
        std::ifstream in(logPath);
        long n = 0;
        for (std::string line; std::getline(in, line);) n += line == command;
        return n;
    }

    QTemporaryDir commandLogDir;
    std::string logPath;
    UCIEngineDriver driver;
};

TEST_F(FloodDriverTest, AFloodingEngineNeitherStallsTheLoopNorGrowsMemory) {
    run(driver.launch(fakeEngine("torrent")));
    ASSERT_TRUE(pumpUntil([&] { return driver.state().kind() == K::ready; }, nullptr, {}));

    // A timer that should fire every 5 ms: the longest gap between two ticks is the worst stall.
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worstGap = std::max(worstGap, sinceTick.restart());
    });
    long publishes = 0;
    QObject scope; // ends the connection with this test's locals
    QObject::connect(&driver, &UCIEngineDriver::analysisChanged, &scope, [&] { ++publishes; });

    const std::int64_t heapBefore = liveHeapBytes();
    std::int64_t heapPeak = heapBefore;
    run(driver.analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Infinite{}, 3)));
    sinceTick.start();
    ticker.start();
    QElapsedTimer flood;
    flood.start();
    bool linesValid = true;
    std::int64_t heapAfterFirstSecond = heapBefore;
    while (flood.elapsed() < 3000) {
        pumpOnce(nullptr, {});
        const std::int64_t heap = liveHeapBytes();
        heapPeak = std::max(heapPeak, heap);
        if (flood.elapsed() < 1000) heapAfterFirstSecond = heapPeak;
        for (const auto& line : driver.analysis().lines) linesValid = linesValid && line.id >= 1 && line.id <= 3;
    }
    ticker.stop();
    run(driver.stopAnalysis());

    EXPECT_EQ(driver.state().kind(), K::ready) << driver.state().description();
    EXPECT_EQ(count("stop"), 1);
    EXPECT_TRUE(linesValid);
    EXPECT_EQ(driver.analysis().lines.size(), 3u);
    // Generous bounds for sanitizers and a busy machine; unbounded, the loop stalled for up to
    // 0.9 s and memory grew by hundreds of megabytes within seconds.
    EXPECT_LT(worstGap, 250);
    // Flat: what the first second needed is all it needs.
    EXPECT_LT(heapPeak - heapAfterFirstSecond, 2 << 20) << "heap grew from " << heapAfterFirstSecond << " to " << heapPeak;
    EXPECT_LT(heapPeak - heapBefore, 16 << 20) << "heap grew from " << heapBefore << " to " << heapPeak;
    // Published at the interval, not once per line.
    EXPECT_GT(publishes, 10);
    EXPECT_LT(publishes, 3000 / 50 * 2 + 20);
}

} // namespace
} // namespace velmora::test
