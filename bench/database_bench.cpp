// Database service figures: importing the large PGN file into an empty database with duplicate
// detection, opening a 1,000,000-game binary database to its first 100,000 rows, and a replacing
// import of 10,000 games into that database (compared with every record of the file).
// DATABASE_BENCH_FILE names an already decompressed PGN file to use instead of the shared one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include "BenchData.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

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

double peakRSSMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The large PGN file decompressed once into the scratch folder.
QString largePGN()
{
    static QString path;
    if (!path.isEmpty()) return path;
    if (const char* given = std::getenv("DATABASE_BENCH_FILE")) return path = QString::fromLocal8Bit(given);
    path = scratch().filePath("masters-players-a-k.pgn");
    benchdata::unpackFile(benchdata::kLargePGNPacked, path.toStdString());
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

void BM_ImportLargePGN(benchmark::State& state)
{
    const QString file = largePGN();
    int64_t games = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DatabaseService::shared().resetForTesting();
        ChessDatabase target;
        target.name = "bench";
        target.filePath = scratch().filePath("bench-target.pgn");
        state.ResumeTiming();
        PGNImportService service;
        auto handle = service.importFile(
            file, PGNImportOptions{false, false, 131072, true, DedupStrategy::default_, false, true}, target);
        const auto finished = drain(*handle);
        if (!finished) state.SkipWithError("no finished event");
        games = finished ? finished->gamesSaved : 0;
        state.counters["games_saved"] = double(games);
        state.counters["games_skipped"] = finished ? double(finished->gamesSkipped) : 0.0;
    }
    state.counters["games_per_s"] = benchmark::Counter(double(games), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = peakRSSMiB();
}
BENCHMARK(BM_ImportLargePGN)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A binary database of a million games, written once from the large file's first games.
QString millionGameDatabase()
{
    static QString path;
    if (!path.isEmpty()) return path;
    path = scratch().filePath("million.vmrdb");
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
            g.round = std::to_string(n);  // distinct records
            ++n;
            return g;
        },
        path.toStdString());
    return path;
}

void BM_OpenBinaryFirstRows(benchmark::State& state)
{
    const QString file = millionGameDatabase();
    size_t rows = 0;
    for (auto _ : state) {
        DatabaseService::shared().resetForTesting();
        const ChessDatabase db = QCoro::waitFor(DatabaseService::shared().openDatabase(file));
        rows = QCoro::waitFor(DatabaseService::shared().loadGames(db)).size();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_rss_MiB"] = peakRSSMiB();
}
BENCHMARK(BM_OpenBinaryFirstRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 10,000 games of the large file that the million-game database was not made from.
QString tenThousandOtherGames()
{
    static QString path;
    if (!path.isEmpty()) return path;
    path = scratch().filePath("other-10k.pgn");
    PGNParser parser(largePGN().toStdString());
    VelmoraGameVisitor visitor;
    std::vector<ChessGame> games;
    int64_t seen = 0;
    while (games.size() < 10'000) {
        auto g = parser.readGame(visitor);
        if (!g) break;
        if (++seen <= 100'000) continue;
        if (auto r = PGNImportService::makeChessGame(*g, false)) games.push_back(std::move(*r));
    }
    std::ofstream out(path.toStdString(), std::ios::binary);
    for (const auto& g : games) out << g.pgn << "\n\n";
    return path;
}

void BM_ReplacingImportIntoMillionGameBinary(benchmark::State& state)
{
    const QString file = millionGameDatabase();
    const QString source = tenThousandOtherGames();
    DatabaseService::ImportCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        DatabaseService::shared().resetForTesting();
        const ChessDatabase db = QCoro::waitFor(DatabaseService::shared().openDatabase(file));
        QCoro::waitFor(DatabaseService::shared().loadGames(db));
        state.ResumeTiming();
        counts = QCoro::waitFor(DatabaseService::shared().importDatabaseReplacing(db, source));
    }
    state.counters["imported"] = double(counts.imported);
    state.counters["replaced"] = double(counts.replaced);
    state.counters["skipped"] = double(counts.skipped);
    state.counters["peak_rss_MiB"] = peakRSSMiB();
}
BENCHMARK(BM_ReplacingImportIntoMillionGameBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UserDefaults::setStandard(nullptr);
    return 0;
}
