// A small UCI engine for the driver tests. The first argument picks how it misbehaves:
//   obedient          answers uci/isready/go/stop/quit properly
//   no-uciok          never answers "uci"
//   no-readyok        answers "uci" but never "isready"
//   deaf-stop         searches forever on "go infinite" and ignores "stop"
//   slow-stop         answers "stop" only after 1.5 s
//   crash             dies of SIGSEGV on "go"
//   fatal-stderr      prints a fatal text on stderr, then exits with status 1
//   error-line        prints an "error ..." line before "uciok"
//   banner            prints a few lines at once, before any command
//   ignore-quit       does not exit on "quit" nor at the end of its input
// Every command received is appended to the file named by FAKE_ENGINE_LOG, one per line, so
// tests can check what was sent and in which order.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char* mode = "obedient";
FILE* commandLog = nullptr;

void out(const std::string& line) {
    std::string text = line + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

void crash() {
    std::signal(SIGSEGV, SIG_DFL); // sanitizers would turn the signal into an exit status
    std::raise(SIGSEGV);
}

bool is(const char* m) { return std::strcmp(mode, m) == 0; }

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) mode = argv[1];
    if (const char* path = std::getenv("FAKE_ENGINE_LOG")) commandLog = std::fopen(path, "a");
    if (is("fatal-stderr")) {
        fprintf(stderr, "Fatal error: could not load network\n");
        fflush(stderr);
        return 1;
    }
    if (is("banner")) {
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
            if (is("no-uciok")) continue;
            out("id name Fake Engine 2");
            out("id author Tests");
            out("option name Hash type spin default 16 min 1 max 1024");
            out("option name Threads type spin default 1 min 1 max 64");
            out("option name MultiPV type spin default 1 min 1 max 16");
            out("option name UCI_AnalyseMode type check default false");
            out("option name Style type combo default Solid var Solid var Aggressive");
            out("option name Clear Hash type button");
            if (is("error-line")) out("error unknown command: spline");
            out("uciok");
        } else if (command == "isready") {
            if (is("no-readyok")) continue;
            out("readyok");
        } else if (command.rfind("go", 0) == 0) {
            if (is("crash")) {
                out("info depth 1 score cp 5 nodes 10 pv e2e4");
                crash();
            }
            out("info depth 1 seldepth 1 multipv 1 score cp 20 nodes 20 nps 2000 time 10 pv e2e4 e7e5 g1f3 b8c6");
            if (command.find("infinite") != std::string::npos) {
                searching = true;
                continue;
            }
            out("bestmove e2e4 ponder e7e5");
        } else if (command == "stop") {
            if (!searching || is("deaf-stop")) continue;
            if (is("slow-stop")) usleep(1500000);
            searching = false;
            out("bestmove e2e4 ponder e7e5");
        } else if (command == "quit") {
            if (is("ignore-quit")) continue;
            break;
        }
    }
    free(buffer);
    if (commandLog) std::fclose(commandLog);
    if (is("ignore-quit"))
        for (;;) pause();
    return 0;
}
