// A small UCI engine for tests and benchmarks. The first argument picks how it misbehaves:
//   obedient        answers uci/isready/go/quit properly
//   slow-handshake  waits 300 ms before "uciok"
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
//   flood N         on "go" prints N info lines ("tbhits" holds a CLOCK_MONOTONIC stamp in ns)
// "echo <text>" is answered with "info string echo <text>" in every mode; "say <text>" prints the text
// as it is on stdout and "warn <text>" on stderr ("\\e" stands for the escape character).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

std::string mode;
long parameter = 0;
const char* eol = "\n";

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

void idleForever() {
    for (;;) pause();
}

} // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "obedient";
    parameter = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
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

    char* buffer = nullptr;
    size_t capacity = 0;
    while (getline(&buffer, &capacity, stdin) > 0) {
        std::string command(buffer);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        if (command == "uci") {
            if (mode == "slow-handshake") usleep(300000);
            out("id name Fake Engine");
            out("id author Tests");
            out("option name Hash type spin default 16 min 1 max 1024");
            out("option name API Key type string default <empty>");
            out(mode == "crlf-ansi" ? "\x1b[32muciok\x1b[0m" : "uciok");
        } else if (command == "isready") {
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
                out("info string crashing now");
                crash();
            }
            if (mode == "stderr-uci") {
                fprintf(stderr, "info depth 3 score cp 12 pv e2e4\n");
                fflush(stderr);
            }
            if (mode == "flood") {
                for (long i = 0; i < parameter; ++i)
                    out("info depth " + std::to_string(i % 40 + 1) + " seldepth 30 multipv 1 score cp 23 nodes " +
                        std::to_string(i * 1000) + " nps 1500000 tbhits " + std::to_string(monotonicNs()) +
                        " time " + std::to_string(i) + " pv e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
            } else {
                out("info depth 1 score cp 20 nodes 20 pv e2e4");
            }
            out("bestmove e2e4 ponder e7e5");
        } else if (command.rfind("say ", 0) == 0 || command.rfind("warn ", 0) == 0) {
            const bool toStderr = command[0] == 'w';
            std::string text = command.substr(toStderr ? 5 : 4);
            for (size_t at; (at = text.find("\\e")) != std::string::npos;) text.replace(at, 2, "\x1b");
            text += "\n";
            fwrite(text.data(), 1, text.size(), toStderr ? stderr : stdout);
            fflush(toStderr ? stderr : stdout);
        } else if (command.rfind("echo ", 0) == 0) {
            out("info string echo " + command.substr(5));
        } else if (command == "quit") {
            if (mode == "ignore-quit" || mode == "ignore-sigterm") continue;
            break;
        }
    }
    free(buffer);
    if (mode == "ignore-quit" || mode == "ignore-sigterm") idleForever();
    return 0;
}
