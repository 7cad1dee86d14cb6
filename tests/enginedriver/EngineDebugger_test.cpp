// The engine I/O debugger and its building blocks.
#include <gtest/gtest.h>

#include "engine/EngineDebugger.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

TEST(LineFramer, Framing) {
    struct Case {
        const char* name;
        int maxLength;
        std::vector<QByteArray> chunks;
        Lines lines;
        std::optional<std::string> leftover;
    };
    const std::vector<Case> cases = {
        {"crlf", 100, {"uciok\r\nreadyok\n"}, {"uciok", "readyok"}, std::nullopt},
        {"split", 100, {"info dep", "th 1\n"}, {"info depth 1"}, std::nullopt},
        {"lone lf", 100, {"\n"}, {""}, std::nullopt},
        {"crlf only", 100, {"\r\n"}, {""}, std::nullopt},
        {"one cr dropped", 100, {"a\r\r\n"}, {"a\r"}, std::nullopt},
        {"cr alone does not end", 100, {"abc\r"}, {}, "abc\r"},
        {"overlong rest keeps its end", 4, {"abcdefgh", "\n"}, {"efgh"}, std::nullopt},
        {"complete line is whole", 4, {"abcdefgh\n"}, {"abcdefgh"}, std::nullopt},
        {"invalid utf8", 100, {QByteArray("a\xff" "b\n")}, {"a\xEF\xBF\xBD" "b"}, std::nullopt},
    };
    for (const auto& c : cases) {
        LineFramer framer(c.maxLength);
        Lines got;
        for (const auto& chunk : c.chunks)
            for (auto& line : framer.feed(chunk)) got.push_back(line);
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_EQ(framer.leftoverString(), c.leftover) << c.name;
    }
    LineFramer framer(10);
    framer.feed("xyz");
    framer.reset();
    EXPECT_EQ(framer.leftoverString(), std::nullopt);
    EXPECT_EQ(hexdump(QByteArray("\x0a\xff\x41", 3)), "0a ff 41");
    EXPECT_EQ(hexdump({}), "");
}

