// The game table offscreen: from rows handed over to the first paint, and one page of scrolling
// with its paint, over the 200,809 games of the large PGN file and over a window of 100,000 header
// stubs of a binary database; a header click and a header search on the large file until the
// rows are painted; and the ECO picker: opened and painted, and one relayout of its 500 chips.
#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "BenchData.h"

#include "browser/DatabaseCommand.h"
#include "browser/DatabaseViewModel.h"
#include "database/DatabaseService.h"
#include "database/PGNImportService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/UserDefaults.h"
#include "ui/gamelist/ECOFilterSheet.h"
#include "ui/gamelist/GameListView.h"

using namespace velmora;

namespace {

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The large PGN file decompressed once into the scratch folder.
QString largePGN()
{
    static QString path;
    if (!path.isEmpty()) return path;
    path = scratch().filePath("masters-players-a-k.pgn");
    benchdata::unpackFile(benchdata::kLargePGNPacked, path.toStdString());
    return path;
}

// A binary database of the large file's first 100,000 games, written once.
QString stubDatabase()
{
    static QString path;
    if (!path.isEmpty()) return path;
    path = scratch().filePath("hundred-thousand.vmrdb");
    PGNParser parser(largePGN().toStdString());
    VelmoraGameVisitor visitor;
    int64_t n = 0;
    BinaryDatabaseWriter().writeDatabaseStream(
        [&]() -> std::optional<ChessGame> {
            while (n < 100'000) {
                auto g = parser.readGame(visitor);
                if (!g) return std::nullopt;
                if (auto r = PGNImportService::makeChessGame(*g, false)) {
                    ++n;
                    return std::move(*r);
                }
            }
            return std::nullopt;
        },
        path.toStdString());
    return path;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool settled(const DatabaseViewModel& vm)
{
    return !vm.hasPendingWork() && !vm.isLoading() && !vm.isLoadingMore();
}

void waitFor(const DatabaseViewModel& vm)
{
    while (!settled(vm)) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs an event loop, as the application does, until the list model has finished its filter and
// everything it started; the check runs every millisecond. False after a minute.
bool runUntilFiltered(const DatabaseViewModel& vm)
{
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool done = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        done = !vm.isFilterRunning() && settled(vm);
        if (done || std::chrono::steady_clock::now() > deadline) loop.quit();
    });
    check.start(1);
    loop.exec();
    return done;
}

// The list models live until main() ends them, before the application goes.
std::unique_ptr<DatabaseViewModel>& largeFileModel()
{
    static std::unique_ptr<DatabaseViewModel> vm;
    return vm;
}

std::unique_ptr<DatabaseViewModel>& stubWindowModel()
{
    static std::unique_ptr<DatabaseViewModel> vm;
    return vm;
}

// The list model of the large file, every game loaded.
DatabaseViewModel& largeFile()
{
    auto& vm = largeFileModel();
    if (!vm) {
        vm = std::make_unique<DatabaseViewModel>();
        vm->loadGames(ChessDatabase(QStringLiteral("large"), largePGN()));
        waitFor(*vm);
    }
    return *vm;
}

// The rows of a database as the window hands them to the table.
const GameListRows& largeFileRows() { return largeFile().filteredRows(); }

const GameListRows& stubWindowRows()
{
    auto& vm = stubWindowModel();
    if (!vm) {
        vm = std::make_unique<DatabaseViewModel>();
        const ChessDatabase db(QStringLiteral("stubs"), stubDatabase());
        vm->loadGames(db);
        waitFor(*vm);
        vm->loadBinaryWindow(db, 0, 100'000);
        waitFor(*vm);
    }
    return vm->filteredRows();
}

void firstPaint(benchmark::State& state, const GameListRows& rows)
{
    for (auto _ : state) {
        GameListView view;
        view.resize(1100, 700);
        view.show();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        view.setRows(rows);
        view.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["rows"] = double(rows.size());
}

void pageScroll(benchmark::State& state, const GameListRows& rows)
{
    GameListView view;
    view.resize(1100, 700);
    view.show();
    view.setRows(rows);
    view.repaint();
    QScrollBar* bar = view.tableView()->verticalScrollBar();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        view.tableView()->viewport()->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The counts of the rows in view arrive between pages, as they would between frames.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(rows.size());
}

void BM_FirstPaintLargeFile(benchmark::State& state) { firstPaint(state, largeFileRows()); }
void BM_PageScrollLargeFile(benchmark::State& state) { pageScroll(state, largeFileRows()); }
void BM_FirstPaintStubWindow(benchmark::State& state) { firstPaint(state, stubWindowRows()); }
void BM_PageScrollStubWindow(benchmark::State& state) { pageScroll(state, stubWindowRows()); }
BENCHMARK(BM_FirstPaintLargeFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_PageScrollLargeFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);
BENCHMARK(BM_FirstPaintStubWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_PageScrollStubWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

// A click on a column title until the table has painted the rows in their new order: the sort
// runs off the GUI thread, so this is the wait a user sees, not time the window is blocked.
void BM_HeaderClickSortLargeFile(benchmark::State& state)
{
    DatabaseViewModel& vm = largeFile();
    GameListView view;
    view.resize(1100, 700);
    view.show();
    view.setViewModel(&vm);
    view.repaint();
    bool sorted = false;
    const auto c = QObject::connect(&vm, &DatabaseViewModel::filteredRowsChanged, [&] { sorted = true; });
    double guiSeconds = 0;
    for (auto _ : state) {
        sorted = false;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        view.handleHeaderClick(int(state.range(0)));
        while (!sorted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view.tableView()->viewport()->repaint();
        guiSeconds += threadSeconds() - cpuStart;
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    QObject::disconnect(c);
    waitFor(vm);
    state.counters["rows"] = double(vm.filteredRows().size());
    // The part of the wait spent on the GUI thread (the window does not answer meanwhile).
    state.counters["gui_ms"] = guiSeconds * 1000 / double(state.iterations());
}
// White, then Date (each click turns the order round).
BENCHMARK(BM_HeaderClickSortLargeFile)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The header search submitted ("Carlsen", White wins only) until the table has painted the rows
// that match, on the large file; the list is reset between runs, untimed.
void BM_HeaderSearchLargeFile(benchmark::State& state)
{
    DatabaseViewModel& vm = largeFile();
    GameListView view;
    view.resize(1100, 700);
    view.show();
    view.setViewModel(&vm);
    view.repaint();
    const QVariantMap payload{{QStringLiteral("whiteName"), QStringLiteral("Carlsen")},
                              {QStringLiteral("results"), QStringList{QStringLiteral("1-0")}},
                              {QStringLiteral("requireVariations"), false}};
    double guiSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        vm.filterByHeaders(DatabaseCommand::headerCriteria(payload), HeaderFilterMode::allGames);
        if (!runUntilFiltered(vm)) {
            state.SkipWithError("the filter did not finish within a minute");
            break;
        }
        view.tableView()->viewport()->repaint();
        guiSeconds += threadSeconds() - cpuStart;
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["matched"] = double(view.model()->rowCount());
        vm.resetFilter();
        waitFor(vm);
    }
    state.counters["gui_ms"] = guiSeconds * 1000 / double(state.iterations());
}
BENCHMARK(BM_HeaderSearchLargeFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_OpenECOSheet(benchmark::State& state)
{
    std::unique_ptr<ECOFilterSheet> sheet;
    for (auto _ : state) {
        sheet = std::make_unique<ECOFilterSheet>(ECOFilterSheet::constant(), nullptr, nullptr);
        sheet->resize(560, 640);
        sheet->show();
        sheet->repaint();
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenECOSheet)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The chips of all five sections placed again at a new width (the sheet's column narrowed or
// widened); each pass moves chips between rows.
void BM_RelayoutECOChips(benchmark::State& state)
{
    ECOFilterSheet sheet(ECOFilterSheet::constant(), nullptr, nullptr);
    sheet.resize(560, 640);
    sheet.show();
    sheet.repaint();
    std::vector<QWidget*> areas;
    int chips = 0;
    for (int i = 0; i < 5; ++i) {
        areas.push_back(sheet.section(i)->chip(0)->parentWidget());
        chips += areas.back()->layout()->count();
    }
    const int wide = areas[0]->width();
    const int narrow = wide - 60;
    int width = wide;
    const QRect before = sheet.section(4)->chip(99)->geometry();
    for (auto _ : state) {
        width = width == wide ? narrow : wide;
        for (QWidget* area : areas) area->resize(width, area->layout()->heightForWidth(width));
    }
    if (sheet.section(4)->chip(99)->geometry() == before && state.iterations() % 2 == 1)
        state.SkipWithError("the chips did not move");
    state.counters["chips"] = chips;
}
BENCHMARK(BM_RelayoutECOChips)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserDefaults defaults(scratch().filePath("defaults.json"));
    UserDefaults::setStandard(&defaults);
    // The offscreen platform warns about every window it shows.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !text.contains(QLatin1String("propagateSizeHints")))
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    largeFileModel().reset();
    stubWindowModel().reset();
    UserDefaults::setStandard(nullptr);
    return 0;
}
