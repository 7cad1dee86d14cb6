#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "EngineTestSupport.h"
#include "engine/UCIProcess.h"

using namespace velmora;
using namespace velmora::test;

namespace {

EngineConfig fakeConfig(std::vector<std::string> arguments, std::string name = "Fake") {
    EngineConfig c = EngineConfig::suggestedConfiguration(fakeEnginePath(), engineNow());
    c.displayName = std::move(name);
    c.arguments = std::move(arguments);
    return c;
}

EngineConfig stockfishConfig() {
    EngineConfig c = EngineConfig::suggestedConfiguration("/usr/games/stockfish", engineNow());
    return c;
}

QCoro::Task<std::vector<UCIEvent>> collectUntil(std::shared_ptr<UCIEventStream> stream,
                                                std::function<bool(const UCIEvent&)> stop) {
    std::vector<UCIEvent> events;
    while (auto event = co_await stream->next()) {
        events.push_back(*event);
        if (stop && stop(*event)) break;
    }
    co_return events;
}

template <typename T>
std::function<bool(const UCIEvent&)> until() {
    return [](const UCIEvent& e) { return e.is<T>(); };
}

template <typename T>
const T* find(const std::vector<UCIEvent>& events) {
    for (const auto& e : events)
        if (auto* p = e.as<T>()) return p;
    return nullptr;
}

std::string readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() { unsetenv(name_); }

private:
    const char* name_;
};

class UCIProcessTest : public EngineTest {
protected:
    // Handshake, a ready check and a short search on a running engine.
    void converse(UCIProcess& engine, const std::shared_ptr<UCIEventStream>& stream, const char* go = "go depth 1") {
        engine.sendCommand("uci");
        auto handshake = run(collectUntil(stream, until<UCIEvent::UciOk>()));
        ASSERT_TRUE(find<UCIEvent::UciOk>(handshake));
        ASSERT_TRUE(find<UCIEvent::IdName>(handshake));
        engine.sendCommand("isready");
        ASSERT_TRUE(find<UCIEvent::EngineReady>(run(collectUntil(stream, until<UCIEvent::EngineReady>()))));
        engine.sendCommand(go);
        auto search = run(collectUntil(stream, until<UCIEvent::BestMove>()));
        auto* best = find<UCIEvent::BestMove>(search);
        ASSERT_TRUE(best);
        EXPECT_TRUE(best->move.size() >= 4);
        EXPECT_TRUE(find<UCIEvent::Info>(search));
    }
};

TEST_F(UCIProcessTest, ObedientEngineRunsAndTerminatesCleanly) {
    UCIProcess engine(fakeConfig({"obedient"}), 10, true);
    auto stream = run(engine.launch());
    EXPECT_TRUE(engine.status().isRunning());
    EXPECT_TRUE(engine.status().pid.has_value());
    converse(engine, stream);
    const QString logPath = engine.logFilePath();
    run(engine.terminate());

    EXPECT_FALSE(engine.status().isRunning());
    EXPECT_FALSE(engine.processIsRunning());
    EXPECT_TRUE(stream->isFinished());
    EXPECT_EQ(engine.startupFailureReason(), "Engine process terminated during startup (exit status 0)");
    try {
        engine.sendCommand("isready");
        ADD_FAILURE() << "a stopped engine accepted a command";
    } catch (const UCIError& e) {
        EXPECT_EQ(e.kind(), UCIError::Kind::notReady);
    }
    const std::string log = readFile(logPath);
    EXPECT_NE(log.find("=== UCI Engine Log: Fake ===\nExecutable: " + fakeEnginePath() +
                       "\nArguments: [\"obedient\"]\nWorking Directory: default\n\n"),
              std::string::npos);
    EXPECT_NE(log.find("] OUT: uci\n"), std::string::npos);
    EXPECT_NE(log.find("] IN: uciok\n"), std::string::npos);
    EXPECT_NE(log.find(" +0000] OUT: quit\n"), std::string::npos);
}

