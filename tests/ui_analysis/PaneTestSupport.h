#pragma once
// The analysis pane on a real application state, a registry of the test's own and a shared
// engine of the test's own; the engine is Stockfish or the fake engine, in real time.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "analysis/AnalysisViewModel.h"
#include "appstate/AppStateTestSupport.h"
#include "engine/DriverSupport.h"
#include "engine/EngineManager.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "support/ProcessChecks.h"
#include "support/TaskRunner.h"
#include "ui/analysis/AnalysisPaneView.h"
#include "ui/analysis/AppStateAnalysisSettings.h"

namespace velmora::test {

inline const std::string stockfishPath = "/usr/games/stockfish";
inline bool haveStockfish() { return std::filesystem::exists(stockfishPath); }

// The registry the shared engine and the analysis read: the test's EngineManager.
class ManagerBackedRegistry final : public DriverEngineRegistry {
public:
    explicit ManagerBackedRegistry(EngineManager& m) : m_(m) {}
    std::vector<EngineConfig> engines() const override { return m_.engines(); }
    std::optional<QUuid> defaultEngineID() const override { return m_.defaultEngineID(); }
    std::optional<EngineConfig> engine(const QUuid& id) const override { return m_.engine(id); }
    void addEngine(const EngineConfig& c) override { m_.addEngine(c); }
    void updateEngine(const EngineConfig& c) override { m_.updateEngine(c); }
    void setDefaultEngine(const QUuid& id) override { m_.setDefaultEngine(id); }

private:
    EngineManager& m_;
};

inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return testsupport::pumpUntil(done, nullptr, std::chrono::milliseconds(0), limit, 2);
}
inline void pumpFor(std::chrono::milliseconds span) { pumpUntil([] { return false; }, span); }

template <typename T>
T run(QCoro::Task<T> task) {
    return testsupport::runTask(std::move(task), [](auto&, const bool& done) { return pumpUntil([&] { return done; }); });
}
inline void run(QCoro::Task<void> task) {
    testsupport::runTask(std::move(task), [](auto&, const bool& done) { return pumpUntil([&] { return done; }); });
}

class PaneHarness {
public:
    PaneHarness() : app(store.make()) {
        EngineManager::Environment environment;
        const QString path = folder.path();
        environment.applicationFolder = [path](QString*) { return std::optional<QString>(path); };
        environment.discoverEngines = [] { return std::map<QString, QString>{}; };
        environment.loadOnCreation = false;
        engines = std::make_unique<EngineManager>(environment);
        run(engines->loadEngines());
        registry = std::make_unique<ManagerBackedRegistry>(*engines);
        DriverEngineRegistry::setCurrent(registry.get());
        settings = std::make_unique<analysispane::AppStateAnalysisSettings>(app);
        analysis = std::make_unique<AnalysisViewModel>(&service);
        analysis->setAppState(settings.get());
    }
    ~PaneHarness() {
        pane.reset();
        analysis.reset();
        run(service.shutdown());
        pumpUntil([] { return testsupport::childProcesses().empty(); }, std::chrono::seconds(10));
        DriverEngineRegistry::setCurrent(nullptr);
        store.settle();
    }

    EngineConfig addEngine(const std::string& name, const std::string& path, std::vector<std::string> arguments = {}) {
        EngineConfig config = EngineConfig::suggestedConfiguration(path, std::chrono::system_clock::now());
        config.displayName = name;
        config.arguments = std::move(arguments);
        engines->addEngine(config);
        return *engines->engine(config.id);
    }
    EngineConfig addStockfish(const std::string& name = "Stockfish") {
        EngineConfig config = addEngine(name, stockfishPath);
        config.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(1));
        config.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(16));
        engines->updateEngine(config);
        return config;
    }
    EngineConfig addFake(const std::string& mode) { return addEngine("Fake " + mode, DRIVER_FAKE_ENGINE_PATH, {mode}); }

    analysispane::AnalysisPaneServices services() {
        analysispane::AnalysisPaneServices s;
        s.appState = &app;
        s.game = &app.gameViewModel();
        s.analysis = analysis.get();
        s.engines = engines.get();
        s.sharedEngine = &service;
        s.defaults = &store.defaults();
        s.tablebase = tablebase;
        return s;
    }
    // The pane, shown at a size, and its first showing's work done.
    analysispane::AnalysisPaneView& showPane(QSize size = QSize(640, 360)) {
        pane = std::make_unique<analysispane::AnalysisPaneView>(services());
        pane->resize(size);
        pane->show();
        pumpFor(std::chrono::milliseconds(50));
        return *pane;
    }
    // An active game "A" vs "B" of a "Games" database on disk, shown at a ply.
    void loadActiveGame(const std::string& movetext, int ply) {
        const QString path = store.home() + "/games.pgn";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Event \"x\"]\n\n") + QByteArray::fromStdString(movetext) + "\n");
        file.close();
        ChessDatabase database;
        database.name = "Games";
        database.filePath = path;
        ChessGame game;
        game.white = "A";
        game.black = "B";
        game.pgn = movetext;
        app.loadGameAsActive(game, database);
        app.jumpActiveGameToPly(ply);
    }
    QImage grab(const char* name) {
        QApplication::processEvents();
        const QImage image = pane->grab().toImage();
        if (const QByteArray folder = qgetenv("VELMORA_TEST_GRABS"); !folder.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name) + ".png"));
        return image;
    }

    velmora::testing::StoreHarness store;
    AppState& app;
    QTemporaryDir folder;
    std::unique_ptr<EngineManager> engines;
    std::unique_ptr<ManagerBackedRegistry> registry;
    SharedEngineService service;
    std::unique_ptr<analysispane::AppStateAnalysisSettings> settings;
    std::unique_ptr<AnalysisViewModel> analysis;
    TablebaseProber tablebase;
    std::unique_ptr<analysispane::AnalysisPaneView> pane;
};

} // namespace velmora::test
