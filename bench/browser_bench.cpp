// The game list of a database without a window, on the large PGN file (200,809 games) and on a
// binary database of a million games: load to sorted rows, sort by each column, a quick-search
// keystroke, a header filter, a position filter and the duplicate plan, and the windows of the
// binary file (the first, "Next" and "Last") with a header filter over all its records. Each list
// operation also reports the longest time the GUI thread did not answer (stall_ms, measured by a
// 1 ms timer on that thread) and that thread's own CPU time in that gap (stall_cpu_ms). The same
// jobs done by pgn-extract on the same file (whole processes: -T, a FEN match, -D) run in the same
// program, so both sets of figures come from one run on one machine load.
// BROWSER_BENCH_FILE names an already decompressed PGN file; otherwise the shared one is unpacked.
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "browser/DatabaseCommand.h"
#include "browser/DatabaseViewModel.h"
#include "browser/DuplicateRemoval.h"
#include "database/DatabaseService.h"
#include "database/PGNImportService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/UserDefaults.h"

using namespace velmora;

namespace {

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString largePGN()
{
    static QString path;
    if (!path.isEmpty()) return path;
    if (const QByteArray given = qgetenv("BROWSER_BENCH_FILE"); !given.isEmpty()) return path = QString::fromLocal8Bit(given);
    path = scratch().filePath(QStringLiteral("large.pgn"));
    const std::string command = "zstd -dcq '" VELMORA_TESTDATA "/pgn/large/masters-players-a-k.pgn.zst' > '" +
                                path.toStdString() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot unpack the large file");
    return path;
}

// A binary database of a million games, made as the database benchmark makes its own: the large
// file's first 10,000 games cycled, each record made distinct by its round.
QString millionDatabase()
{
    static QString path;
    if (!path.isEmpty()) return path;
    path = scratch().filePath(QStringLiteral("million.vmrdb"));
    std::vector<ChessGame> seed;
    {
        PGNParser parser(largePGN().toStdString());
        VelmoraGameVisitor visitor;
        while (seed.size() < 10'000) {
            auto g = parser.readGame(visitor);
            if (!g) break;
            if (auto r = PGNImportService::makeChessGame(*g, false)) seed.push_back(std::move(*r));
        }
    }
    int64_t n = 0;
    BinaryDatabaseWriter().writeDatabaseStream(
        [&]() -> std::optional<ChessGame> {
            if (n >= 1'000'000 || seed.empty()) return std::nullopt;
            ChessGame g = seed[size_t(n % int64_t(seed.size()))];
            g.id = Uuid::random();  // row ids come from game ids
            g.round = std::to_string(n);
            ++n;
            return g;
        },
        path.toStdString());
    return path;
}

// The longest gap between two ticks of a 1 ms timer on the GUI thread while it lives, as wall time
// and as the GUI thread's own CPU time in that gap (which other programs loading the machine do
// not stretch).
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        lastCpu_ = threadCpuNs();
        timer_.start();
    }
    double longestMs()
    {
        tick();
        return double(longest_) / 1e6;
    }
    double longestCpuMs() const { return double(longestCpu_) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        longest_ = std::max(longest_, now - last_);
        longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
        last_ = now;
        lastCpu_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 lastCpu_ = 0;
    qint64 longestCpu_ = 0;
};

bool settled(const DatabaseViewModel& vm) { return !vm.hasPendingWork() && !vm.isLoading() && !vm.isLoadingMore(); }