TEST_F(UCIProcessTest, RealStockfishOverPipesAndPseudoTerminal) {
    for (const char* pty : {"0", "1"}) {
        SCOPED_TRACE(pty);
        ScopedEnv env("VELMORA_USE_PTY", pty);
        UCIProcess engine(stockfishConfig(), 10, false);
        EXPECT_EQ(engine.usesPTY(), std::string(pty) == "1");
        auto stream = run(engine.launch());
        converse(engine, stream, "go depth 10");
        run(engine.terminate());
        EXPECT_EQ(engine.masterFd(), -1);
        EXPECT_EQ(engine.slaveFd(), -1);
    }
}

TEST_F(UCIProcessTest, PseudoTerminalDoesNotEchoCommands) {
    ScopedEnv env("VELMORA_USE_PTY", "yes");
    UCIProcess engine(fakeConfig({"crlf-ansi"}), 10, true);
    auto stream = run(engine.launch());
    EXPECT_GE(engine.masterFd(), 0);
    converse(engine, stream);
    engine.sendCommand("echo hello");
    auto echoed = run(collectUntil(stream, until<UCIEvent::Info>()));
    ASSERT_TRUE(find<UCIEvent::Info>(echoed));
    EXPECT_EQ(find<UCIEvent::Info>(echoed)->fields.string, "echo hello");
    const QString logPath = engine.logFilePath();
    run(engine.terminate());
    EXPECT_EQ(engine.masterFd(), -1);
    EXPECT_EQ(engine.slaveFd(), -1);
    const std::string log = readFile(logPath);
    EXPECT_EQ(log.find("IN: uci\n"), std::string::npos) << "a command came back as engine output";
    EXPECT_EQ(log.find("IN: echo hello"), std::string::npos);
}

TEST_F(UCIProcessTest, EnvironmentSwitchForPseudoTerminal) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"TRUE", true}, {"Yes", true}, {"1", true}, {"0", false}, {"on", false}, {"", false}, {nullptr, false}};
    for (const auto& [value, expected] : cases) {
        ScopedEnv env("VELMORA_USE_PTY", value);
        EXPECT_EQ(UCIProcess::ptyRequestedByEnvironment(), expected) << (value ? value : "(unset)");
    }
    UCIProcess engine(fakeConfig({}, "Fk"), 10, false);
    EXPECT_EQ(engine.instanceID().size(), 7u);
    EXPECT_EQ(engine.instanceID().substr(0, 3), "Fk-");
    UCIProcess longName(fakeConfig({}, "Stockfish 17 NNUE"), 10, false);
    EXPECT_EQ(longName.instanceID().substr(0, 9), "Stockfis-");
}

TEST_F(UCIProcessTest, OddOutputIsFramedAndCleaned) {
    struct Case {
        std::vector<std::string> arguments;
        bool pty;
    };
    // Each engine must still get through the handshake and its ready answer.
    const std::vector<Case> cases = {
        {{"crlf-ansi"}, false},     {{"crlf-ansi"}, true},           {{"invalid-utf8"}, false},
        {{"long-line", "3000000"}, false}, {{"long-line", "3000000"}, true}, {{"long-line", "900000"}, false},
        {{"slow-handshake"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.pty ? " pty" : ""));
        ScopedEnv env("VELMORA_USE_PTY", c.pty ? "1" : "0");
        UCIProcess engine(fakeConfig(c.arguments), 10, false);
        auto stream = run(engine.launch());
        converse(engine, stream);
        engine.sendCommand("isready");
        auto events = run(collectUntil(stream, until<UCIEvent::EngineReady>()));
        // The broken line yields nothing; only the ready answer arrives.
        ASSERT_EQ(events.size(), 1u);
        run(engine.terminate());
    }
}

