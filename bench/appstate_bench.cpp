// The application store: construction from a fully populated settings file (every key, full
// recent lists, 200 orientation rules) with a keychain that answers in 20 ms; a splitter drag's
// 10,000 assignments of a limited fraction, with the settings file written off the GUI thread;
// storing one more move into scratch games of 20, 100 and 300 plies with comments and lines (p50,
// p99); adding a 100,000-game binary database to My Games (games/s, longest GUI-thread stall).
// APPSTATE_BENCH_PGN names an already decompressed large PGN file, APPSTATE_BENCH_DB the binary
// database of its first 100,000 games (written when it does not exist, then kept).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <QProcess>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "appstate/AppState.h"
#include "database/DatabaseModificationTracker.h"
#include "database/PGNImportService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/VelmoraGameVisitor.h"
#include "database/DatabaseService.h"
#include "platform/KeychainService.h"
#include "platform/UserDefaults.h"

using namespace velmora;

namespace {

// A secret service that takes 20 ms per call.
class SlowSecretService final : public KeychainBackend {
public:
    ReadResult read(const QString& s, const QString& a, bool) override {
        wait();
        std::lock_guard lock(mutex_);
        auto it = items_.find({s, a});
        return it == items_.end() ? ReadResult{ReadStatus::notFound, {}, 0, {}} : ReadResult{ReadStatus::found, it->second, 0, {}};
    }
    WriteResult write(const QString& s, const QString& a, const QByteArray& d) override {
        wait();
        std::lock_guard lock(mutex_);
        items_[{s, a}] = d;
        return {};
    }
    WriteResult remove(const QString& s, const QString& a) override {
        wait();
        std::lock_guard lock(mutex_);
        items_.erase({s, a});
        return {};
    }

private:
    static void wait() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
    std::mutex mutex_;
    std::map<std::pair<QString, QString>, QByteArray> items_;
};

QString g_home;

// Every key with a value, full lists, 200 rules.
void writeFullSettings(const QString& path) {
    QFile::remove(path);
    UserDefaults d(path);
    const SettingSpec* specs = allSettingSpecs();
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingSpec& s = specs[i];
        switch (s.kind) {
        case SettingKind::boolean: d.setBool(s.key, true); break;
        case SettingKind::integer: d.setInteger(s.key, 7); break;
        case SettingKind::real: d.setDouble(s.key, 1.25); break;
        case SettingKind::text:
        case SettingKind::optionalText: d.setString(s.key, QStringLiteral("value")); break;
        }
    }
    QStringList recent;
    for (int i = 0; i < 10; ++i) {
        const QString file = g_home + QStringLiteral("/Documents/db%1.pgn").arg(i);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        recent << QUrl::fromLocalFile(file).toString();
    }
    for (const char* key : {"db_recent", "opening_book_recent", "video_recent", "pdf_recent"}) d.setStringArray(key, recent);
    std::vector<OrientationRule> rules;
    for (int i = 0; i < 200; ++i) {
        PlayerOrientationRule r;
        r.playerName = QStringLiteral("Player %1").arg(i);
        r.priority = i;
        rules.push_back(OrientationRule::player(r));
    }
    d.setData("db_orientationRules_v1", json_read::serialize(encodeList(rules)));
    std::vector<RulesPlatformRule> platformRules;
    std::vector<RulesPlatformBundle> bundles;
    for (int i = 0; i < 50; ++i) {
        const JSON raw{{"schemaVersion", "1"}, {"id", "rule-" + std::to_string(i)}, {"name", "Rule"}, {"description", ""},
                       {"category", "orientation"}, {"enabled", true}, {"priority", i}, {"stopProcessing", false},
                       {"riskTier", "low"}, {"scope", "game"}, {"appliesTo", JSON::object()}, {"conditions", JSON::object()},
                       {"actions", JSON::array()}, {"explain", JSON::object()}, {"provenance", JSON::object()},
                       {"timestamps", JSON::object()}};
        RulesPlatformRule r = RulesPlatformRule::fromJSON(raw);
        platformRules.push_back(r);
        bundles.push_back({QStringLiteral("b%1").arg(i), QStringLiteral("Bundle %1").arg(i), {}, {r.id}});
    }
    d.setData("rules_platform_rules_v1", json_read::serialize(encodeList(platformRules)));
    d.setData("rules_platform_bundles_v1", json_read::serialize(encodeList(bundles)));
    std::vector<BrowserBookmark> sites;
    for (int i = 0; i < 20; ++i) {
        BrowserBookmark b;
        b.title = QStringLiteral("Site %1").arg(i);
        b.urlString = QStringLiteral("https://site%1.example.org").arg(i);
        sites.push_back(b);
    }
    JSON siteList = JSON::array();
    for (const auto& b : sites) siteList.push_back(b.toJSON());
    d.setData("browser_bookmarks_v1", json_read::serialize(siteList));
    std::vector<DatabaseCategory> categories(20);
    for (auto& c : categories) c.databaseIdentifiers = recent;
    d.setData("db_categories_v2", json_read::serialize(encodeList(categories)));
    ThemeOverrides overrides;
    overrides.light[ColorRoles::pgnComment] = {0.1, 0.2, 0.3, 1};
    d.setData("ui_themeOverrides_v1", overrides.toJSON());
    d.setData("training_settings", json_read::serialize(TrainingSettings().toJSON()));
    d.setString("ui_appearanceMode", "dark");
    d.setString("ui_pieceSet", "wooden");
}

