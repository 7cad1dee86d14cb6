#include "app/AppStartup.h"

#include "annotations/NAGCatalog.h"
#include "database/DatabaseService.h"
#include "engine/EngineManager.h"
#include "platform/AppMetadata.h"
#include "platform/GameHolders.h"
#include "platform/InstanceCoordinator.h"
#include "platform/KeychainService.h"
#include "platform/Log.h"
#include "platform/ServiceStandIns.h"
#include "support/PrivateHome.h"
#include "support/TaskRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

using namespace velmora;

namespace {

template <class T>
T run(QCoro::Task<T>&& task) {
    return testsupport::runTask(std::move(task), [](auto&, const bool& done) {
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    });
}

// Collects what reaches the log while it lives, at the level given.
class LogCapture {
public:
    explicit LogCapture(bool debug) {
        applyDebugLoggingSetting(debug);
        Log::setObserver([this](Log::Category category, LogKind kind, const std::string& message) {
            std::lock_guard lock(mutex_);
            records_.push_back({category, kind, message});
        });
    }
    ~LogCapture() {
        Log::setObserver(nullptr);
        applyDebugLoggingSetting(false);
    }
    struct Record {
        Log::Category category;
        LogKind kind;
        std::string message;
    };
    std::vector<Record> containing(const std::string& text) const {
        std::lock_guard lock(mutex_);
        std::vector<Record> found;
        for (const auto& r : records_)
            if (r.message.find(text) != std::string::npos) found.push_back(r);
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

} // namespace

// Real engines found on this machine fill the registry; the About text reads them.
TEST(AppStartup, EngineSummaryReadsTheEngineRegistry) {
    QTemporaryDir folder;
    KeychainService::setBackend(std::make_shared<MemoryKeychainBackend>());
    EngineManager::Environment env;
    env.applicationFolder = [path = folder.path()](QString*) { return std::optional<QString>(path); };
    env.discoverEngines = [] {
        return std::map<QString, QString>{{"Stockfish", "/usr/games/stockfish"}, {"Toga2", "/usr/games/toga2"}};
    };
    env.loadOnCreation = false;
    EngineManager registry(env);
    run(registry.loadEngines());
    ASSERT_EQ(registry.engines().size(), 2u);

    EngineRegistryView::source() = [] { return EngineRegistryView{}; };
    EXPECT_EQ(AppMetadata::engineSummary(), "No engine configured");
    AppStartup::connectEngineRegistry([&]() -> EngineManager& { return registry; });
    const QString defaultName = QString::fromStdString(registry.defaultEngine()->displayName);
    EXPECT_EQ(AppMetadata::engineSummary(), defaultName + " + 1 more installed");

    const QUuid second = registry.engines().back().id;
    registry.removeEngine(second);
    EXPECT_EQ(AppMetadata::engineSummary(), defaultName) << "read afresh, not copied once";

    EngineRegistryView::source() = [] { return EngineRegistryView{}; };
    KeychainService::setBackend(nullptr);
}

TEST(AppStartup, GameHoldersReadTheDatabaseService) {
    DatabaseService& service = DatabaseService::shared();
    service.resetForTesting();
    const ChessDatabase club = service.createDatabase("Club");
    const ChessDatabase home = service.createDatabase("Home");
    ChessGame a, b, c;
    a.white = "Anna";
    b.white = "Boris";
    c.white = "Chen";
    service.saveGame(a, club);
    service.saveGame(b, club);
    service.saveGame(c, home);

    GameStoreAccess::setShared(nullptr);
    AppStartup::connectGameStore();
    GameManager holder;
    QSignalSpy loaded(&holder, &GameManager::gameHistoryChanged);
    ASSERT_TRUE(loaded.wait(5000));
    std::multiset<std::string> whites;
    for (const ChessGame& g : holder.gameHistory()) whites.insert(g.white);
    EXPECT_EQ(whites, (std::multiset<std::string>{"Anna", "Boris", "Chen"})) << "each game once";
    EXPECT_EQ(DatabaseManager().databaseService(), holder.databaseService());

    GameStoreAccess::setShared(nullptr);
    service.resetForTesting();
}

// A file a second launch hands over reaches the file opener; until a main window installs the
// full one, the stand-in opener logs it.
TEST(AppStartup, ForwardedFilesReachTheFileOpener) {
    QTemporaryDir dir;
    const QString game = dir.filePath("game one.pgn");
    QFile(game).open(QIODevice::WriteOnly);
    InstanceCoordinator owner(dir.filePath("guard"));
    ASSERT_FALSE(owner.acquireOrHandoff());
    AppStartup::connectForwardedFiles(owner);

    auto secondLaunch = [&](const QStringList& files) {
        QSignalSpy received(&owner, &InstanceCoordinator::openFilesRequested);
        // The owner answers only while the loop runs, so the second launch posts from a thread.
        std::thread poster([&] { EXPECT_TRUE(InstanceCoordinator::postActivateExisting(dir.filePath("guard"), files)); });
        for (int i = 0; i < 100 && received.isEmpty(); ++i) received.wait(50);
        poster.join();
        return received.count();
    };

    {
        LogCapture log(false);
        ASSERT_EQ(secondLaunch({game}), 1);
        const auto lines = log.containing("No window can open " + game.toStdString() + " yet");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, LogKind::Info) << "seen at the start-up log level";
    }

    const FileOpening::Handler standIn = FileOpening::handler();
    QStringList opened;
    FileOpening::handler() = [&](const QString& path, std::optional<int>, AppStateAccess*) { opened << path; };
    EXPECT_EQ(secondLaunch({game}), 1);
    EXPECT_EQ(opened, QStringList{game});
    FileOpening::handler() = standIn;
    owner.cleanupOnTerminate();
}

TEST(AppStartup, NAGCatalogMessagesReachTheLog) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("nags"));
    std::ofstream(dir.filePath("nags/NAGs.json").toStdString()) << R"([{"id": 1, "symbol": "!", "description": "Good move"}])";

    AppStartup::connectAnnotationLog();
    {
        LogCapture log(true);
        NAGCatalog catalog({{dir.path().toStdString()}, std::nullopt});
        ASSERT_TRUE(catalog.lookup(1));
        const auto lines = log.containing("[NAGCatalog] Loaded NAGs.json from " + dir.path().toStdString());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, Log::Category::Service);
        EXPECT_EQ(lines[0].kind, LogKind::Debug);
    }
    {
        LogCapture log(false);
        NAGCatalog catalog({{dir.path().toStdString()}, std::nullopt});
        ASSERT_TRUE(catalog.lookup(1));
        EXPECT_TRUE(log.containing("[NAGCatalog]").empty()) << "a debug message, dropped at the start-up level";
    }
    NAGCatalog::setDebugLogger(nullptr);
}
