// A small UCI engine for tests. The first argument picks how it misbehaves:
//   obedient        answers uci/isready/go/stop/quit properly; "go infinite" searches until "stop"
//   slow-handshake  waits 300 ms before "uciok"
//   no-uciok        never answers "uci"
//   no-readyok      answers "uci" but never "isready"
//   error-line      prints an "error ..." line before "uciok"
//   banner          prints a few more lines at once, before any command
//   deaf-stop       searches forever on "go infinite" and ignores "stop"
//   slow-stop       answers "stop" only after 1.5 s
//   ignore-quit     never exits on "quit" or end of input
//   ignore-sigterm  like ignore-quit, and ignores SIGTERM
//   crash           dies of SIGSEGV on "go"
//   crash-start     dies of SIGSEGV at once
//   fatal-stderr    prints a fatal text on stderr, then exits with status 1
//   crlf-ansi       ends lines with CR LF and wraps "uciok" in colour codes
//   no-final-lf     on "isready" prints "readyok" without a line feed and exits
//   invalid-utf8    prints a line of invalid UTF-8 before "readyok"
//   long-line N     prints an N-byte line before "readyok"
//   stderr-uci      prints an info line on stderr on "go"
//   exit N          exits at once with status N
//   flood N         on "go" (even "go infinite") prints N info lines ("tbhits" holds a CLOCK_MONOTONIC
//                   stamp in ns), then its best move
//   torrent         on "go" prints info lines as fast as it can (multipv 1 to 3, 784 different legal
//                   lines in turn, now and then a multipv of -1, 0, 500 or 99999999999) until a command
//                   other than "stop" or "quit" arrives
//   odd-multipv     on "go" first prints lines with the multipv -1, 0, 2, 3, 4, 500 and 99999999999
// "echo <text>" is answered with "info string echo <text>" in every mode; "say <text>" prints the text
// as it is on stdout and "warn <text>" on stderr ("\\e" stands for the escape character).
// "say-many <count> <prefix>|<piece>" prints the prefix followed by the piece <count> times, as one line.
// "pwd" is answered with "info string cwd <folder>", "getenv NAME" with "info string env NAME=<value>"
// (or "info string env NAME unset"), so tests can see where and with what the engine was started.
// Every command received is appended to the file named by FAKE_ENGINE_LOG, one per line, so tests
// can check what was sent and in which order.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

std::string mode;
long parameter = 0;
const char* eol = "\n";
FILE* commandLog = nullptr;

