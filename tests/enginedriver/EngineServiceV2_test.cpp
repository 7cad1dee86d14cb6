// The standalone engine service: its records, a run against the fake engine, and termination.
#include "DriverTestSupport.h"
#include <QFile>

#include "engine/EngineServiceV2.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

TEST(EngineServiceV2Records, LineIdentityAndReplacement) {
    const EngineScoreV2 cp{EngineScoreV2::Kind::cp, 10};
    PVLineV2 line(2, 18, cp, {"e2e4"});
    EXPECT_EQ(line.id, "2-18");
    EXPECT_EQ(PVLineV2(2, 18, cp, {}).id, line.id);

    auto timed = [&](int multipv, int depth, std::optional<std::int64_t> time) {
        PVLineV2 l(multipv, depth, cp, {});
        l.timeMs = time;
        return l;
    };
    struct Case {
        PVLineV2 newer, older;
        bool replaces;
    };
    const std::vector<Case> cases = {
        {timed(1, 20, 5), timed(1, 19, 900), true},
        {timed(1, 19, 900), timed(1, 20, 5), false},
        {timed(1, 20, std::nullopt), timed(1, 20, 50), true},
        {timed(1, 20, 50), timed(1, 20, std::nullopt), true},
        {timed(1, 20, 60), timed(1, 20, 50), true},
        {timed(1, 20, 40), timed(1, 20, 50), false},
        {timed(2, 30, 90), timed(1, 20, 50), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.newer.shouldReplace(c.older), c.replaces) << c.newer.id << " over " << c.older.id;
}

TEST(EngineServiceV2Records, ConfigurationJSON) {
    const auto decoded = EngineConfiguration::fromJSON(nlohmann::json::parse(
        R"({"name":"SF","command":"stockfish","options":{"Hash":"64"},"logging":false,"sendHistory":true,"extra":1})"));
    EXPECT_EQ(decoded.workingDirectory, std::nullopt);
    EXPECT_EQ(decoded.options.at("Hash"), "64");
    EXPECT_THROW(EngineConfiguration::fromJSON(
                     nlohmann::json::parse(R"({"name":"SF","command":"stockfish","options":{},"logging":false})")),
                 JSONDecodeError);
    EXPECT_FALSE(EngineConfiguration().toJSON().contains("workingDirectory"));
    EngineConfiguration withDir;
    withDir.workingDirectory = "/tmp";
    EXPECT_EQ(EngineConfiguration::fromJSON(withDir.toJSON()), withDir);
}

class EngineServiceV2Test : public VirtualTimeDriverTest {
protected:
    EngineConfiguration fake(const std::string& mode) {
        EngineConfiguration c;
        c.name = "Fake";
        // The service runs a command without arguments: a tiny wrapper picks the mode.
        const QString script = commandLogDir.path() + "/engine-" + QString::fromStdString(mode);
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("#!/bin/sh\nexec ") + DRIVER_FAKE_ENGINE_PATH + " " + QByteArray::fromStdString(mode) + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        c.command = script.toStdString();
        c.options = {{"Hash", "32"}, {"Unknown", "1"}};
        return c;
    }
    long count(const std::string& command) const {
        auto all = commands();
        return std::count(all.begin(), all.end(), command);
    }
};

TEST_F(EngineServiceV2Test, RunsAnAnalysisAndQuitsGracefully) {
    EngineServiceV2 service(fake("obedient"));
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(waitFor([&] { return service.state() == EngineState::idle; }));
    EXPECT_EQ(service.meta().name, "Fake Engine 2");
    std::optional<EngineAnalysisResult> result;
    service.analyze("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 2,
                    [&](const EngineAnalysisResult& r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(result->bestMove, "e2e4");
    ASSERT_EQ(service.pvLines().size(), 1u);
    EXPECT_EQ(service.pvLines()[0].pvSAN, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_DOUBLE_EQ(result->evaluation, 0.2);

    service.terminateEngine(false);
    EXPECT_EQ(service.state(), EngineState::terminated);
    EXPECT_TRUE(service.pvLines().empty());
    ASSERT_TRUE(waitFor([&] { return count("quit") == 1; }));
    EXPECT_EQ(count("setoption name Hash value 32"), 1);
    EXPECT_EQ(count("setoption name MultiPV value 2"), 1);
    service.terminateEngine(true); // already terminated: nothing happens
    EXPECT_EQ(service.state(), EngineState::terminated);
}

TEST_F(EngineServiceV2Test, EngineThatIgnoresQuitIsKilledHalfASecondLater) {
    EngineServiceV2 service(fake("ignore-quit"));
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(waitFor([&] { return service.state() == EngineState::idle; }));
    service.terminateEngine(false);
    ASSERT_TRUE(pumpUntil([&] { return count("quit") == 1; }, nullptr, {})); // real time only
    clock.advance(499ms);
    pumpOnce(nullptr, {});
    EXPECT_FALSE(childProcesses().empty());
    clock.advance(1ms);
    EXPECT_TRUE(pumpUntil([] { return childProcesses().empty(); }, nullptr, {}, 5s));
}

TEST_F(EngineServiceV2Test, ForcedTerminationSendsNoQuit) {
    EngineServiceV2 service(fake("obedient"));
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(waitFor([&] { return service.state() == EngineState::idle; }));
    service.terminateEngine(true);
    EXPECT_TRUE(pumpUntil([] { return childProcesses().empty(); }, nullptr, {}, 5s));
    EXPECT_EQ(count("quit"), 0);
}

TEST_F(EngineServiceV2Test, MissingCommandEndsTerminatedWithAnError) {
    EngineConfiguration c;
    c.command = "/nonexistent/engine";
    EngineServiceV2 service(c);
    service.start();
    ASSERT_TRUE(waitFor([&] { return service.state() == EngineState::terminated; }));
    ASSERT_TRUE(service.lastError());
    EXPECT_EQ(service.lastError()->kind(), EngineServiceError::Kind::launchFailed);
}

} // namespace
} // namespace velmora::test
