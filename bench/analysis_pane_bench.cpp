// The analysis pane under engine output. The line list alone: ten lines of thirty moves whose
// scores and depths change at every update, one update every 50 ms as an engine publishing that
// often sends them; one update is the model taking the lines and the list repainting them, and no
// row widgets are made. The pane on the real Stockfish: the time from an info line leaving the
// engine to the row that shows it being painted. And the best-moves playback on
// the real Stockfish beside a plain UCI loop with the same "go movetime".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "analysis/AnalysisViewModel.h"
#include "appstate/AppState.h"
#include "chess/ChessPosition.h"
#include "engine/DriverSupport.h"
#include "engine/EngineManager.h"
#include "engine/ScratchEnginePlayback.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"
#include "platform/UserDefaults.h"
#include "ui/analysis/AnalysisLineList.h"
#include "ui/analysis/AnalysisPaneView.h"
#include "ui/analysis/AppStateAnalysisSettings.h"
#include "ui/analysis/PVLineListModel.h"

using namespace velmora;
using namespace velmora::analysispane;

namespace {

const char* const stockfish = "/usr/games/stockfish";
std::string selfPath;

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::min<double>(values.size() - 1, p * (values.size() - 1) + 0.5));
    return values[index];
}

template <typename Done>
bool pumpUntil(Done done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for a while without spinning.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void shutDown(SharedEngineService& service) {
    bool done = false;
    auto shutdown = [&]() -> QCoro::Task<void> {
        auto task = service.shutdown();
        co_await std::move(task);
        done = true;
    };
    auto task = shutdown();
    pumpUntil([&] { return done; }, 20000);
}

// ----- the line list alone ------------------------------------------------------------------------

// Ten lines of thirty moves (SAN and UCI), Black to move at move 12.
std::vector<EnginePVLine> tenLines() {
    std::vector<EnginePVLine> lines;
    for (int id = 1; id <= 10; ++id) {
        EnginePVLine line;
        line.multipv = id;
        line.depth = 24;
        line.score = EngineScore::cp(40 - id * 9);
        line.nodes = 12345678;
        line.nps = 850000;
        std::vector<std::string> san, uci;
        for (int ply = 0; ply < 30; ++ply) {
            san.push_back(ply % 2 ? "Nxe5+" : "Qd8h4");
            uci.push_back(ply % 2 ? "f3e5" : "d8h4");
        }
        line.pv = san;
        line.uci = uci;
        lines.push_back(std::move(line));
    }
    return lines;
}

int objectsUnder(const QObject* object) { return static_cast<int>(object->findChildren<QObject*>().size()); }

void BM_LineListUpdate(benchmark::State& state) {
    PVLineListModel model;
    AnalysisLineList list;
    list.setLineModel(&model);
    list.resize(640, 320);
    list.show();
    auto lines = tenLines();
    model.setLines(lines, 12, ChessColor::black);
    list.viewport()->repaint();
    const int objectsBefore = objectsUnder(&list);
    const int resetsBefore = model.resetCount();
    std::int64_t tick = 0;
    std::vector<double> updates;
    for (auto _ : state) {
        // The engine publishes every 50 ms; the event loop runs in between.
        idle(50);
        for (auto& line : lines) {
            line.score = EngineScore::cp((tick * 7 + line.multipv * 13) % 300 - 150);
            line.depth = 24 + tick % 3;
            line.nodes = *line.nodes + 42000;
        }
        ++tick;
        const long long start = monotonicNs();
        model.setLines(lines, 12, ChessColor::black);
        list.viewport()->repaint();
        const double ms = static_cast<double>(monotonicNs() - start) / 1e6;
        updates.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["p50_ms"] = percentile(updates, 0.5);
    state.counters["p99_ms"] = percentile(updates, 0.99);
    state.counters["rows"] = model.rowCount();
    state.counters["list_resets"] = model.resetCount() - resetsBefore;
    state.counters["objects_made"] = objectsUnder(&list) - objectsBefore;
}
BENCHMARK(BM_LineListUpdate)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// ----- an info line to its painted row, in the main window ---------------------------------------

// The engine behind a relay: this program started with "--stamp-relay ENGINE FILE" runs the engine,
// passes everything through both ways, and for every info line notes in FILE the monotonic time at
// which it passed the line on, then the line.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

int runStampRelay(const char* engine, const char* stampsPath) {
    int toEngine[2], fromEngine[2];
    if (::pipe(toEngine) != 0 || ::pipe(fromEngine) != 0) return 111;
    const pid_t pid = ::fork();
    if (pid < 0) return 111;
    if (pid == 0) {
        ::dup2(toEngine[0], 0);
        ::dup2(fromEngine[1], 1);
        for (int fd : {toEngine[0], toEngine[1], fromEngine[0], fromEngine[1]}) ::close(fd);
        ::execl(engine, engine, static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(toEngine[0]);
    ::close(fromEngine[1]);
    std::signal(SIGPIPE, SIG_IGN);
    FILE* stamps = std::fopen(stampsPath, "a");
    std::string pending;
    std::vector<char> buffer(1 << 16);
    bool inputOpen = true;
    for (;;) {
        pollfd fds[2] = {{inputOpen ? 0 : -1, POLLIN, 0}, {fromEngine[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) {
            const ssize_t n = ::read(0, buffer.data(), buffer.size());
            if (n <= 0) {
                inputOpen = false;
                ::close(toEngine[1]);
            } else {
                writeAll(toEngine[1], buffer.data(), static_cast<std::size_t>(n));
            }
        }
        if (fds[1].revents) {
            const ssize_t n = ::read(fromEngine[0], buffer.data(), buffer.size());
            if (n <= 0) break;
            pending.append(buffer.data(), static_cast<std::size_t>(n));
            std::size_t start = 0;
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                const long long now = monotonicNs();
                writeAll(1, pending.data() + start, end + 1 - start);
                if (stamps && pending.compare(start, 5, "info ") == 0) {
                    std::fprintf(stamps, "%lld %.*s\n", now, static_cast<int>(end - start), pending.data() + start);
                    std::fflush(stamps);
                }
            }
            pending.erase(0, start);
        }
    }
    if (!pending.empty()) writeAll(1, pending.data(), pending.size());
    if (stamps) std::fclose(stamps);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// One row as painted: when, and what it showed.
struct PaintedRow {
    long long ns = 0;
    long long publishedNs = 0;  // when the analysis last published its lines before this paint
    std::int64_t multipv = 1;
    std::int64_t depth = 0;
    EngineScore score;          // White's view
    bool blackToMove = false;
    std::vector<std::string> uci;
};

// Paints through the list's own delegate and notes the first paint of every new content of a line.
class PaintRecorder final : public QStyledItemDelegate {
public:
    PaintRecorder(AnalysisLineList& list, PVLineListModel& model, AnalysisViewModel& analysis)
        : QStyledItemDelegate(&list), inner_(list.delegate()), model_(model), analysis_(analysis) {}
    mutable std::vector<PaintedRow> rows;
    long long publishedNs = 0;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        inner_.paint(painter, option, index);
        const long long now = monotonicNs();
        const EnginePVLine* line = model_.lineAt(index.row());
        if (!line || !line->uci) return;
        std::ostringstream key;
        key << line->depth << ' ' << line->score.text();
        for (const auto& move : *line->uci) key << ' ' << move;
        std::string& last = shown_[line->multipv];
        if (last == key.str()) return;
        last = key.str();
        const auto& fen = analysis_.pvLinesFEN();
        const bool black = fen && fen->find(" b ") != std::string::npos;
        rows.push_back({now, publishedNs, line->multipv, line->depth, line->score, black, *line->uci});
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return inner_.sizeHint(option, index);
    }

private:
    PVLineDelegate& inner_;
    PVLineListModel& model_;
    AnalysisViewModel& analysis_;
    mutable std::map<std::int64_t, std::string> shown_;
};

// One stamped info line with a principal variation.
struct StampedInfo {
    long long ns = 0;
    std::int64_t multipv = 1;
    std::int64_t depth = 0;
    EngineScore score;  // the side to move's view
    std::vector<std::string> pv;
};

std::vector<StampedInfo> readStamps(const std::string& path) {
    std::vector<StampedInfo> out;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        StampedInfo info;
        words >> info.ns;
        bool scored = false, hasPV = false;
        for (std::string word; words >> word;) {
            if (word == "multipv") words >> info.multipv;
            else if (word == "depth") words >> info.depth;
            else if (word == "score") {
                std::string kind;
                std::int64_t value = 0;
                words >> kind >> value;
                info.score = kind == "mate" ? EngineScore::mate(value) : EngineScore::cp(value);
                scored = true;
            } else if (word == "pv") {
                hasPV = true;
                for (std::string move; words >> move;) info.pv.push_back(move);
            }
        }
        if (scored && hasPV && !info.pv.empty()) out.push_back(std::move(info));
    }
    return out;
}

// The first game of the masters sample with at least `plies` moves.
std::vector<ChessMove> longGame(std::size_t plies) {
    std::ifstream in(VELMORA_TESTDATA "/pgn/medium/masters-sample-10k.pgn");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t next = text.find("\n\n[Event ", start + 1);
        if (next == std::string::npos) next = text.size();
        const std::string_view game(text.data() + start, next - start);
        if (game.find("[FEN ") == std::string_view::npos) {
            auto moves = PGNPlayback::moves(game);
            if (moves.size() >= plies) return moves;
        }
        start = next + 2;
    }
    return {};
}

// The analysis pane (640 x 360, on the application state and the shared engine) on Stockfish with
// one thread and 16 MB, three lines, stepping through the first 30 plies of a master game with 2 s
// on each position.
void BM_InfoLineToPaintedRow(benchmark::State& state) {
    if (!std::filesystem::exists(stockfish)) {
        state.SkipWithError("no Stockfish");
        return;
    }
    constexpr int kPlies = 30;
    constexpr int kMsPerPosition = 2000;
    const auto moves = longGame(kPlies);
    if (moves.size() < static_cast<std::size_t>(kPlies)) {
        state.SkipWithError("no game in the test data");
        return;
    }
    std::vector<double> latencies, publishToPaint;
    int painted = 0, unmatched = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        static QTemporaryDir defaultsDir;
        static UserDefaults defaults(defaultsDir.path() + "/defaults.json");
        UserDefaults::setStandard(&defaults);
        const std::string stamps = (dir.path() + "/stamps.txt").toStdString();
        AppState appState;
        AppStateAnalysisSettings settings(appState);
        AnalysisViewModel analysis(&SharedEngineService::shared());
        analysis.setAppState(&settings);
        EngineManager& registry = EngineManager::shared();
        EngineConfig config = EngineConfig::suggestedConfiguration(selfPath, std::chrono::system_clock::now());
        config.displayName = "Stockfish (stamped)";
        config.arguments = {"--stamp-relay", stockfish, stamps};
        registry.addEngine(config);
        appState.setAnalysisSelectedEngineID(config.id);
        AnalysisPaneServices services;
        services.appState = &appState;
        services.game = &appState.gameViewModel();
        services.analysis = &analysis;
        auto pane = std::make_unique<AnalysisPaneView>(services);
        pane->resize(640, 360);
        pane->show();
        idle(300);
        if (!pumpUntil([&] { return !registry.isLoading(); }, 20000)) {
            state.SkipWithError("the engine list did not load");
            return;
        }
        analysis.setThreads(1);
        analysis.setHashMB(16);
        auto* recorder = new PaintRecorder(*pane->lineList(), *pane->lineModel(), analysis);
        pane->lineList()->setItemDelegate(recorder);
        QObject::connect(&analysis, &AnalysisViewModel::pvLinesChanged, recorder, [recorder] { recorder->publishedNs = monotonicNs(); });

        pane->toggleAnalysis();
        if (!pumpUntil([&] { return analysis.isAnalyzing() && !analysis.pvLines().empty(); }, 30000)) {
            state.SkipWithError("the pane showed no line");
            return;
        }
        GameViewModel& game = appState.gameViewModel();
        for (int ply = 0; ply < kPlies; ++ply) {
            idle(kMsPerPosition);
            const ChessMove& move = moves[static_cast<std::size_t>(ply)];
            game.applyMoveProgrammatically(move.from, move.to,
                                           move.specialType && move.specialType->isPromotion()
                                               ? std::optional<PieceType>(move.specialType->promotionPiece)
                                               : std::nullopt);
        }
        idle(kMsPerPosition);
        pane->toggleAnalysis();
        pumpUntil([&] { return !analysis.isAnalyzing(); }, 5000);
        shutDown(SharedEngineService::shared());

        const auto infos = readStamps(stamps);
        for (const PaintedRow& row : recorder->rows) {
            ++painted;
            publishToPaint.push_back(static_cast<double>(row.ns - row.publishedNs) / 1e6);
            const EngineScore score = row.blackToMove ? EngineScore{row.score.kind, -row.score.value} : row.score;
            // The latest info line before the paint that says what the row shows.
            const StampedInfo* found = nullptr;
            for (const StampedInfo& info : infos) {
                if (info.ns > row.ns) break;
                if (info.multipv != row.multipv || info.depth != row.depth || !(info.score == score) ||
                    info.pv.size() < row.uci.size() || !std::equal(row.uci.begin(), row.uci.end(), info.pv.begin()))
                    continue;
                found = &info;
            }
            if (found) latencies.push_back(static_cast<double>(row.ns - found->ns) / 1e6);
            else ++unmatched;
        }
        pane.reset();
        state.SetIterationTime(percentile(latencies, 0.5) / 1000.0);
    }
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p90_ms"] = percentile(latencies, 0.9);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["max_ms"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    // Of that, the pane's own share: from the analysis publishing the lines to the painted row.
    state.counters["published_to_painted_p50_ms"] = percentile(publishToPaint, 0.5);
    state.counters["published_to_painted_p99_ms"] = percentile(publishToPaint, 0.99);
    state.counters["rows_painted"] = painted;
    state.counters["rows_matched"] = static_cast<double>(latencies.size());
    state.counters["rows_unmatched"] = unmatched;
}
BENCHMARK(BM_InfoLineToPaintedRow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ----- best moves beside a plain UCI loop ---------------------------------------------------------

constexpr int kMoves = 10;
constexpr int kMoveMs = 1000;

class OneEngineRegistry : public DriverEngineRegistry {
public:
    std::vector<EngineConfig> list;
    std::vector<EngineConfig> engines() const override { return list; }
    std::optional<QUuid> defaultEngineID() const override { return list.front().id; }
    std::optional<EngineConfig> engine(const QUuid& id) const override {
        for (const auto& e : list)
            if (e.id == id) return e;
        return std::nullopt;
    }
    void addEngine(const EngineConfig& c) override { list.push_back(c); }
    void updateEngine(const EngineConfig&) override {}
    void setDefaultEngine(const QUuid&) override {}
};

class MemoryBoard final : public ScratchPlaybackBoard {
public:
    MemoryBoard() : current(std::string(UCIEngineDriver::startPositionFEN)) {}
    bool showsScratchGame() const override { return true; }
    bool liveOnlineGameInProgress() const override { return false; }
    ChessPosition position() const override { return current; }
    std::vector<std::string> earlierPositionFENs() const override { return line; }
    std::string playMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) override {
        for (const ChessMove& move : current.generateLegalMoves(from)) {
            const auto piece = move.specialType && move.specialType->isPromotion()
                                   ? std::optional<PieceType>(move.specialType->promotionPiece)
                                   : std::nullopt;
            if (move.to != to || piece != promotion) continue;
            line.push_back(current.toFEN());
            current = current.makeMove(move);
            return move.simpleNotation();
        }
        throw std::runtime_error("illegal move");
    }
    ChessPosition current;
    std::vector<std::string> line;
};

// Ten moves of one second from the start position by the playback (engine launch included, as
// the user waits for it), ms of overhead per move beyond the second.
void BM_BestMovesOverheadPerMove(benchmark::State& state) {
    if (!std::filesystem::exists(stockfish)) {
        state.SkipWithError("no Stockfish");
        return;
    }
    OneEngineRegistry registry;
    EngineConfig config = EngineConfig::suggestedConfiguration(stockfish, std::chrono::system_clock::now());
    config.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(1));
    config.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(16));
    registry.list = {config};
    DriverEngineRegistry::setCurrent(&registry);
    SharedEngineService service;
    std::vector<double> firstMoves, laterMoves;
    for (auto _ : state) {
        ScratchEnginePlayback playback(&service);
        auto board = std::make_shared<MemoryBoard>();
        const long long start = monotonicNs();
        std::vector<long long> played;
        QObject::connect(&playback, &ScratchEnginePlayback::completedMovesChanged, &playback, [&] { played.push_back(monotonicNs()); });
        playback.start(board, config, kMoves, kMoveMs / 1000);
        pumpUntil([&] { return !playback.isRunning(); }, 120000);
        const double ms = static_cast<double>(monotonicNs() - start) / 1e6;
        if (playback.completedMoves() != kMoves || played.size() != static_cast<std::size_t>(kMoves)) {
            state.SkipWithError(playback.status().toStdString().c_str());
            break;
        }
        firstMoves.push_back(static_cast<double>(played.front() - start) / 1e6 - kMoveMs);
        laterMoves.push_back(static_cast<double>(played.back() - played.front()) / 1e6 / (kMoves - 1) - kMoveMs);
        state.SetIterationTime((ms - kMoves * kMoveMs) / kMoves / 1000.0);
        // The next run launches the engine again, as the plain loop does.
        shutDown(service);
    }
    // Launch, handshake and the first move's overhead; then the overhead of each later move.
    state.counters["first_move_overhead_ms"] = percentile(firstMoves, 0.5);
    state.counters["later_move_overhead_ms"] = percentile(laterMoves, 0.5);
    DriverEngineRegistry::setCurrent(nullptr);
}
BENCHMARK(BM_BestMovesOverheadPerMove)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same ten moves by a plain loop over the engine's pipes: launch, handshake, then "position"
// and "go movetime 1000" until "bestmove", the move appended to the line.
void BM_PlainUCILoopOverheadPerMove(benchmark::State& state) {
    if (!std::filesystem::exists(stockfish)) {
        state.SkipWithError("no Stockfish");
        return;
    }
    std::vector<double> firstMoves, laterMoves;
    for (auto _ : state) {
        const long long start = monotonicNs();
        QProcess engine;
        engine.start(QString::fromLatin1(stockfish), {});
        engine.waitForStarted();
        auto send = [&](const QByteArray& line) { engine.write(line + "\n"); };
        auto waitFor = [&](const QByteArray& prefix) -> QByteArray {
            for (;;) {
                while (engine.canReadLine()) {
                    const QByteArray line = engine.readLine().trimmed();
                    if (line.startsWith(prefix)) return line;
                }
                if (!engine.waitForReadyRead(30000)) return {};
            }
        };
        send("uci");
        waitFor("uciok");
        send("setoption name Threads value 1");
        send("setoption name Hash value 16");
        send("isready");
        waitFor("readyok");
        QByteArray moves;
        long long first = 0;
        for (int i = 0; i < kMoves; ++i) {
            send("position startpos" + (moves.isEmpty() ? QByteArray() : " moves" + moves));
            send("go movetime " + QByteArray::number(kMoveMs));
            const QByteArray best = waitFor("bestmove");
            moves += " " + best.split(' ').value(1);
            if (i == 0) first = monotonicNs();
        }
        const long long end = monotonicNs();
        const double ms = static_cast<double>(end - start) / 1e6;
        send("quit");
        engine.waitForFinished(5000);
        firstMoves.push_back(static_cast<double>(first - start) / 1e6 - kMoveMs);
        laterMoves.push_back(static_cast<double>(end - first) / 1e6 / (kMoves - 1) - kMoveMs);
        state.SetIterationTime((ms - kMoves * kMoveMs) / kMoves / 1000.0);
    }
    state.counters["first_move_overhead_ms"] = percentile(firstMoves, 0.5);
    state.counters["later_move_overhead_ms"] = percentile(laterMoves, 0.5);
}
BENCHMARK(BM_PlainUCILoopOverheadPerMove)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--stamp-relay") == 0) return runStampRelay(argv[2], argv[3]);
    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    // A private home: the engine list, layouts and settings of this run only.
    QTemporaryDir home;
    const std::string root = home.path().toStdString();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
