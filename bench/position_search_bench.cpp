// Position search over the large file (200,809 games) loaded as a binary database: the index read
// once per open database (cold), then searches for the position after 1.e4 c5 2.Nf3 d6 and for a
// rare middle-game position over every game (no game limit, no match limit), and the store's
// whole search as the Database menu runs it (game limit lifted, the first 200 matches read whole).
//
// POSITION_SEARCH_PGN names an already decompressed large file; POSITION_SEARCH_DB names a binary
// database to use (written from the PGN when it does not exist yet, and then kept).
// bench/position_search_vs_scid.sh runs this beside Debian scid's search of the same games.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include "BenchData.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>

#include "appstate/AppState.h"
#include "appstate/PositionSearch.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseService.h"
#include "database/PGNImportService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/UserDefaults.h"

using namespace velmora;

namespace {

// The two positions the comparison with Scid uses (bench/position_search_vs_scid.sh).
const char* const kSicilian = "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3";
const char* const kRare = "1rb2rk1/1p2ppbp/p2p1np1/q1P3B1/8/2NQ2P1/PP2PPBP/R4RK1 w - - 1 13";

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

double peakRSSMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QString largePGN() {
    static QString path;
    if (!path.isEmpty()) return path;
    if (const char* given = std::getenv("POSITION_SEARCH_PGN")) return path = QString::fromLocal8Bit(given);
    path = scratch().filePath("large.pgn");
    benchdata::unpackFile(benchdata::kLargePGNPacked, path.toStdString());
    return path;
}

// Every game of the large file, written once as a binary database.
QString binaryDatabase() {
    static QString path;
    if (!path.isEmpty()) return path;
    if (const char* given = std::getenv("POSITION_SEARCH_DB")) path = QString::fromLocal8Bit(given);
    else path = scratch().filePath("large.vmrdb");
    if (QFile::exists(path)) return path;
    PGNParser parser(largePGN().toStdString());
    VelmoraGameVisitor visitor;
    BinaryDatabaseWriter().writeDatabaseStream(
        [&]() -> std::optional<ChessGame> {
            while (auto g = parser.readGame(visitor))
                if (auto game = PGNImportService::makeChessGame(*g, false)) return game;
            return std::nullopt;
        },
        path.toStdString());
    return path;
}

std::shared_ptr<const PositionSearchIndex> warmIndex() {
    static std::shared_ptr<const PositionSearchIndex> index;
    if (!index) index = PositionSearchCache::binaryIndex(binaryDatabase().toStdString(), std::numeric_limits<std::int64_t>::max());
    return index;
}

void BM_IndexColdBuild(benchmark::State& state) {
    const std::string path = binaryDatabase().toStdString();
    std::shared_ptr<PositionSearchIndex> index;
    for (auto _ : state) index = PositionSearchIndex::fromBinaryFile(path, std::numeric_limits<std::int64_t>::max());
    state.counters["games"] = double(index->gamesIndexed());
    state.counters["index_MiB"] = double(index->memoryBytes()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = peakRSSMiB();
}
BENCHMARK(BM_IndexColdBuild)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void searchEvery(benchmark::State& state, const char* fen) {
    const auto index = warmIndex();
    const ChessBoard target(fen);
    PositionSearchIndex::Result result;
    for (auto _ : state) result = index->search(target, index->gamesIndexed(), std::size_t(-1));
    state.counters["matches"] = double(result.matches.size());
    state.counters["replayed"] = double(result.gamesReplayed);
    state.counters["games"] = double(result.gamesSearched);
}
void BM_SearchSicilian(benchmark::State& state) { searchEvery(state, kSicilian); }
// Every game starts there: the most work one search can take.
void BM_SearchStartPosition(benchmark::State& state) { searchEvery(state, ChessBoard::kStartFEN.data()); }
BENCHMARK(BM_SearchStartPosition)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_SearchRareMiddlegame(benchmark::State& state) { searchEvery(state, kRare); }
BENCHMARK(BM_SearchSicilian)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SearchRareMiddlegame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The store's search: the Database menu's command on the working database, the game limit lifted,
// the first 200 matches read whole and the first opened on the board.
void storeSearch(benchmark::State& state, const char* fen) {
    warmIndex();
    QTemporaryDir home;
    UserDefaults defaults(home.filePath("defaults.json"));
    DatabaseModificationTracker tracker;
    AppState::Dependencies d;
    d.defaults = &defaults;
    d.modificationTracker = &tracker;
    AppState app(d);
    app.settingsStore().setInteger("db_binaryInitialStubLimit", 1'000'000);
    ChessDatabase db;
    db.name = "large";
    db.filePath = binaryDatabase();
    app.setWorkingDatabase(db);
    app.setScratchPosition(fen);
    for (auto _ : state) QCoro::waitFor(app.findPositionSearch());
    state.counters["matches_read"] = double(app.positionSearchMatches().size());
}
void BM_StoreSearchSicilian(benchmark::State& state) { storeSearch(state, kSicilian); }
void BM_StoreSearchRareMiddlegame(benchmark::State& state) { storeSearch(state, kRare); }
BENCHMARK(BM_StoreSearchSicilian)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreSearchRareMiddlegame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // POSITION_SEARCH_PRINT_FEN=<game>:<ply> prints that position of the database and stops.
    if (const char* at = std::getenv("POSITION_SEARCH_PRINT_FEN")) {
        const QStringList parts = QString::fromLatin1(at).split(':');
        const auto index = warmIndex();
        ChessGame game = index->loadBinaryGame(binaryDatabase().toStdString(), parts.value(0).toLongLong());
        ChessBoard board;
        int ply = 0;
        for (const ChessMove& m : PGNPlayback::moves(game.pgn)) {
            if (ply++ == parts.value(1).toInt()) break;
            board = board.makeMove(m);
        }
        const auto r = index->search(board, index->gamesIndexed(), std::size_t(-1));
        std::cout << board.toFEN() << " matches=" << r.matches.size() << '\n';
        return 0;
    }
    // POSITION_SEARCH_LIST=<fen> prints every match as "<game number from 1>_<ply>" and stops.
    if (const char* fen = std::getenv("POSITION_SEARCH_LIST")) {
        const auto index = warmIndex();
        for (const PositionMatch& m : index->search(ChessBoard(fen), index->gamesIndexed(), std::size_t(-1)).matches)
            std::cout << m.gameIndex + 1 << '_' << m.ply << '\n';
        return 0;
    }
    // POSITION_SEARCH_ONCE=<fen>|<fen>...: the database opened in this process, its index read,
    // each position searched once, then 21 more times alternating; prints, like the Scid script,
    // "<n> <matches> <first search us> <median us>" per position after "index <ms> <MiB>".
    // POSITION_SEARCH_ROUNDS sets the repeats (0: each position once).
    if (const char* list = std::getenv("POSITION_SEARCH_ONCE")) {
        using Steady = std::chrono::steady_clock;
        auto micros = [](Steady::time_point a, Steady::time_point b) {
            return double(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) / 1000.0;
        };
        const QStringList fens = QString::fromLatin1(list).split('|');
        const auto start = Steady::now();
        const auto index = PositionSearchCache::binaryIndex(binaryDatabase().toStdString(), std::numeric_limits<std::int64_t>::max());
        const auto built = Steady::now();
        std::cout << "index " << micros(start, built) / 1000.0 << ' ' << double(index->memoryBytes()) / 1048576.0 << '\n';
        std::vector<std::vector<double>> runs(std::size_t(fens.size()));
        std::vector<double> first;
        std::vector<std::size_t> matches;
        for (const QString& fen : fens) {
            const auto a = Steady::now();
            const auto r = index->search(ChessBoard(fen.toStdString()), index->gamesIndexed(), std::size_t(-1));
            first.push_back(micros(a, Steady::now()));
            matches.push_back(r.matches.size());
        }
        const int rounds = std::getenv("POSITION_SEARCH_ROUNDS") ? std::atoi(std::getenv("POSITION_SEARCH_ROUNDS")) : 21;
        for (int round = 0; round < rounds; ++round)
            for (qsizetype i = 0; i < fens.size(); ++i) {
                const ChessBoard target(fens[i].toStdString());
                const auto a = Steady::now();
                index->search(target, index->gamesIndexed(), std::size_t(-1));
                runs[std::size_t(i)].push_back(micros(a, Steady::now()));
            }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::sort(runs[i].begin(), runs[i].end());
            std::cout << i << ' ' << matches[i] << ' ' << first[i] << ' '
                      << (runs[i].empty() ? first[i] : runs[i][runs[i].size() / 2]) << '\n';
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
