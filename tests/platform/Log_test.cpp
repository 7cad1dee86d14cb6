#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

struct Record {
    Log::Category category;
    LogKind kind;
    std::string message;
};

// Captures what reaches the back end and the standard-error copies.
class LogCapture {
public:
    LogCapture() {
        Log::setObserver([this](Log::Category c, LogKind k, const std::string& m) { records.push_back({c, k, m}); });
        Log::setErrorStream([this](const std::string& line) { errorLines.push_back(line); });
    }
    ~LogCapture() {
        Log::setObserver(nullptr);
        Log::setErrorStream(nullptr);
        applyDebugLoggingSetting(false);
    }
    std::vector<Record> records;
    std::vector<std::string> errorLines;
};

} // namespace

TEST(Log, LevelGateByKind) {
    struct Case {
        bool debugSetting;
        LogKind kind;
        bool passes;
    };
    const Case cases[] = {
        {false, LogKind::Debug, false}, {false, LogKind::Info, true}, {false, LogKind::Error, true},
        {true, LogKind::Debug, true},   {true, LogKind::Info, true},  {true, LogKind::Error, true},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        applyDebugLoggingSetting(c.debugSetting);
        VLOG_AT(c.kind, Log::Category::Engine, "x");
        EXPECT_EQ(capture.records.size(), c.passes ? 1u : 0u) << int(c.kind) << " setting " << c.debugSetting;
    }
}

TEST(Log, TextIsNotBuiltWhenGated) {
    LogCapture capture;
    applyDebugLoggingSetting(false);
    int built = 0;
    auto text = [&] {
        ++built;
        return std::string("expensive");
    };
    VLOG_DEBUG(Log::Category::App, text());
    EXPECT_EQ(built, 0);
    VLOG_INFO(Log::Category::App, text());
    EXPECT_EQ(built, 1);
}

TEST(Log, PrefixAndErrorCopy) {
    LogCapture capture;
    const int line = __LINE__ + 1;
    VLOG_ERROR(Log::Category::Database, QStringLiteral("[DatabaseService] broke ✗"));
    ASSERT_EQ(capture.records.size(), 1u);
    const std::string expected = "[Log_test.cpp:" + std::to_string(line) + "] [DatabaseService] broke ✗";
    EXPECT_EQ(capture.records[0].message, expected);
    EXPECT_EQ(capture.records[0].category, Log::Category::Database);
    ASSERT_EQ(capture.errorLines.size(), 1u);
    EXPECT_EQ(capture.errorLines[0], "[ERROR] " + expected + "\n");

    VLOG_INFO(Log::Category::UI, "plain");
    EXPECT_EQ(capture.errorLines.size(), 1u) << "only errors are copied to standard error";
}

TEST(Log, FormattedVariants) {
    LogCapture capture;
    VLOG_INFOF(Log::Category::Engine, "[UCI] {} ready after {} ms", "stockfish", 12);
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_NE(capture.records[0].message.find("] [UCI] stockfish ready after 12 ms"), std::string::npos);
}

TEST(Log, CategoryNames) {
    const std::pair<Log::Category, std::string> names[] = {
        {Log::Category::App, "App"},         {Log::Category::UI, "UI"},         {Log::Category::ViewModel, "ViewModel"},
        {Log::Category::Service, "Service"}, {Log::Category::Database, "Database"}, {Log::Category::Engine, "Engine"},
        {Log::Category::Commands, "Commands"}};
    for (const auto& [category, name] : names) EXPECT_EQ(Log::categoryName(category), name);
    EXPECT_EQ(Log::subsystem(), "Velmora"); // the test program has no application identifier
}

TEST(Log, RateLimitedDebugCountsAlwaysAndLogsEveryHundredth) {
    LogCapture capture;
    applyDebugLoggingSetting(false);
    for (int i = 0; i < 150; ++i) VelmoraLog::rateLimitedDebug(std::string("rlKey"), std::string("m"));
    EXPECT_TRUE(capture.records.empty());
    EXPECT_EQ(VelmoraLog::debugLogCount("rlKey"), 150);
    EXPECT_EQ(VelmoraLog::debugLogCount("RLKEY"), 0) << "the counter keeps the caller's case";

    applyDebugLoggingSetting(true);
    for (int i = 150; i < 250; ++i) VelmoraLog::rateLimitedDebug(std::string("rlKey"), std::string("query"));
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_NE(capture.records[0].message.find("] [RLKEY-DEBUG] (201/100) query"), std::string::npos)
        << capture.records[0].message;
    EXPECT_EQ(capture.records[0].category, Log::Category::Service);
}

TEST(Log, RateLimitedDebugFirstCallLogs) {
    LogCapture capture;
    applyDebugLoggingSetting(true);
    VelmoraLog::rateLimitedDebug(QStringLiteral("db"), QStringLiteral("first"));
    VelmoraLog::rateLimitedDebug(QStringLiteral("db"), QStringLiteral("second"));
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_NE(capture.records[0].message.find("[DB-DEBUG] (1/100) first"), std::string::npos);
}

TEST(Log, RateLimitCountersAreThreadSafe) {
    applyDebugLoggingSetting(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) VelmoraLog::rateLimitedDebug(std::string("threaded"), std::string("m"));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(VelmoraLog::debugLogCount("threaded"), 8000);
}

TEST(Log, UncaughtExceptionReport) {
    LogCapture capture;
    Log::logUncaughtException("std::runtime_error", std::nullopt, std::nullopt, {"frame0", "frame1"});
    ASSERT_EQ(capture.records.size(), 2u);
    EXPECT_NE(capture.records[0].message.find("] Uncaught NSException: std::runtime_error reason=nil userInfo=nil"), std::string::npos);
    EXPECT_NE(capture.records[1].message.find("] CallStack: frame0\nframe1"), std::string::npos);
    EXPECT_EQ(capture.records[0].kind, LogKind::Error);
    EXPECT_EQ(capture.errorLines.size(), 2u);

    capture.records.clear();
    Log::logUncaughtException("E", std::string("bad"), std::string("{k=v}"), {});
    EXPECT_NE(capture.records[0].message.find("Uncaught NSException: E reason=bad userInfo={k=v}"), std::string::npos);
}
