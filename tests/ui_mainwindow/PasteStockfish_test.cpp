// A pasted position that the set-up validator refuses never reaches a real Stockfish, whatever
// the workspace is asked to analyse afterwards.
#include "MainWindowTestSupport.h"

#include "chess/ChessPosition.h"
#include "engine/UCIEngineDriver.h"
#include "platform/VelmoraDirectory.h"
#include "support/ProcessChecks.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

#include <filesystem>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

// Everything the engine was sent, from its traffic log (this run has a home of its own).
QString engineTraffic() {
    const auto folder = AppFolders::velmoraDirectory(VelmoraDirectory::engineLogs);
    if (!folder) return {};
    QString all;
    for (const QFileInfo& log : QDir(*folder).entryInfoList(QDir::Files)) {
        QFile f(log.filePath());
        if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
    }
    return all;
}

QCoro::Task<void> analyse(UCIEngineDriver* driver, ChessPosition position, bool* refused) {
    try {
        auto run = driver->analyze(position, SearchLimits(SearchLimits::Depth{6}, 1));
        co_await std::move(run);
    } catch (const std::exception&) {
        *refused = true;
    }
}

TEST(PasteFEN, InvalidPositionNeverReachesStockfish) {
    const std::string path = "/usr/games/stockfish";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "stockfish is not installed";
    UCIEngineDriver driver;
    EngineConfig config;
    config.id = QUuid::createUuid();
    config.displayName = "Stockfish";
    config.executablePath = path;
    config.createdAt = std::chrono::system_clock::now();
    bool launched = false;
    auto launch = [&]() -> QCoro::Task<void> {
        auto l = driver.launch(config);
        co_await std::move(l);
        launched = true;
    };
    auto launching = launch();
    ASSERT_TRUE(waitUntil([&] { return launched && driver.state().kind() == UCIEngineState::Kind::ready; }, 20000));

    bool refused = false;
    WorkspaceController::Services services;
    services.analysis.analyze = [&](const ChessPosition& p) { analyse(&driver, p, &refused); };
    services.analysis.stop = [] {};
    Rig rig(std::nullopt, services);
    Alerts alerts;
    const QString noKings = "8/8/8/8/8/8/8/8 w - - 0 1";
    QGuiApplication::clipboard()->setText(noKings);
    rig.post(NotificationName::chessGameChanged, QVariantMap{{"action", "pasteFEN"}});
    rig.post(NotificationName::chessEngineStatusChanged, QVariantMap{{"action", "startAnalysis"}});
    ASSERT_TRUE(waitUntil([&] { return engineTraffic().contains("position startpos") || engineTraffic().contains("rnbqkbnr"); }, 20000));
    waitUntil([&] { return driver.state().kind() == UCIEngineState::Kind::ready; }, 20000);
    EXPECT_EQ(alerts.shown.size(), 1u);

    // Even asked directly, the engine path refuses the position and the engine never sees it.
    analyse(&driver, ChessPosition(noKings.toStdString()), &refused);
    EXPECT_TRUE(waitUntil([&] { return refused; }));
    EXPECT_FALSE(engineTraffic().contains("8/8/8/8/8/8/8/8"));
    EXPECT_EQ(driver.state().kind(), UCIEngineState::Kind::ready);

    bool down = false;
    auto shutdown = [&]() -> QCoro::Task<void> {
        auto s = driver.shutdown();
        co_await std::move(s);
        down = true;
    };
    auto stopping = shutdown();
    // The rig's virtual clock holds the driver's grace periods: move it along while waiting.
    EXPECT_TRUE(waitUntil([&] {
        rig.s.advance(50);
        return down;
    }, 20000));
    EXPECT_TRUE(waitUntil([&] { return testsupport::childProcesses().empty(); }, 20000))
        << *testsupport::childProcesses().begin();
}

} // namespace
