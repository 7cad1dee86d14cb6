// Whole-process start-up of the real `velmora` executable (the one built beside this benchmark, or
// $VELMORA_EXECUTABLE), under the offscreen platform with a private home: from just before the
// process is spawned to the moments its start-up probe (VELMORA_STARTUP_PROBE) writes, in the
// shared CLOCK_MONOTONIC time line.
//   cold: a fresh home (no settings, layout or engine list files); warm: the same home started
//   once before. The page cache is warm in both: dropping it needs root.
//   FirstPaint: until the main window's first paint has been flushed.
//   FirstPVLine: analysis pressed on as soon as the window has painted, until the analysis has
//   its first line from the real Stockfish the registry found in /usr/games.
// Each start ends with the program's ordinary quit (the probe closes the main window); its time
// and the process's CPU and peak memory are counters (the kernel's accounting includes the engine
// the program waited for: its CPU, and its peak when that is the larger). A process left in the
// group after the quit (an engine) fails the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kTimeout = std::chrono::seconds(60);

fs::path executable() {
    if (const char* given = std::getenv("VELMORA_EXECUTABLE"); given && *given) return given;
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "app" / "velmora";
}

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// A private home folder, removed at the end.
struct Home {
    fs::path path;
    Home() {
        std::string pattern = (fs::temp_directory_path() / "velmora-startup-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        fs::create_directories(path / "runtime");
        fs::permissions(path / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~Home() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
};

struct Run {
    std::map<std::string, double> msAfterSpawn; // probe marks
    std::string error;                          // empty: the start went as asked
    double exitMs = 0;                          // spawn to reaped
    double cpuMs = 0;
    double peakMiB = 0;
};

std::vector<std::string> childEnvironment(const Home& home, const fs::path& probe, bool analysis) {
    static const char* replaced[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                     "XDG_DOCUMENTS_DIR", "QT_QPA_PLATFORM", "VELMORA_STARTUP_PROBE",
                                     "VELMORA_STARTUP_PROBE_ANALYSIS", "PATH"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(std::begin(replaced), std::end(replaced), name) == std::end(replaced)) env.push_back(entry);
    }
    const std::string h = home.path.string();
    const char* path = std::getenv("PATH");
    env.push_back("HOME=" + h);
    env.push_back("XDG_CONFIG_HOME=" + h + "/.config");
    env.push_back("XDG_DATA_HOME=" + h + "/.local/share");
    env.push_back("XDG_CACHE_HOME=" + h + "/.cache");
    env.push_back("XDG_RUNTIME_DIR=" + h + "/runtime");
    env.push_back("XDG_DOCUMENTS_DIR=" + h + "/Documents");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("PATH=" + std::string(path ? path : "/usr/bin:/bin") + ":/usr/games");
    env.push_back("VELMORA_STARTUP_PROBE=" + probe.string());
    if (analysis) env.push_back("VELMORA_STARTUP_PROBE_ANALYSIS=1");
    return env;
}

std::string tail(const fs::path& file, std::size_t bytes = 600) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// One start of the program in a home, until it has quit by itself (or the time-out).
Run startOnce(const Home& home, bool analysis) {
    Run run;
    const fs::path exe = executable();
    const fs::path probe = home.path / "probe.txt";
    const fs::path log = home.path / "output.txt";
    fs::remove(probe);
    std::vector<std::string> env = childEnvironment(home, probe, analysis);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = exe.string();
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP); // its own group: the engine joins it
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t pid = 0;
    const auto spawned = Clock::now();
    const int failed = posix_spawn(&pid, program.c_str(), &files, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        run.error = "cannot start " + program + ": " + std::strerror(failed);
        return run;
    }

    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            run.error = std::string("wait4: ") + std::strerror(errno);
            return run;
        }
        if (Clock::now() - spawned > kTimeout) {
            kill(-pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            run.error = "no quit within 60 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto reaped = Clock::now();
    run.exitMs = std::chrono::duration<double, std::milli>(reaped - spawned).count();
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.peakMiB = usage.ru_maxrss / 1024.0;
    if (kill(-pid, 0) == 0) {
        kill(-pid, SIGKILL);
        if (run.error.empty()) run.error = "a process of the group outlived the program (an engine?)";
    }
    if (run.error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        run.error = "the program ended with status " + std::to_string(status);

    const auto spawnedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count();
    std::ifstream marks(probe);
    for (std::string line; std::getline(marks, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "error") {
            if (run.error.empty()) run.error = "probe: " + line.substr(6);
            continue;
        }
        long long ns = 0;
        if (words >> ns) run.msAfterSpawn[name] = (ns - spawnedNs) / 1e6;
    }
    if (!run.error.empty()) run.error += "; output: " + tail(log);
    return run;
}

// Times one start per iteration up to the mark named; the warm case starts the home once first.
void measure(benchmark::State& state, const char* until, bool analysis, bool warm) {
    if (!fs::exists(executable())) {
        state.SkipWithError(("no program at " + executable().string() + " (build the velmora target)").c_str());
        return;
    }
    std::optional<Home> shared;
    if (warm) {
        shared.emplace();
        const Run first = startOnce(*shared, analysis);
        if (!first.error.empty()) {
            state.SkipWithError(first.error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        std::optional<Home> fresh;
        if (!warm) fresh.emplace();
        const Home& home = warm ? *shared : *fresh;
        state.counters["load"] = loadAverage();
        const Run run = startOnce(home, analysis);
        const auto end = run.msAfterSpawn.find(until);
        if (!run.error.empty() || end == run.msAfterSpawn.end()) {
            state.SkipWithError((run.error.empty() ? std::string("no \"") + until + "\" mark" : run.error).c_str());
            return;
        }
        state.SetIterationTime(end->second / 1000.0);
        for (const auto& [name, ms] : run.msAfterSpawn)
            if (name != until) state.counters[name + "_ms"] = ms;
        double last = 0;
        for (const auto& [name, ms] : run.msAfterSpawn) last = std::max(last, ms);
        state.counters["quit_ms"] = run.exitMs - last;
        state.counters["cpu_ms"] = run.cpuMs;
        state.counters["peak_MiB"] = run.peakMiB;
    }
}

// Stockfish on its own with the options the program sends before its first search here (its
// engine log: Hash 256, Threads one per core, MultiPV 3): the engine's share of the PV figures.
class Engine {
public:
    explicit Engine(const char* path) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, in[0], 0);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addclose(&files, in[1]);
        posix_spawn_file_actions_addclose(&files, out[0]);
        char* argv[] = {const_cast<char*>(path), nullptr};
        const int failed = posix_spawn(&pid_, path, &files, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        if (failed) pid_ = 0;
    }
    ~Engine() {
        if (pid_) {
            send("quit");
            close(to_);
            waitpid(pid_, nullptr, 0);
        } else {
            close(to_);
        }
        close(from_);
    }
    bool running() const { return pid_ != 0; }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t written = write(to_, text.data(), text.size()); // a dead engine shows at the next read
    }
    // Reads until a line holding the text; false at the end of its output.
    bool waitFor(const std::string& text) {
        for (;;) {
            const auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                const bool found = buffer_.substr(0, end).find(text) != std::string::npos;
                buffer_.erase(0, end + 1);
                if (found) return true;
                continue;
            }
            char chunk[4096];
            const ssize_t n = read(from_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    pid_t pid_ = 0;
    int to_ = -1;
    int from_ = -1;
    std::string buffer_;
};

void BM_StockfishAloneToFirstPVLine(benchmark::State& state) {
    const char* path = "/usr/games/stockfish";
    if (access(path, X_OK) != 0) {
        state.SkipWithError("no Stockfish in /usr/games");
        return;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        state.counters["load"] = loadAverage();
        const auto start = Clock::now();
        Engine engine(path);
        if (!engine.running()) {
            state.SkipWithError("Stockfish did not start");
            return;
        }
        engine.send("uci");
        bool ok = engine.waitFor("uciok");
        engine.send("setoption name Hash value 256");
        engine.send("setoption name Threads value " + std::to_string(cores));
        engine.send("isready");
        ok = ok && engine.waitFor("readyok");
        const auto ready = Clock::now();
        engine.send("setoption name MultiPV value 3");
        engine.send("position startpos");
        engine.send("go infinite");
        ok = ok && engine.waitFor(" pv ");
        const auto pv = Clock::now();
        engine.send("stop");
        if (!ok) {
            state.SkipWithError("Stockfish ended before its first line");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(pv - start).count());
        state.counters["ready_ms"] = std::chrono::duration<double, std::milli>(ready - start).count();
    }
}
BENCHMARK(BM_StockfishAloneToFirstPVLine)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_ProcessToFirstPaint_Cold(benchmark::State& state) { measure(state, "painted", false, false); }
void BM_ProcessToFirstPaint_Warm(benchmark::State& state) { measure(state, "painted", false, true); }
void BM_ProcessToFirstPVLine_Cold(benchmark::State& state) { measure(state, "pv", true, false); }
void BM_ProcessToFirstPVLine_Warm(benchmark::State& state) { measure(state, "pv", true, true); }

BENCHMARK(BM_ProcessToFirstPaint_Cold)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessToFirstPaint_Warm)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessToFirstPVLine_Cold)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessToFirstPVLine_Warm)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN); // an engine that died is seen at the next read
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("program", executable().string());
    benchmark::AddCustomContext("load average at start", std::to_string(loadAverage()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
