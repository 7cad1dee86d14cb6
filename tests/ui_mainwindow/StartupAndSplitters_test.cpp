#include "MainWindowTestSupport.h"

#include "panes/DockGeometry.h"
#include "ui/mainwindow/GameFlowMenu.h"
#include "ui/mainwindow/StartupTask.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

// The engine registry as the task sees it: loading for a number of polls, then a default engine or not.
struct FakeRegistry {
    int loadingPolls = 0;
    bool usable = false;
    int checks = 0;
};

struct StartupRun {
    QStringList windows;
    int settingsShown = 0;
    int polls = 0;
    bool finished = false;
};

StartupRun runStartup(Rig& rig, FakeRegistry& registry, const QString& openDatabase) {
    StartupRun run;
    StartupTask::Hooks hooks;
    hooks.registryIsLoading = [&registry] { return registry.checks++ < registry.loadingPolls; };
    hooks.hasUsableDefaultEngine = [&registry] { return registry.usable; };
    hooks.environment = [openDatabase](const char* name) {
        return QByteArray(name) == "VELMORA_OPEN_DATABASE" ? openDatabase : QString();
    };
    hooks.openWindow = [&run](const QString& id) { run.windows << id; };
    hooks.showSettingsWindow = [&run] { ++run.settingsShown; };
    StartupTask task(*rig.app, *rig.s.defaults, hooks);
    QObject::connect(&task, &StartupTask::finished, [&run] { run.finished = true; });
    task.start();
    for (int i = 0; i < 12 && !run.finished; ++i) rig.s.advance(StartupTask::kPollMs);
    run.polls = task.pollsMade();
    return run;
}

TEST(StartupTask, EngineCheckTable) {
    struct Row {
        const char* name;
        QString env;
        int loadingPolls;
        bool usable;
        bool shownBefore;
        bool databaseWindow, onboarding, settings;
        int polls;
    };
    const Row rows[] = {
        {"usable engine: nothing", "1", 0, true, false, true, false, false, 0},
        {"first start without engine: onboarding", "true", 3, false, false, false, true, false, 3},
        {"later start: Settings on Engines", "", 0, false, true, false, false, true, 0},
        {"registry still loading after ten polls", " 1", 50, false, true, false, false, true, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        if (r.shownBefore) rig.s.defaults->setBool(StartupTask::kOnboardingShownKey, true);
        FakeRegistry registry{r.loadingPolls, r.usable};
        const StartupRun run = runStartup(rig, registry, r.env);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.windows.contains("database"), r.databaseWindow);
        EXPECT_EQ(rig.app->showingStockfishOnboarding(), r.onboarding);
        EXPECT_EQ(run.settingsShown > 0, r.settings);
        EXPECT_EQ(run.polls, r.polls);
        if (r.settings) EXPECT_EQ(rig.app->settingsSelectedTab(), SettingsTab::engines);
        if (!r.usable) EXPECT_TRUE(rig.s.defaults->boolValue(StartupTask::kOnboardingShownKey));
        else EXPECT_FALSE(rig.s.defaults->object(StartupTask::kOnboardingShownKey).isValid());
    }
}

TEST(Splitters, ColumnDragMath) {
    using namespace DockGeometry;
    struct Row {
        const char* name;
        DragMode mode;
        double p, s, width, dx;
        bool leading;
        double minF, maxF, expected;
    };
    const Row rows[] = {
        {"fixed total", DragMode::fixedTotal, 0.3, 0.3, 1000, 100, true, 0, 1, 0.36},
        {"fixed secondary, leading", DragMode::fixedSecondary, 0.2, 0.2, 800, 200, true, 0, 1, 0.6},
        {"fixed secondary, trailing", DragMode::fixedSecondary, 0.2, 0.2, 800, 200, false, 0, 1, 0.2 * 0.25 / 0.75},
        {"far past the edge, bounded", DragMode::fixedSecondary, 0.2, 0.2, 800, 5000, true, 0, 0.9, 0.9},
        {"crossed bounds: min wins", DragMode::fixedTotal, 0.3, 0.3, 1000, 0, true, 0.5, 0.4, 0.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto base = verticalSplitterBaseline(r.p, r.s, r.width);
        EXPECT_NEAR(verticalSplitterPrimary(base, r.width, r.dx, r.leading, r.mode, r.minF, r.maxF), r.expected, 1e-4);
    }
    EXPECT_DOUBLE_EQ(verticalSplitterBaseline(0.3, 0.3, 1000).primaryPixels, 500);
}

TEST(Splitters, BottomRowMath) {
    using namespace DockGeometry;
    const double h = 700;
    struct Row {
        double candidate, expected;
    };
    const Row rows[] = {{0.015, 0}, {0.1, 0.2}, {0.99, 0.98}, {0.5, 0.5}};
    for (const Row& r : rows) {
        // A drag from 0.5 down by the distance that gives the candidate.
        const double down = (0.5 - r.candidate) * h;
        EXPECT_NEAR(horizontalSplitterDrag(0.5, down, h, 0, 0.98, 12, 140), r.expected, 1e-9) << r.candidate;
    }
    EXPECT_DOUBLE_EQ(horizontalSplitterFinal(0, h, 12, 140), 0);
}

TEST(GameFlowMenu, CountsAndLookAhead) {
    struct Row {
        int total, current, plies, moves;
        std::vector<int> commands; // n, or 0 for the divider
    };
    const Row rows[] = {
        {5, 0, 5, 3, {1, 2, 3}},
        {41, 0, 41, 21, [] { std::vector<int> v; for (int i = 1; i <= 20; ++i) v.push_back(i); v.push_back(0); return v; }()},
        {40, 0, 40, 20, [] { std::vector<int> v; for (int i = 1; i <= 20; ++i) v.push_back(i); return v; }()},
        {210, 10, 200, 100,
         [] { std::vector<int> v; for (int i = 1; i <= 20; ++i) v.push_back(i); for (int n : {0, 25, 30, 40, 50, 75, 100}) v.push_back(n); return v; }()},
        {3, 8, 0, 0, {}},
    };
    for (const Row& r : rows) {
        const auto rem = GameFlowMenu::remaining(r.total, r.current);
        EXPECT_EQ(rem.plies, r.plies);
        EXPECT_EQ(rem.moves, r.moves);
        std::vector<int> ns;
        for (const auto& c : GameFlowMenu::lookAheadCommands(rem)) ns.push_back(c.moves);
        EXPECT_EQ(ns, r.commands) << r.total;
    }
    const auto five = GameFlowMenu::lookAheadCommands({5, 3});
    EXPECT_EQ(five[2].plies, 5); // "Next 3 moves" stops at the end
}

TEST(GameFlowMenu, CustomCountText) {
    const std::pair<const char*, std::optional<int>> rows[] = {
        {"0", 1}, {"-4", 1}, {"999", 23}, {"12  ", 12}, {"+7", 7}, {"12a", std::nullopt}, {"", std::nullopt}, {" ", std::nullopt}};
    for (const auto& [text, expected] : rows) EXPECT_EQ(GameFlowMenu::parseCustomCount(text, 23), expected) << text;
    EXPECT_EQ(GameFlowMenu::parseCustomCount("5", 0), 1);
}

} // namespace