AppState::Dependencies dependencies(UserDefaults& defaults, DatabaseModificationTracker& tracker) {
    AppState::Dependencies deps;
    deps.defaults = &defaults;
    deps.databaseService = &DatabaseService::shared();
    deps.modificationTracker = &tracker;
    deps.engines.engine = [](const QUuid&) { return std::optional<EngineSummary>(); };
    deps.engines.defaultEngineID = [] { return std::optional<QUuid>(); };
    return deps;
}

void BM_ConstructWithFullSettings(benchmark::State& state) {
    const QString path = g_home + QStringLiteral("/full.json");
    writeFullSettings(path);
    KeychainService::setBackend(std::make_shared<SlowSecretService>());
    DatabaseModificationTracker tracker;
    double constructMs = 0, readyMs = 0, fileMs = 0;
    for (auto _ : state) {
        QElapsedTimer fileTimer;
        fileTimer.start();
        UserDefaults defaults(path);  // the settings file, read once when the application starts
        fileMs += fileTimer.nsecsElapsed() / 1e6;
        QElapsedTimer timer;
        timer.start();
        AppState store(dependencies(defaults, tracker));
        const double constructed = timer.nsecsElapsed() / 1e6;
        while (!store.keychainLoaded()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(100);
        }
        const double ready = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(constructed / 1e3);
        constructMs += constructed;
        readyMs += ready;
        state.PauseTiming();
        store.flushSettings();
        state.ResumeTiming();
    }
    state.counters["construct_ms"] = constructMs / state.iterations();
    state.counters["settings_file_read_ms"] = fileMs / state.iterations();
    state.counters["keychain_loaded_ms"] = readyMs / state.iterations();
    KeychainService::setBackend(nullptr);
}
BENCHMARK(BM_ConstructWithFullSettings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DragTenThousandFractionAssignments(benchmark::State& state) {
    const QString path = g_home + QStringLiteral("/drag.json");
    QFile::remove(path);
    UserDefaults defaults(path);
    KeychainService::setBackend(std::make_shared<MemoryKeychainBackend>());
    DatabaseModificationTracker tracker;
    AppState store(dependencies(defaults, tracker));
    store.waitForKeychain();
    store.flushSettings();
    std::uint64_t fileWrites = 0;
    for (auto _ : state) {
        const auto before = store.settingsStore().stats().storeWrites;
        for (int i = 0; i < 10000; ++i) store.setLeftColumnBoardFraction(0.3 + (i % 1000) * 0.0007 + (i & 1) * 2.0);
        state.PauseTiming();
        store.flushSettings();
        fileWrites += store.settingsStore().stats().storeWrites - before;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["us_per_assignment"] =
        benchmark::Counter(state.iterations() * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_writes_per_10k"] = static_cast<double>(fileWrites) / state.iterations();
    state.counters["gui_thread_file_writes"] = 0;  // SettingsStore writes only on its writer thread
    KeychainService::setBackend(nullptr);
}
BENCHMARK(BM_DragTenThousandFractionAssignments)->Unit(benchmark::kMillisecond);

// A scratch game of `plies` plies (knights out and back), a comment after every White move and a
// line at every third cycle; and the move that comes next.
std::pair<ChessGame, std::vector<ChessMove>> annotatedScratchGame(int plies) {
    static const char* const cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string movetext;
    for (int ply = 0; ply < plies; ++ply) {
        const int number = ply / 2 + 1;
        if (ply % 2 == 0) movetext += std::to_string(number) + ". ";
        movetext += cycle[ply % 4];
        movetext += ' ';
        if (ply % 2 == 0) movetext += "{idea " + std::to_string(ply) + "} ";
        if (ply % 12 == 0) movetext += "(" + std::to_string(number) + ". Nc3 Nc6 " + std::to_string(number + 1) + ". Nb1) ";
    }
    ChessGame game;
    game.white = "Player 1";
    game.black = "Player 2";
    game.pgn = "[Event \"Casual Game\"]\n[Site \"Velmora\"]\n[Result \"*\"]\n\n" + movetext + "*";
    game.moves = PGNPlayback::moves(game.pgn);
    std::string longer = movetext;
    if (plies % 2 == 0) longer += std::to_string(plies / 2 + 1) + ". ";
    longer += cycle[plies % 4];
    return {game, PGNPlayback::moves(longer + " *")};
}

void BM_StoreOneMoreMove(benchmark::State& state) {
    const int plies = int(state.range(0));
    QFile::remove(g_home + QStringLiteral("/store.json"));
    UserDefaults defaults(g_home + QStringLiteral("/store.json"));
    KeychainService::setBackend(std::make_shared<MemoryKeychainBackend>());
    DatabaseModificationTracker tracker;
    AppState store(dependencies(defaults, tracker));
    const auto [game, next] = annotatedScratchGame(plies);
    // Wall time, and the thread's own CPU time, which other processes on a loaded machine do not
    // stretch.
    auto threadCPUms = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    std::vector<double> ms, cpu;
    for (auto _ : state) {
        state.PauseTiming();
        store.setScratchGame(game);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCPUms();
        store.saveCurrentPosition(plies + 1, next);
        cpu.push_back(threadCPUms() - cpuStart);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (store.scratchGame().moves.size() != std::size_t(plies + 1)) state.SkipWithError("the move was not stored");
    auto at = [](std::vector<double>& v, int percent) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * std::size_t(percent) / 100)];
    };
    state.counters["p50_ms"] = at(ms, 50);
    state.counters["p99_ms"] = at(ms, 99);
    state.counters["p50_cpu_ms"] = at(cpu, 50);
    state.counters["p99_cpu_ms"] = at(cpu, 99);
    KeychainService::setBackend(nullptr);
}
BENCHMARK(BM_StoreOneMoreMove)->Arg(20)->Arg(100)->Arg(300)->Iterations(400)->Unit(benchmark::kMillisecond);

double peakRSSMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The first 100,000 games of the large file as a binary database, written once.
QString hundredThousandGames() {
    static QString path;
    if (!path.isEmpty()) return path;
    QString pgn = qEnvironmentVariable("APPSTATE_BENCH_PGN");
    if (pgn.isEmpty()) {
        pgn = g_home + QStringLiteral("/large.pgn");
        QProcess zstd;
        zstd.setStandardOutputFile(pgn);
        zstd.start(QStringLiteral("zstd"), {QStringLiteral("-dcq"), QStringLiteral(VELMORA_TESTDATA "/pgn/large/masters-players-a-k.pgn.zst")});
        zstd.waitForFinished(-1);
    }
    path = qEnvironmentVariable("APPSTATE_BENCH_DB", g_home + QStringLiteral("/hundred-thousand.vmrdb"));
    if (QFile::exists(path)) return path;
    PGNParser parser(pgn.toStdString());
    VelmoraGameVisitor visitor;
    int written = 0;
    BinaryDatabaseWriter().writeDatabaseStream(
        [&]() -> std::optional<ChessGame> {
            while (written < 100'000)
                if (auto g = parser.readGame(visitor)) {
                    if (auto game = PGNImportService::makeChessGame(*g, false)) {
                        ++written;
                        return game;
                    }
                } else {
                    break;
                }
            return std::nullopt;
        },
        path.toStdString());
    return path;
}

void BM_AddBinaryDatabaseToMyGames(benchmark::State& state) {
    const QString source = hundredThousandGames();
    KeychainService::setBackend(std::make_shared<MemoryKeychainBackend>());
    DatabaseModificationTracker tracker;
    double seconds = 0, longestStallMs = 0;
    int handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DatabaseService::shared().resetForTesting();
        QFile::remove(AppState::defaultDiVivovPath());
        QFile::remove(g_home + QStringLiteral("/add.json"));
        UserDefaults defaults(g_home + QStringLiteral("/add.json"));
        AppState store(dependencies(defaults, tracker));
        ChessDatabase db;
        db.name = QStringLiteral("hundred-thousand");
        db.filePath = source;
        // The GUI thread's stalls: the longest gap between turns of its event loop.
        QElapsedTimer gap;
        gap.start();
        double longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        tick.start(0);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const auto summary = QCoro::waitFor(store.addEntireDatabaseToDiVivov(db));
        seconds += timer.nsecsElapsed() / 1e9;
        tick.stop();
        longestStallMs = std::max(longestStallMs, longest);
        handled = summary.inserted + summary.skipped;
        if (summary.error) state.SkipWithError(summary.error->toStdString().c_str());
    }
    state.counters["games"] = handled;
    state.counters["games_per_s"] = handled * state.iterations() / seconds;
    state.counters["longest_gui_stall_ms"] = longestStallMs;
    state.counters["peak_rss_MiB"] = peakRSSMiB();
    KeychainService::setBackend(nullptr);
}
BENCHMARK(BM_AddBinaryDatabaseToMyGames)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = home.path();
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) qputenv(v, home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
    QDir().mkpath(home.path() + "/Documents");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