void out(const std::string& line) {
    std::string text = line + eol;
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

void crash() {
    std::signal(SIGSEGV, SIG_DFL); // sanitizers would turn the signal into an exit status
    std::raise(SIGSEGV);
}

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool ignoresQuit() { return mode == "ignore-quit" || mode == "ignore-sigterm"; }

void idleForever() {
    for (;;) pause();
}

const char* const kBestMove = "bestmove e2e4 ponder e7e5";

// A command is waiting, in the stdio buffer or in the pipe.
bool commandWaiting() {
    if (stdin->_IO_read_ptr < stdin->_IO_read_end) return true;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0;
}

// Info lines as fast as stdio writes them, until the next command arrives.
void torrent() {
    // Legal lines of four moves: a pawn move each, then a knight each (784 different lines).
    static const char* const white[] = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c4", "d2d3", "d2d4",
                                        "e2e3", "e2e4", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    static const char* const black[] = {"a7a6", "a7a5", "b7b6", "b7b5", "c7c5", "d7d6", "d7d5",
                                        "e7e6", "e7e5", "f7f5", "g7g6", "g7g5", "h7h6", "h7h5"};
    static const char* const whiteKnight[] = {"b1c3", "g1f3"};
    static const char* const blackKnight[] = {"b8c6", "g8f6"};
    static const char* const oddIds[] = {"-1", "0", "500", "99999999999"};
    char line[256];
    for (long i = 0;; ++i) {
        const std::string id = i % 997 == 996 ? oddIds[(i / 997) % 4] : std::to_string(i % 3 + 1);
        const int length = std::snprintf(
            line, sizeof line, "info depth %ld seldepth 30 multipv %s score cp %ld nodes %ld nps 1000000 time %ld pv %s %s %s %s%s",
            i / 3000 % 60 + 1, id.c_str(), i % 200 - 100, i * 100, i / 1000, white[i % 14], black[i / 14 % 14],
            whiteKnight[i / 196 % 2], blackKnight[i / 392 % 2], eol);
        fwrite(line, 1, static_cast<size_t>(length), stdout);
        if (i % 64 == 0) {
            fflush(stdout);
            if (commandWaiting()) return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "obedient";
    parameter = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (const char* path = std::getenv("FAKE_ENGINE_LOG")) commandLog = std::fopen(path, "a");
    if (mode == "crlf-ansi") eol = "\r\n";
    if (mode == "ignore-sigterm") std::signal(SIGTERM, SIG_IGN);
    if (mode == "crash-start") crash();
    if (mode == "exit") return static_cast<int>(parameter);
    if (mode == "fatal-stderr") {
        fprintf(stderr, "Fatal error: could not load network\n");
        fflush(stderr);
        return 1;
    }
    out("Fake engine 1.0 by the tests");
    if (mode == "banner") {
        out("Fake engine 2.0 by the tests");
        out("info string banner line");
    }

    bool searching = false;
    char* buffer = nullptr;
    size_t capacity = 0;
    while (getline(&buffer, &capacity, stdin) > 0) {
        std::string command(buffer);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        if (commandLog) {
            fprintf(commandLog, "%s\n", command.c_str());
            fflush(commandLog);
        }
        if (command == "uci") {
            if (mode == "no-uciok") continue;
            if (mode == "slow-handshake") usleep(300000);
            out("id name Fake Engine 2");
            out("id author Tests");
            out("option name Hash type spin default 16 min 1 max 1024");
            out("option name Threads type spin default 1 min 1 max 64");
            out("option name MultiPV type spin default 1 min 1 max 16");
            out("option name UCI_AnalyseMode type check default false");
            out("option name Style type combo default Solid var Solid var Aggressive");
            out("option name Clear Hash type button");
            out("option name API Key type string default <empty>");
            if (mode == "error-line") out("error unknown command: spline");
            out(mode == "crlf-ansi" ? "\x1b[32muciok\x1b[0m" : "uciok");
        } else if (command == "isready") {
            if (mode == "no-readyok") continue;
            if (mode == "invalid-utf8") out("info string \xff\xfe broken");
            if (mode == "long-line") out(std::string(static_cast<size_t>(parameter), 'x'));
            if (mode == "no-final-lf") {
                fputs("readyok", stdout);
                fflush(stdout);
                return 0;
            }
            out("readyok");
        } else if (command.rfind("go", 0) == 0) {
            if (mode == "crash") {
                out("info depth 1 score cp 5 nodes 10 pv e2e4");
                out("info string crashing now");
                crash();
            }
            if (mode == "stderr-uci") {
                fprintf(stderr, "info depth 3 score cp 12 pv e2e4\n");
                fflush(stderr);
            }
            if (mode == "odd-multipv")
                for (const char* id : {"-1", "0", "2", "3", "4", "500", "99999999999"})
                    out(std::string("info depth 1 multipv ") + id + " score cp " + id + " pv d2d4");
            if (mode == "torrent") {
                searching = true;
                torrent();
                continue;
            }
            if (mode == "flood") {
                for (long i = 0; i < parameter; ++i)
                    out("info depth " + std::to_string(i % 40 + 1) + " seldepth 30 multipv 1 score cp 23 nodes " +
                        std::to_string(i * 1000) + " nps 1500000 tbhits " + std::to_string(monotonicNs()) +
                        " time " + std::to_string(i) + " pv e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
                out(kBestMove);
                continue;
            }
            out("info depth 1 seldepth 1 multipv 1 score cp 20 nodes 20 nps 2000 time 10 pv e2e4 e7e5 g1f3 b8c6");
            if (command.find("infinite") != std::string::npos) {
                searching = true;
                continue;
            }
            out(kBestMove);
        } else if (command == "stop") {
            if (!searching || mode == "deaf-stop") continue;
            if (mode == "slow-stop") usleep(1500000);
            searching = false;
            out(kBestMove);
        } else if (command.rfind("say ", 0) == 0 || command.rfind("warn ", 0) == 0) {
            const bool toStderr = command[0] == 'w';
            std::string text = command.substr(toStderr ? 5 : 4);
            for (size_t at; (at = text.find("\\e")) != std::string::npos;) text.replace(at, 2, "\x1b");
            text += "\n";
            fwrite(text.data(), 1, text.size(), toStderr ? stderr : stdout);
            fflush(toStderr ? stderr : stdout);
        } else if (command.rfind("say-many ", 0) == 0) {
            char* rest = nullptr;
            const long count = std::strtol(command.c_str() + 9, &rest, 10);
            std::string text = rest && *rest == ' ' ? rest + 1 : "";
            const auto bar = text.find('|');
            const std::string piece = bar == std::string::npos ? "" : text.substr(bar + 1);
            text.resize(std::min(text.size(), bar));
            text.reserve(text.size() + piece.size() * static_cast<size_t>(std::max(count, 0L)));
            for (long i = 0; i < count; ++i) text += piece;
            out(text);
        } else if (command == "pwd") {
            char* folder = getcwd(nullptr, 0);
            out(std::string("info string cwd ") + (folder ? folder : "?"));
            free(folder);
        } else if (command.rfind("getenv ", 0) == 0) {
            const std::string name = command.substr(7);
            const char* value = std::getenv(name.c_str());
            out("info string env " + name + (value ? "=" + std::string(value) : " unset"));
        } else if (command.rfind("echo ", 0) == 0) {
            out("info string echo " + command.substr(5));
        } else if (command == "quit") {
            if (ignoresQuit()) continue;
            break;
        }
        // Any command but "stop" and "quit" lets the torrent go on.
        if (mode == "torrent" && searching) torrent();
    }
    free(buffer);
    if (commandLog) std::fclose(commandLog);
    if (ignoresQuit()) idleForever();
    return 0;
}