TEST(DebugRingBuffer, KeepsTheNewest) {
    DebugRingBuffer<int> ring(3);
    for (int i = 1; i <= 5; ++i) ring.append(i);
    EXPECT_EQ(ring.count(), 3);
    EXPECT_EQ(ring.toArrayNewestFirst(), (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(ring.toArrayOldestFirst(), (std::vector<int>{3, 4, 5}));
    for (int capacity : {0, -4}) {
        DebugRingBuffer<int> tiny(capacity);
        tiny.append(1);
        tiny.append(2);
        EXPECT_EQ(tiny.capacity(), 1);
        EXPECT_EQ(tiny.toArrayNewestFirst(), std::vector<int>{2});
    }
}

TEST(EngineDebugger, ExpectedResponses) {
    const std::vector<std::pair<std::string, ExpectedResponse>> cases = {
        {"uci", ExpectedResponse::uciok},      {"UCI", ExpectedResponse::uciok},
        {"isready", ExpectedResponse::readyok}, {"go depth 20", ExpectedResponse::bestmove},
        {"  go", ExpectedResponse::bestmove},   {"stop", ExpectedResponse::bestmove},
        {"ucinewgame", ExpectedResponse::none}, {"position startpos", ExpectedResponse::none},
        {"quit", ExpectedResponse::none},       {"", ExpectedResponse::none},
        {"\tgo", ExpectedResponse::none},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(expectedResponseForCommand(command), expected) << command;
}

class DebuggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setInstance(&clock);
        Log::setErrorStream([](const std::string&) {});
    }
    void TearDown() override {
        Log::setErrorStream(nullptr);
        Clock::setInstance(nullptr);
    }
    CommandID send(EngineDebugger& debugger, const std::string& command, std::optional<double> timeout = std::nullopt) {
        auto id = debugger.recordStdin(command);
        debugger.beginCommand(*id, command, expectedResponseForCommand(command), debugger.state(), timeout);
        return *id;
    }
    std::map<std::uint64_t, bool> matched(const EngineDebugger& debugger) {
        std::map<std::uint64_t, bool> out;
        for (const auto& r : debugger.commandRecords()) out[r.id.raw] = out[r.id.raw] || r.matched;
        return out;
    }
    ManualClock clock;
};

TEST_F(DebuggerTest, AnswersCompleteTheNewestWaitingCommand) {
    EngineDebugger debugger;
    auto uci = send(debugger, "uci");
    debugger.recordStdout("uciok extra\n", {});
    EXPECT_FALSE(matched(debugger)[uci.raw]);
    debugger.recordStdout("  uciok  \n", {});
    EXPECT_TRUE(matched(debugger)[uci.raw]);

    auto ready1 = send(debugger, "isready");
    auto ready2 = send(debugger, "isready");
    debugger.recordStdout("readyok\n", {});
    EXPECT_FALSE(matched(debugger)[ready1.raw]);
    EXPECT_TRUE(matched(debugger)[ready2.raw]);

    auto go = send(debugger, "go depth 20");
    auto stop = send(debugger, "stop");
    debugger.recordStdout("bestmove\n", {});
    EXPECT_FALSE(matched(debugger)[stop.raw]);
    Lines seen;
    debugger.recordStdout("bestmove e2e4 ponder e7e5\n", [&](const std::string& l) { seen.push_back(l); });
    EXPECT_TRUE(matched(debugger)[stop.raw]);
    EXPECT_FALSE(matched(debugger)[go.raw]);
    EXPECT_EQ(seen, Lines{"bestmove e2e4 ponder e7e5"});
}

TEST_F(DebuggerTest, PairingSurvivesAWrappedCommandRing) {
    EngineDebugConfig config;
    config.cmdRingCapacity = 3;
    EngineDebugger debugger(config);
    auto uci = send(debugger, "uci");
    for (int i = 0; i < 5; ++i) send(debugger, "position startpos");
    debugger.recordStdout("uciok\n", {});
    const auto records = debugger.commandRecords();
    EXPECT_EQ(records.back().id, uci);
    EXPECT_TRUE(records.back().matched);
    EXPECT_EQ(records.back().command, "uci");
}

TEST_F(DebuggerTest, TimeoutsDumpAndEscalateByMode) {
    struct Case {
        EngineDebugMode mode;
        std::size_t errors;
    };
    for (const auto& c : std::vector<Case>{{EngineDebugMode::logOnly, 2}, {EngineDebugMode::assertOnly, 1},
                                           {EngineDebugMode::off, 1}, {EngineDebugMode::throwing, 2}}) {
        Lines errors;
        EngineDebugConfig config;
        config.mode = c.mode;
        EngineDebugger debugger(config, EngineLogger("velmora.test", "debug"));
        QtMessageHandler previous = qInstallMessageHandler(nullptr);
        static Lines* sink;
        sink = &errors;
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg) sink->push_back(text.toStdString());
        });
        send(debugger, "isready", 0); // at least 0.1 s
        clock.advance(99ms);
        EXPECT_TRUE(errors.empty());
        clock.advance(1ms);
        qInstallMessageHandler(previous);
        ASSERT_EQ(errors.size(), c.errors) << caseName(c.mode);
        EXPECT_EQ(errors[0].rfind("=== Timeout waiting for readyok (cmd: isready) ===", 0), 0u);
        if (c.mode == EngineDebugMode::logOnly) {
            EXPECT_EQ(errors[1], "Timeout for command 'isready' expecting readyok");
        }
    }
    // A command answered in time produces no report.
    EngineDebugger debugger;
    send(debugger, "isready", 1.0);
    debugger.recordStdout("readyok\n", {});
    clock.advance(5s);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(DebuggerTest, StateChangesAreChecked) {
    Lines logs;
    currentLogLevel = 1;
    Log::setObserver([&](Log::Category, LogKind, const std::string& m) { logs.push_back(m); });
    EngineDebugger debugger;
    debugger.setState(UCIDebugState::launching);
    debugger.setState(UCIDebugState::handshaking);
    debugger.setState(UCIDebugState::ready);
    debugger.setState(UCIDebugState::thinking);
    debugger.setState(UCIDebugState::stopping);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("[EngineDebug] Non-standard transition thinking -> stopping"), std::string::npos);
    EXPECT_EQ(debugger.state(), UCIDebugState::stopping);
    debugger.setState(UCIDebugState::terminated);
    debugger.setState(UCIDebugState::idle); // escalated, and taken
    EXPECT_EQ(debugger.state(), UCIDebugState::idle);
    Log::setObserver(nullptr);
    currentLogLevel = 2;
}

TEST_F(DebuggerTest, DumpOfANewDebuggerAndReset) {
    EngineDebugger debugger;
    EXPECT_EQ(debugger.diagnosticDump("x"), "=== x ===\nstate: idle\ninFlight: 0\nconfig: enabled=true mode=assertOnly\n"
                                            "-- recent IO (newest first) --\n-- commands (oldest first, last snapshot) --\n"
                                            "=== end dump ===");
    send(debugger, "uci", 5);
    debugger.recordStdout("partial", {});
    const auto dump = debugger.diagnosticDump("y");
    EXPECT_NE(dump.find("stdin> uci"), std::string::npos);
    EXPECT_NE(dump.find("-- stdout partial --\n'partial'"), std::string::npos);
    EXPECT_NE(dump.find("#1 [\u23F1pending] 'uci' expected=uciok elapsed=0.000s"), std::string::npos);
    EXPECT_NE(dump.find("#1 expecting=uciok age=-5.000s"), std::string::npos);
    debugger.reset();
    EXPECT_EQ(debugger.recordStdin("uci")->raw, 1u);
    EXPECT_EQ(clock.pendingTimers(), 0u);

    EngineDebugConfig off;
    off.enabled = false;
    EngineDebugger silent(off);
    EXPECT_FALSE(silent.recordStdin("uci"));
    EXPECT_TRUE(silent.ioEvents().empty());
}

} // namespace
} // namespace velmora
