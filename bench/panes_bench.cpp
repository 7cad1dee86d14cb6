// Workspace figures: one layout pass of the arithmetic, re-laying out the dock after a window
// resize and after recalling a named layout (28 panes, counting pane views created meanwhile),
// and reading and writing the layout files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "panes/DockController.h"
#include "panes/DockGeometry.h"
#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "ui/workspace/DockContainer.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/Workspace.h"

using namespace velmora;
using namespace velmora::workspace;

namespace {

// A workspace on a scratch folder: the factory layout, a second named layout that shows more
// panes (a right column, a tab group, a tabs column), and the dock shown at 1600 x 1000.
struct Bench {
    Bench() {
        Clock::setInstance(&clock); // debounced saves wait for virtual time that never comes
        defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
        windows = std::make_unique<WindowManager>(*defaults);
        PaneManager::Options options;
        options.baseFolder = dir.path();
        options.defaults = defaults.get();
        options.windowManager = windows.get();
        manager = std::make_unique<PaneManager>(QStringLiteral("com.velmora.velmora"), options);
        env = std::make_unique<DefaultWorkspaceEnvironment>(*defaults);
        env->setColumnCount(4);
        ws = std::make_unique<Workspace>(*manager, *windows, *env);
        dock = std::make_unique<DockContainer>(*ws);
        dock->resize(1600, 1000);
        dock->show();
        settle();
        for (const char* id : {"chat", "features", "openingBookWhite", "openingBookBlack"}) {
            PaneState p = *manager->pane(id);
            p.isVisible = true;
            manager->update(p);
        }
        manager->reorderPane("features", 0, DockSlot::tabs);
        manager->createTabGroup({"openingBookWhite", "openingBookBlack"}, DockSlot::right, 1);
        manager->saveCurrentLayoutWithName("Wide");
        manager->loadLayoutByName("Default");
        settle();
    }
    ~Bench() {
        dock.reset();
        ws.reset();
        Clock::setInstance(nullptr);
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<WindowManager> windows;
    std::unique_ptr<PaneManager> manager;
    std::unique_ptr<DefaultWorkspaceEnvironment> env;
    std::unique_ptr<Workspace> ws;
    std::unique_ptr<DockContainer> dock;
};

void BM_LayoutConfiguration(benchmark::State& state) {
    DockGeometry::LayoutInputs in;
    in.width = 1600;
    in.height = 1000;
    in.columnCount = 4;
    in.hasVisibleBottomPanes = in.hasRightPanes = in.boardVisibleInLeft = true;
    for (auto _ : state) {
        in.width += 0.5;
        benchmark::DoNotOptimize(DockGeometry::calculateLayoutConfiguration(in));
        if (in.width > 2400) in.width = 1600;
    }
}
BENCHMARK(BM_LayoutConfiguration);

void BM_RelayoutAfterResize(benchmark::State& state) {
    Bench b;
    const int created = b.ws->views().createdCount();
    int i = 0;
    for (auto _ : state) {
        // resize() lays the dock out at once (the container and every column).
        b.dock->resize(i % 2 ? 1600 : 1900, i % 2 ? 1000 : 1150);
        ++i;
    }
    state.counters["pane views created"] = b.ws->views().createdCount() - created;
}
BENCHMARK(BM_RelayoutAfterResize)->Unit(benchmark::kMillisecond);

void BM_RecallNamedLayout(benchmark::State& state) {
    Bench b;
    b.manager->loadLayoutByName("Wide");
    b.settle();
    const int created = b.ws->views().createdCount();
    int i = 0;
    for (auto _ : state) {
        // Recall (merge, migrate, save "layout.json"), then the dock's reaction and layout pass.
        b.manager->loadLayoutByName(i++ % 2 ? "Wide" : "Default");
        b.settle();
        b.dock->relayoutNow();
    }
    state.counters["panes"] = double(b.manager->panes().size());
    state.counters["pane views created"] = b.ws->views().createdCount() - created;
}
BENCHMARK(BM_RecallNamedLayout)->Unit(benchmark::kMillisecond);

void BM_LayoutSave(benchmark::State& state) {
    Bench b;
    for (auto _ : state) b.manager->save(); // encode and write atomically (flushed to disk)
    state.counters["bytes"] = double(encodeLayoutData({b.manager->panes(), b.manager->tabGroups()}).size());
}
BENCHMARK(BM_LayoutSave)->Unit(benchmark::kMicrosecond);

void BM_LayoutDecode(benchmark::State& state) {
    const QByteArray json = encodeLayoutData({PaneManager::defaultLayout(), {}});
    for (auto _ : state) benchmark::DoNotOptimize(decodeLayoutData(json));
}
BENCHMARK(BM_LayoutDecode)->Unit(benchmark::kMicrosecond);

void BM_PaneManagerStartUp(benchmark::State& state) {
    Bench b; // leaves "layout.json" and "saved_layouts.json" with "Default" and "Wide"
    PaneManager::Options options;
    options.baseFolder = b.dir.path();
    options.defaults = b.defaults.get();
    options.windowManager = b.windows.get();
    for (auto _ : state) {
        // Read both files, migrate, recall "Default" (which writes "layout.json" once).
        PaneManager m(QStringLiteral("com.velmora.velmora"), options);
        benchmark::DoNotOptimize(m.panes().size());
    }
}
BENCHMARK(BM_PaneManagerStartUp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    currentLogLevel = 3; // errors only: the figures are the workspace's, not the log's
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