void waitFor(const DatabaseViewModel& vm)
{
    while (!settled(vm)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

std::unique_ptr<DatabaseViewModel>& largeModel()
{
    static std::unique_ptr<DatabaseViewModel> vm;
    return vm;
}

ChessDatabase largeDatabase() { return ChessDatabase(QStringLiteral("large"), largePGN()); }

DatabaseViewModel& largeFile()
{
    auto& vm = largeModel();
    if (!vm) {
        vm = std::make_unique<DatabaseViewModel>();
        vm->loadGames(largeDatabase());
        waitFor(*vm);
    }
    return *vm;
}

// Runs one list operation to its settled end: wall time, and the longest GUI stall of all runs.
template <class Operation, class Undo>
void timeListOperation(benchmark::State& state, DatabaseViewModel& vm, Operation operation, Undo undo)
{
    double stall = 0, stallCpu = 0;
    for (auto _ : state) {
        StallMeter meter;
        const auto start = std::chrono::steady_clock::now();
        operation(vm);
        waitFor(vm);
        const auto end = std::chrono::steady_clock::now();
        stall = std::max(stall, meter.longestMs());
        stallCpu = std::max(stallCpu, meter.longestCpuMs());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["shown"] = double(vm.filteredRows().size());
        undo(vm);
        waitFor(vm);
    }
    state.counters["stall_ms"] = stall;
    state.counters["stall_cpu_ms"] = stallCpu;
}

void BM_LoadToSortedRows(benchmark::State& state)
{
    double stall = 0, stallCpu = 0;
    size_t rows = 0;
    for (auto _ : state) {
        // Each run reads the file, not the games the service kept from the run before.
        state.PauseTiming();
        DatabaseService::shared().resetForTesting();
        state.ResumeTiming();
        DatabaseViewModel vm;
        StallMeter meter;
        const auto start = std::chrono::steady_clock::now();
        vm.loadGames(largeDatabase());
        waitFor(vm);
        const auto end = std::chrono::steady_clock::now();
        stall = std::max(stall, meter.longestMs());
        stallCpu = std::max(stallCpu, meter.longestCpuMs());
        rows = vm.filteredRows().size();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["rows"] = double(rows);
    state.counters["stall_ms"] = stall;
    state.counters["stall_cpu_ms"] = stallCpu;
}
BENCHMARK(BM_LoadToSortedRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Each click turns the order round, so every iteration sorts anew.
void BM_SortByColumn(benchmark::State& state)
{
    const auto column = SortColumn(state.range(0));
    timeListOperation(state, largeFile(), [column](DatabaseViewModel& vm) { vm.sortBy(column); }, [](DatabaseViewModel&) {});
    state.SetLabel(rawValue(column).toStdString());
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

void BM_QuickSearchKeystroke(benchmark::State& state)
{
    timeListOperation(
        state, largeFile(), [](DatabaseViewModel& vm) { vm.setSearchText(QStringLiteral("Carl")); },
        [](DatabaseViewModel& vm) { vm.setSearchText(QString()); });
}
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_HeaderFilter(benchmark::State& state)
{
    const QVariantMap payload{{QStringLiteral("whiteName"), QStringLiteral("Carlsen")}};
    timeListOperation(
        state, largeFile(),
        [&](DatabaseViewModel& vm) { vm.filterByHeaders(DatabaseCommand::headerCriteria(payload), HeaderFilterMode::allGames); },
        [](DatabaseViewModel& vm) { vm.resetFilter(); });
}
BENCHMARK(BM_HeaderFilter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// After 1.e4 c5 2.Nf3 d6.
const char* const kSicilianFEN = "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3";

void BM_PositionFilter(benchmark::State& state)
{
    timeListOperation(
        state, largeFile(),
        [](DatabaseViewModel& vm) { vm.filterByPositionFEN(QString::fromLatin1(kSicilianFEN), largeDatabase()); },
        [](DatabaseViewModel& vm) { vm.resetFilter(); });
}
BENCHMARK(BM_PositionFilter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The plan of a duplicate removal: the candidates taken from the rows, then the groups.
void BM_DuplicatePlan(benchmark::State& state)
{
    const GameListRows& rows = largeFile().rows();
    size_t removed = 0;
    for (auto _ : state) {
        const auto plan = DuplicateRemoval::plan(DuplicateRemoval::candidates(rows));
        removed = plan ? plan->removedRowIds.size() : 0;
    }
    state.counters["duplicates"] = double(removed);
}
BENCHMARK(BM_DuplicatePlan)->Unit(benchmark::kMillisecond)->Iterations(3);

// The binary file of a million games: the first window, then 100,000-game windows.
void BM_BinaryMillion(benchmark::State& state)
{
    const ChessDatabase db(QStringLiteral("million"), millionDatabase());
    DatabaseViewModel vm;
    if (state.range(0) != 0) {
        // "Next" and "Last" start from a full first window.
        vm.loadGames(db);
        waitFor(vm);
        vm.loadBinaryWindow(db, 0, 100'000);
        waitFor(vm);
    }
    double stall = 0, stallCpu = 0;
    for (auto _ : state) {
        StallMeter meter;
        const auto start = std::chrono::steady_clock::now();
        switch (state.range(0)) {
        case 0:
            vm.loadGames(db);
            break;
        case 1:  // "Next" from a full window
            vm.loadBinaryWindow(db, std::min(vm.loadedWindowStart() + 100'000, vm.totalGameCount() - 100'000), 100'000);
            break;
        default:  // "Last"
            vm.loadBinaryWindow(db, vm.totalGameCount() - 100'000, 100'000);
            break;
        }
        waitFor(vm);
        const auto end = std::chrono::steady_clock::now();
        stall = std::max(stall, meter.longestMs());
        stallCpu = std::max(stallCpu, meter.longestCpuMs());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        if (state.range(0) != 0) {
            vm.loadBinaryWindow(db, 0, 100'000);  // back to the start, untimed
            waitFor(vm);
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = double(vm.rows().size());
    state.counters["total"] = double(vm.totalGameCount());
    state.counters["stall_ms"] = stall;
    state.counters["stall_cpu_ms"] = stallCpu;
    state.SetLabel(state.range(0) == 0 ? "first window" : state.range(0) == 1 ? "Next" : "Last");
}
BENCHMARK(BM_BinaryMillion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A header filter on the binary file runs over every record of the file, not the loaded window.
void BM_BinaryMillionHeaderFilter(benchmark::State& state)
{
    const ChessDatabase db(QStringLiteral("million"), millionDatabase());
    DatabaseViewModel vm;
    vm.loadGames(db);
    waitFor(vm);
    const QVariantMap payload{{QStringLiteral("whiteName"), QStringLiteral("Carlsen")}};
    timeListOperation(
        state, vm,
        [&](DatabaseViewModel& m) { m.filterByHeaders(DatabaseCommand::headerCriteria(payload), HeaderFilterMode::allGames); },
        [](DatabaseViewModel& m) { m.resetFilter(); });
}
BENCHMARK(BM_BinaryMillionHeaderFilter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// pgn-extract doing the same jobs on the same file, as a whole process.
void runExtract(benchmark::State& state, const QStringList& arguments)
{
    const QString extract = QStringLiteral("/usr/games/pgn-extract");
    if (!QFile::exists(extract)) {
        state.SkipWithError("pgn-extract is not installed (Debian package pgn-extract)");
        return;
    }
    largePGN();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.start(extract, arguments + QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), largePGN()});
        p.waitForFinished(-1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
void BM_PgnExtractHeaderFilter(benchmark::State& state) { runExtract(state, {QStringLiteral("-TwCarlsen")}); }
void BM_PgnExtractPositionFilter(benchmark::State& state)
{
    runExtract(state, {QStringLiteral("-Tf") + QString::fromLatin1(kSicilianFEN)});
}
void BM_PgnExtractDuplicates(benchmark::State& state) { runExtract(state, {QStringLiteral("-D")}); }
BENCHMARK(BM_PgnExtractHeaderFilter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_PgnExtractPositionFilter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_PgnExtractDuplicates)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults defaults(scratch().filePath(QStringLiteral("defaults.json")));
    UserDefaults::setStandard(&defaults);
    largePGN();  // unpacked before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    largeModel().reset();
    UserDefaults::setStandard(nullptr);
    return 0;
}