TEST_F(UCIProcessTest, OutputLinesOfBothStreams) {
    struct Case {
        std::vector<std::string> commands; // sent before the "echo fence" command
        std::vector<UCIEvent> expected;    // before the fence's answer
        std::vector<std::string> logged;   // expected in the traffic log
        std::vector<std::string> notLogged;
    };
    using E = UCIEvent;
    const std::vector<Case> cases = {
        {{"say UCIOK"}, {E{E::UciOk{}}}, {"IN: UCIOK"}, {}},
        {{"warn UCIOK"}, {}, {"ERR: UCIOK"}, {}},
        {{"say \\e[1;32mreadyok\\e[0m"}, {E{E::EngineReady{}}}, {"IN: readyok"}, {}},
        {{"say    ", "warn   "}, {}, {}, {"IN: \n", "ERR: \n"}},
        {{"warn Segmentation fault (core dumped)", "warn Segmentation fault (core dumped)"},
         {E{E::Error{"stderr: Segmentation fault (core dumped)"}}}, {"ERR: Segmentation fault"}, {}},
        {{"warn broken pipe A", "warn broken pipe B", "warn broken pipe A"},
         {E{E::Error{"stderr: broken pipe A"}}, E{E::Error{"stderr: broken pipe B"}}, E{E::Error{"stderr: broken pipe A"}}}, {}, {}},
        {{"say Fatal Error: net missing"}, {E{E::Error{"stdout: Fatal Error: net missing"}}}, {"IN: Fatal Error"}, {}},
        {{"warn id name Side Channel"}, {E{E::IdName{"Side Channel"}}}, {}, {"ERR: id name"}},
        {{"say bestmove e2e4"}, {E{E::BestMove{"e2e4", std::nullopt}}}, {"IN: bestmove e2e4"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands.front());
        UCIProcess engine(fakeConfig({"obedient"}), 10, true);
        auto stream = run(engine.launch());
        for (const auto& command : c.commands) engine.sendCommand(command);
        // stderr is not ordered against stdout: let it arrive before the fence is asked for.
        for (int i = 0; i < 20; ++i) pumpOnce(&clock);
        engine.sendCommand("echo fence");
        auto events = run(collectUntil(stream, [](const UCIEvent& e) {
            auto* info = e.as<UCIEvent::Info>();
            return info && info->fields.string == "echo fence";
        }));
        events.pop_back();
        EXPECT_EQ(events, c.expected);
        const QString logPath = engine.logFilePath();
        run(engine.terminate());
        const std::string log = readFile(logPath);
        for (const auto& text : c.logged) EXPECT_NE(log.find(text), std::string::npos) << text;
        for (const auto& text : c.notLogged) EXPECT_EQ(log.find(text), std::string::npos) << text;
    }
}

TEST_F(UCIProcessTest, FinalLineWithoutLineFeedIsDelivered) {
    UCIProcess engine(fakeConfig({"no-final-lf"}), 10, false);
    auto stream = run(engine.launch());
    engine.sendCommand("isready");
    auto events = run(collectUntil(stream, nullptr));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].is<UCIEvent::EngineReady>());
    EXPECT_TRUE(events[1].is<UCIEvent::Terminated>());
    EXPECT_TRUE(stream->isFinished());
    run(engine.terminate()); // already stopped: only a debug message
}

TEST_F(UCIProcessTest, DyingEnginesAreReportedWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* command; // sent after launch, or none
        std::string reason;
        std::optional<std::string> errorEvent;
    };
    const std::vector<Case> cases = {
        {{"crash"}, "go depth 1", "Engine process terminated during startup (signal 11)", std::nullopt},
        {{"crash-start"}, nullptr, "Engine process terminated during startup (signal 11)", std::nullopt},
        {{"exit", "1"}, nullptr, "Engine process terminated during startup (exit status 1)", std::nullopt},
        {{"fatal-stderr"}, nullptr, "Fatal error: could not load network", "stderr: Fatal error: could not load network"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        UCIProcess engine(fakeConfig(c.arguments), 10, true);
        auto stream = run(engine.launch());
        if (c.command) {
            try {
                engine.sendCommand(c.command);
            } catch (const UCIError&) {
                // the engine may already be gone
            }
        }
        auto events = run(collectUntil(stream, nullptr));
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(events.back().is<UCIEvent::Terminated>());
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.template is<UCIEvent::Terminated>(); }), 1);
        auto* error = find<UCIEvent::Error>(events);
        EXPECT_EQ(error ? std::optional<std::string>(error->message) : std::nullopt, c.errorEvent);
        EXPECT_EQ(engine.startupFailureReason(), c.reason);
        EXPECT_TRUE(pumpUntil([&] { return !engine.status().isRunning(); }, &clock));
    }
}

