#include "app/AppLifecycle.h"

#include "analysis/AnalysisHosts.h"
#include "analysis/AnalysisViewModel.h"
#include "engine/SharedEngineService.h"
#include "enginedriver/DriverTestSupport.h"
#include "platform/InstanceCoordinator.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/PrivateHome.h"
#include "support/ProcessChecks.h"
#include "support/TaskRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    return testsupport::pumpUntil(done, nullptr, 0ms, limit, 10);
}

void writeGame(const QString& path, const char* white) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[Event \"Club\"]\n[White \"") + white + "\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n");
}

} // namespace

// The installed program end to end: the first launch opens the file it was given once its window
// is up; a second launch hands its file over and ends with status 0; a termination signal quits
// the first cleanly and releases the single-instance lock.
TEST(AppLifecycle, SecondLaunchHandsItsFileToTheFirstAndExitsZero) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root = QDir(home.path()).canonicalPath();
    const QString first = root + "/first.pgn";
    const QString second = root + "/second game.pgn";
    writeGame(first, "First");
    writeGame(second, "Second");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : testsupport::kHomeVariables) env.remove(v);
    env.insert("HOME", root);
    env.insert("XDG_CONFIG_HOME", root + "/.config");
    env.insert("XDG_DATA_HOME", root + "/.local/share");
    env.insert("XDG_CACHE_HOME", root + "/.cache");
    env.insert("XDG_STATE_HOME", root + "/.local/state");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The whole GUI's leaks are not this test's subject.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    auto launch = [&](QStringList args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(root);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(VELMORA_APP_PATH, args);
        return p;
    };

    auto firstInstance = launch({first});
    ASSERT_TRUE(firstInstance->waitForStarted());
    // The instance is up once its activation socket listens.
    const QString sockets = root + "/.local/share/Velmora";
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(sockets + "/instance.pid"); })) << firstInstance->readAll().toStdString();

    auto secondInstance = launch({"second game.pgn"});
    ASSERT_TRUE(secondInstance->waitForFinished(60000));
    EXPECT_EQ(secondInstance->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondInstance->exitCode(), 0) << secondInstance->readAll().toStdString();

    // Both files opened in the first instance: they head its recent databases, the later first.
    const QString defaults = root + "/.config/Velmora/defaults.json";
    auto recent = [&] {
        QFile f(defaults);
        if (!f.open(QIODevice::ReadOnly)) return QStringList();
        QStringList out;
        for (const auto& v : QJsonDocument::fromJson(f.readAll()).object().value("db_recent").toArray())
            out << QUrl(v.toString()).toLocalFile();
        return out;
    };
    const QStringList expected{second, first};
    // The settings are written when the first instance ends.
    ASSERT_TRUE(pumpUntil([&] { return firstInstance->state() == QProcess::Running; }, 1s));
    pumpUntil([] { return false; }, 2s);
    firstInstance->terminate();
    ASSERT_TRUE(firstInstance->waitForFinished(60000));
    const QString output = QString::fromUtf8(firstInstance->readAll());
    EXPECT_EQ(firstInstance->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(firstInstance->exitCode(), 0) << output.toStdString();
    EXPECT_EQ(recent().mid(0, 2), expected) << recent().join(" | ").toStdString() << "\n" << output.toStdString();
    // The lock is free and the pid file gone: a new instance would own it.
    EXPECT_FALSE(QFile::exists(sockets + "/instance.pid"));
    InstanceCoordinator next(sockets);
    EXPECT_FALSE(next.acquireOrHandoff());
    EXPECT_EQ(next.state(), InstanceCoordinator::State::guarding);
    next.cleanupOnTerminate();
}

// Quitting while Stockfish analyses: the quit sequence stops the search and ends the engine
// process before the application may end, and the instance lock is released.
TEST(AppLifecycle, QuitWhileStockfishAnalysesLeavesNoEngineProcess) {
    if (!test::haveStockfish()) GTEST_SKIP() << "stockfish is not installed";
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.json"));
    UserDefaults::setStandard(&defaults);
    test::TestRegistry registry;
    EngineConfig config = test::stockfish();
    config.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(1));
    config.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(16));
    registry.list = {config};
    registry.defaultID = config.id;
    DriverEngineRegistry::setCurrent(&registry);

    std::vector<std::string> lines;
    std::mutex mutex;
    applyDebugLoggingSetting(true);
    Log::setObserver([&](Log::Category, LogKind, const std::string& message) {
        std::lock_guard lock(mutex);
        if (message.find("[AppDelegate]") != std::string::npos) lines.push_back(message);
    });

    const auto before = testsupport::childProcesses();
    {
        SharedEngineService engines;
        UserDefaultsAnalysisAppState settings(&defaults);
        auto analysis = std::make_unique<AnalysisViewModel>(&engines);
        analysis->setAppState(&settings);
        testsupport::runTask(analysis->analyzeCurrentPosition(), [](auto&, const bool& done) { return pumpUntil([&] { return done; }); });
        ASSERT_TRUE(pumpUntil([&] { return !analysis->pvLines().empty() && analysis->isAnalyzing(); }));
        EXPECT_GT(testsupport::childProcesses().size(), before.size());

        InstanceCoordinator guard(dir.filePath("guard"));
        ASSERT_FALSE(guard.acquireOrHandoff());
        bool ended = false;
        QuitCoordinator::Environment env;
        env.shutdownEngines = [&]() -> QCoro::Task<void> {
            return AppLifecycle::shutdownAllEngines(QPointer<AnalysisViewModel>(analysis.get()), engines);
        };
        env.terminate = [&] {
            ended = true;
            guard.cleanupOnTerminate();
        };
        QuitCoordinator quit(env);
        EXPECT_EQ(quit.requestQuit(), QuitCoordinator::Answer::later);
        ASSERT_TRUE(pumpUntil([&] { return ended; }));
        // Nothing of the engine is left when the application is allowed to end.
        EXPECT_EQ(testsupport::childProcesses(), before);
        EXPECT_FALSE(analysis->isAnalyzing());
        EXPECT_FALSE(analysis->driver());
        InstanceCoordinator next(dir.filePath("guard"));
        EXPECT_FALSE(next.acquireOrHandoff());
        EXPECT_EQ(next.state(), InstanceCoordinator::State::guarding);
        next.cleanupOnTerminate();
    }
    Log::setObserver(nullptr);
    applyDebugLoggingSetting(false);
    DriverEngineRegistry::setCurrent(&test::defaultTestRegistry());
    UserDefaults::setStandard(nullptr);

    std::vector<std::string> engineLines;
    for (const auto& l : lines)
        for (const char* wanted : {"Shutting down all engines...", "Analysis engine stopped", "All engines shut down"})
            if (l.find(wanted) != std::string::npos) engineLines.push_back(wanted);
    EXPECT_EQ(engineLines, (std::vector<std::string>{"Shutting down all engines...", "Analysis engine stopped", "All engines shut down"}));
}
