// Importing the large PGN file (200,809 games) with duplicate detection, as the import window
// does: into a new binary database (the games stream to the file) and into a PGN database (the
// games are held in memory until a save). Run one benchmark per process to read its peak memory.
// IMPORT_BENCH_FILE names an already decompressed PGN file; otherwise the shared one is unpacked
// into a temporary folder first, outside the timing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "database/DatabaseService.h"
#include "database/PGNImportService.h"
#include "pgn/PGNGameScan.h"
#include "platform/UserDefaults.h"

using namespace velmora;

namespace {

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

double peakRSSMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QString largePGN()
{
    static QString path;
    if (!path.isEmpty()) return path;
    if (const char* given = std::getenv("IMPORT_BENCH_FILE")) return path = QString::fromLocal8Bit(given);
    path = scratch().filePath("large.pgn");
    const std::string command = "zstd -dcq '" VELMORA_TESTDATA "/pgn/large/masters-players-a-k.pgn.zst' > '" +
                                path.toStdString() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot unpack the large file");
    return path;
}

std::optional<PGNImportEvent::Finished> drain(PGNImportHandle& handle)
{
    auto all = [](PGNImportEventStream* stream) -> QCoro::Task<std::optional<PGNImportEvent::Finished>> {
        std::optional<PGNImportEvent::Finished> last;
        while (auto e = co_await stream->next())
            if (auto* f = std::get_if<PGNImportEvent::Finished>(&*e)) last = *f;
        co_return last;
    };
    return QCoro::waitFor(all(&handle.events()));
}

// An empty target name: the file is only read and counted.
void importInto(benchmark::State& state, const char* targetName)
{
    const QString file = largePGN();
    std::optional<PGNImportEvent::Finished> finished;
    QString targetPath;
    for (auto _ : state) {
        state.PauseTiming();
        DatabaseService::shared().resetForTesting();
        targetPath = *targetName ? scratch().filePath(targetName) : QString();
        if (!targetPath.isEmpty()) QFile::remove(targetPath);
        ChessDatabase target;
        target.name = "bench";
        target.filePath = targetPath;
        state.ResumeTiming();
        PGNImportService service;
        auto handle = service.importFile(
            file, PGNImportOptions{false, false, 131072, true, DedupStrategy::default_, false, true},
            *targetName ? std::optional<ChessDatabase>(target) : std::nullopt);
        finished = drain(*handle);
        if (!finished) state.SkipWithError("no finished event");
    }
    if (!finished) return;
    state.counters["games_saved"] = double(finished->gamesSaved);
    state.counters["games_skipped"] = double(finished->gamesSkipped);
    state.counters["games_per_s"] =
        benchmark::Counter(double(finished->gamesParsed) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pgn_MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["database_MB"] = double(QFileInfo(targetPath).size()) / 1e6;
    state.counters["peak_rss_MiB"] = peakRSSMiB();
    state.counters["threads"] = double(PGNScanOptions::defaultThreads());
}

void BM_ImportLargePGNIntoBinary(benchmark::State& state) { importInto(state, "bench-target.vmrdb"); }
BENCHMARK(BM_ImportLargePGNIntoBinary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportLargePGNIntoPGN(benchmark::State& state) { importInto(state, "bench-target.pgn"); }
BENCHMARK(BM_ImportLargePGNIntoPGN)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportLargePGNCountOnly(benchmark::State& state) { importInto(state, ""); }
BENCHMARK(BM_ImportLargePGNCountOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QCoreApplication app(argc, argv);
    UserDefaults defaults(home.path() + "/defaults.json");
    UserDefaults::setStandard(&defaults);
    benchmark::Initialize(&argc, argv);
    // IMPORT_BENCH_THREADS=N reads with N threads instead of every core, to see how the import scales.
    if (const char* threads = std::getenv("IMPORT_BENCH_THREADS")) PGNScanOptions::setDefaultThreads(unsigned(std::atoi(threads)));
    largePGN();  // unpacked before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UserDefaults::setStandard(nullptr);
    return 0;
}