TEST_F(UCIProcessTest, StubbornEnginesAreForcedToStop) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ignore-quit", "Engine process terminated during startup (signal 15)"},
        {"ignore-sigterm", "Engine process terminated during startup (signal 9)"},
    };
    for (const auto& [mode, reason] : cases) {
        SCOPED_TRACE(mode);
        UCIProcess engine(fakeConfig({mode}), 10, false);
        auto stream = run(engine.launch());
        converse(engine, stream);
        const auto started = clock.monotonicMs();
        run(engine.terminate());
        // The grace period of 3 s passes before any signal is sent.
        EXPECT_GE(clock.monotonicMs() - started, 3000);
        EXPECT_FALSE(engine.processIsRunning());
        EXPECT_TRUE(stream->isFinished());
        EXPECT_EQ(engine.startupFailureReason(), reason);
    }
}

TEST_F(UCIProcessTest, BurstsOfInfoLinesArriveCompleteAndInOrder) {
    for (const char* pty : {"0", "1"}) {
        SCOPED_TRACE(pty);
        ScopedEnv env("VELMORA_USE_PTY", pty);
        UCIProcess engine(fakeConfig({"flood", "20000"}), 10, false);
        auto stream = run(engine.launch());
        engine.sendCommand("go infinite");
        auto events = run(collectUntil(stream, until<UCIEvent::BestMove>()));
        ASSERT_EQ(events.size(), 20001u);
        for (size_t i = 0; i < 20000; ++i) {
            auto* info = events[i].as<UCIEvent::Info>();
            ASSERT_TRUE(info);
            ASSERT_EQ(info->fields.nodes, static_cast<std::int64_t>(i) * 1000);
        }
        run(engine.terminate());
    }
}

TEST_F(UCIProcessTest, TheTrafficLogStopsAtItsCap) {
    // About 150 bytes a line: the flood passes the cap after some 110,000 lines.
    UCIProcess engine(fakeConfig({"flood", "150000"}, "Flooding"), 10, true);
    auto stream = run(engine.launch());
    const QString logPath = engine.logFilePath();
    ASSERT_FALSE(logPath.isEmpty());
    engine.sendCommand("go infinite");
    auto drain = [](std::shared_ptr<UCIEventStream> events) -> QCoro::Task<int> {
        int infos = 0;
        while (auto event = co_await events->next()) {
            if (event->is<UCIEvent::BestMove>()) break;
            ++infos;
        }
        co_return infos;
    };
    EXPECT_EQ(run(drain(stream)), 150000);
    run(engine.terminate());
    const std::string log = readFile(logPath);
    EXPECT_LE(static_cast<qint64>(log.size()), EngineLogFile::maxBytes + 16);
    EXPECT_GT(static_cast<qint64>(log.size()), EngineLogFile::maxBytes - 1000);
    const std::string marker = "[log truncated]\n";
    ASSERT_GE(log.size(), marker.size());
    EXPECT_EQ(log.substr(log.size() - marker.size()), marker);
    EXPECT_EQ(log.find(marker), log.size() - marker.size());
    EXPECT_EQ(log.find("bestmove"), std::string::npos);
    EXPECT_EQ(log.find("OUT: quit"), std::string::npos);
}

TEST_F(UCIProcessTest, HostileLinesAreReadPromptly) {
    struct Case {
        const char* command; // the fake engine prints one line made from it
        std::function<void(const UCIEvent&)> check;
    };
    const std::vector<Case> cases = {
        // 100,000 choices in one line: reading it must not take quadratic time.
        {"say-many 100000 option name Big type combo default x| var x",
         [](const UCIEvent& e) {
             auto* option = e.as<UCIEvent::Option>();
             ASSERT_TRUE(option);
             EXPECT_EQ(option->definition.name, "Big");
             ASSERT_TRUE(option->definition.choices);
             EXPECT_EQ(option->definition.choices->size(), 100000u);
         }},
        // A 100 KB token is no move: the search ends without a best move.
        {"say-many 100000 bestmove |a",
         [](const UCIEvent& e) {
             auto* best = e.as<UCIEvent::BestMove>();
             ASSERT_TRUE(best);
             EXPECT_EQ(best->move, "(none)");
             EXPECT_EQ(best->ponder, std::nullopt);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        UCIProcess engine(fakeConfig({"obedient"}), 10, true);
        auto stream = run(engine.launch());
        QElapsedTimer timer;
        timer.start();
        engine.sendCommand(c.command);
        engine.sendCommand("echo fence");
        auto events = run(collectUntil(stream, until<UCIEvent::Info>()));
        // Generous for sanitizers and a busy machine; the quadratic reading took 24 s unsanitised.
        EXPECT_LT(timer.elapsed(), 5000);
        ASSERT_EQ(events.size(), 2u);
        c.check(events.front());
        run(engine.terminate());
    }
}

TEST_F(UCIProcessTest, AFullStreamHoldsTheEngineBackUntilItIsRead) {
    UCIProcess engine(fakeConfig({"torrent"}), 10, false);
    auto stream = run(engine.launch());
    engine.sendCommand("go infinite");
    // Nobody reads: the engine waits in its pipe instead of the events piling up.
    for (int i = 0; i < 200; ++i) pumpOnce(&clock);
    EXPECT_GE(stream->buffered(), UCIEventStream::capacity);
    EXPECT_LT(stream->buffered(), 2 * UCIEventStream::capacity);
    // Reading goes on where it stopped, line after line.
    std::int64_t lastNodes = -100; // the engine counts 0, 100, 200, ...
    bool inOrder = true;
    auto events = run(collectUntil(stream, [&, seen = 0](const UCIEvent& e) mutable {
        if (auto* info = e.as<UCIEvent::Info>(); info && info->fields.nodes) {
            inOrder = inOrder && *info->fields.nodes == lastNodes + 100;
            lastNodes = *info->fields.nodes;
        }
        return ++seen == 5 * static_cast<int>(UCIEventStream::capacity);
    }));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(lastNodes, static_cast<std::int64_t>(events.size() - 1) * 100);
    run(engine.terminate());
}

TEST_F(UCIProcessTest, StderrCarriesUCILinesToo) {
    UCIProcess engine(fakeConfig({"stderr-uci"}), 10, true);
    auto stream = run(engine.launch());
    engine.sendCommand("go depth 1");
    // The two streams are not ordered against each other: wait for the stderr line itself.
    auto events = run(collectUntil(stream, [](const UCIEvent& e) {
        auto* info = e.as<UCIEvent::Info>();
        return info && info->fields.depth == 3;
    }));
    EXPECT_EQ(events.back().as<UCIEvent::Info>()->fields.pv, std::vector<std::string>{"e2e4"});
    const QString logPath = engine.logFilePath();
    run(engine.terminate());
    EXPECT_EQ(readFile(logPath).find("depth 3"), std::string::npos) << "a UCI line on stderr went to the log";
}

TEST_F(UCIProcessTest, LaunchAndCommandErrors) {
    auto missing = fakeConfig({});
    missing.executablePath = "/nonexistent/engine";
    UCIProcess notThere(missing, 10, false);
    try {
        run(notThere.launch());
        ADD_FAILURE() << "a missing engine started";
    } catch (const UCIError& e) {
        EXPECT_EQ(e.kind(), UCIError::Kind::launchFailed);
    }
    EXPECT_FALSE(notThere.status().isRunning());
    run(notThere.terminate());

    auto unnamed = fakeConfig({});
    unnamed.displayName = " ";
    UCIProcess noName(unnamed, 10, false);
    try {
        run(noName.launch());
        ADD_FAILURE();
    } catch (const UCIError& e) {
        EXPECT_STREQ(e.what(), "Engine configuration error: Display name cannot be empty");
    }

    UCIProcess engine(fakeConfig({"obedient"}), 10, true);
    EXPECT_THROW(engine.sendCommand("uci"), UCIError);
    auto stream = run(engine.launch());
    try {
        run(engine.launch());
        ADD_FAILURE();
    } catch (const UCIError& e) {
        EXPECT_STREQ(e.what(), "Engine configuration error: Engine already running");
    }
    for (const char* smuggled : {"setoption name Hash value 1\nquit", "isready\r"}) {
        try {
            engine.sendCommand(smuggled);
            ADD_FAILURE() << smuggled;
        } catch (const UCIError& e) {
            EXPECT_EQ(e.kind(), UCIError::Kind::configurationError);
        }
    }
    engine.sendCommand("setoption name API Key value hunter2");
    engine.sendCommand("setoption name Hash value 32");
    converse(engine, stream); // the refused commands never reached the engine
    const QString logPath = engine.logFilePath();
    run(engine.terminate());
    const std::string log = readFile(logPath);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_NE(log.find("OUT: setoption name API Key value ********\n"), std::string::npos);
    EXPECT_NE(log.find("OUT: setoption name Hash value 32\n"), std::string::npos);
}

TEST_F(UCIProcessTest, EnginesThatStartInAnotherFolderWithTheirOwnEnvironment) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string canonical = std::filesystem::canonical(folder.path().toStdString()).string();
    ScopedEnv inherited("VELMORA_INHERITED_VALUE", "from the parent");
    struct Case {
        std::optional<std::string> workingDirectory;
        std::optional<std::map<std::string, std::string>> environment;
        std::vector<std::string> answers; // to "pwd", then the "getenv" questions below
    };
    const std::string here = std::filesystem::current_path().string();
    const std::vector<Case> cases = {
        {canonical,
         std::map<std::string, std::string>{{"VELMORA_TEST_VALUE", "1 2"}, {"VELMORA_INHERITED_VALUE", "replaced"}},
         {"cwd " + canonical, "env VELMORA_TEST_VALUE=1 2", "env VELMORA_INHERITED_VALUE=replaced"}},
        {std::nullopt, std::nullopt,
         {"cwd " + here, "env VELMORA_TEST_VALUE unset", "env VELMORA_INHERITED_VALUE=from the parent"}},
        // An environment of its own adds to the inherited one.
        {"", std::map<std::string, std::string>{{"VELMORA_TEST_VALUE", ""}},
         {"cwd " + here, "env VELMORA_TEST_VALUE=", "env VELMORA_INHERITED_VALUE=from the parent"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.front());
        auto config = fakeConfig({"obedient"});
        config.workingDirectory = c.workingDirectory;
        config.environment = c.environment;
        UCIProcess engine(config, 10, false);
        auto stream = run(engine.launch());
        for (const char* question : {"pwd", "getenv VELMORA_TEST_VALUE", "getenv VELMORA_INHERITED_VALUE"})
            engine.sendCommand(question);
        std::vector<std::string> answers;
        run(collectUntil(stream, [&](const UCIEvent& e) {
            if (auto* info = e.as<UCIEvent::Info>(); info && info->fields.string) answers.push_back(*info->fields.string);
            return answers.size() == 3;
        }));
        EXPECT_EQ(answers, c.answers);
        converse(engine, stream);
        run(engine.terminate());
    }
}

TEST(UCIProcessTextTest, FatalMessagesAndControlSequences) {
    for (const char* fatal : {"Segmentation Fault (core dumped)", "CONNECTION REFUSED", "Broken pipe", "fatal error: x"})
        EXPECT_TRUE(UCIProcess::isFatalStderrMessage(fatal)) << fatal;
    for (const char* harmless : {"info string NNUE loaded", "warning: slow disk"})
        EXPECT_FALSE(UCIProcess::isFatalStderrMessage(harmless)) << harmless;
    EXPECT_EQ(UCIProcess::stripANSI("\x1b[1;32mreadyok\x1b[0m"), "readyok");
    EXPECT_EQ(UCIProcess::stripANSI("\x1b[?25lx\x1b[2 q"), "x");
    EXPECT_EQ(UCIProcess::stripANSI("a\x1b[12"), "a\x1b[12");
    EXPECT_EQ(UCIProcess::stripANSI("\x1b]0;title"), "\x1b]0;title");
}

} // namespace
