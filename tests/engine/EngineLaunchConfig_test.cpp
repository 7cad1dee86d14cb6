#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "engine/EngineLaunchConfig.h"

using namespace velmora;
using namespace std::chrono_literals;

namespace {

std::string home() { return QDir::homePath().toStdString(); }

TEST(EnginePathResolverTest, ExpandsTildeAndEnvironmentReferences) {
    setenv("VELMORA_ENGINE_DIR", "/opt/engines", 1);
    unsetenv("VELMORA_NOT_SET");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"~/engines/sf", home() + "/engines/sf"},
        {"~", "~"},
        {"~root/sf", "~root/sf"},
        {"a/~/b", "a/~/b"},
        {"$HOME/sf", home() + "/sf"},
        {"${HOME}/sf", home() + "/sf"},
        {"$VELMORA_ENGINE_DIR/lc0", "/opt/engines/lc0"},
        {"${VELMORA_NOT_SET}/x", "${VELMORA_NOT_SET}/x"},
        {"/plain/path", "/plain/path"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EnginePathResolver::expandTildeAndEnv(in), out) << in;

    EXPECT_EQ(EnginePathResolver::resolvePath("sf", std::string("/opt/e")), "/opt/e/sf");
    EXPECT_EQ(EnginePathResolver::resolvePath("/usr/games/stockfish", std::string("/opt/e")), "/usr/games/stockfish");
    EXPECT_EQ(EnginePathResolver::resolvePath("sf", std::nullopt), QDir::currentPath().toStdString() + "/sf");
    EXPECT_EQ(EnginePathResolver::resolvePath("~", std::string("/w")), "/w/~");
}

TEST(EnginePathResolverTest, ValidatesLaunchFields) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string script = folder + "/wrapper";
    std::ofstream(script) << "#!/bin/sh\n";
    ::chmod(script.c_str(), 0644);

    EngineLaunchConfig missing;
    missing.executablePath = folder + "/none";
    try {
        EnginePathResolver::validateConfig(missing);
        ADD_FAILURE();
    } catch (const EngineServiceError& e) {
        EXPECT_STREQ(e.what(), "Chess engine executable not found");
    }
    EngineLaunchConfig wrapper;
    wrapper.executablePath = script;
    EXPECT_THROW(EnginePathResolver::validateConfig(wrapper), EngineServiceError);
    wrapper.allowNonExecutable = true;
    auto validated = EnginePathResolver::validateConfig(wrapper);
    EXPECT_FALSE(validated.isExecutable);
    EXPECT_EQ(validated.executableURL, script);

    EngineLaunchConfig fileAsFolder;
    fileAsFolder.executablePath = "/usr/games/stockfish";
    fileAsFolder.workingDirectory = script;
    try {
        EnginePathResolver::validateConfig(fileAsFolder);
        ADD_FAILURE();
    } catch (const EngineServiceError& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to launch engine: Working directory does not exist: " + script);
    }
    EngineLaunchConfig relative{"wrapper", {"-a"}, folder, {{"A", "1"}}, true};
    auto resolved = EnginePathResolver::validateConfig(relative);
    EXPECT_EQ(resolved.executableURL, script);
    EXPECT_EQ(resolved.workingDirectoryURL, folder);
    EXPECT_EQ(resolved.environment, (std::map<std::string, std::string>{{"A", "1"}}));
}

TEST(EnginePathResolverTest, ShellCommandsQuoteEveryUnsafeWord) {
    struct Case {
        std::string path;
        std::vector<std::string> arguments;
        std::optional<std::string> folder;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/opt/my engine/sf", {}, std::nullopt, "'/opt/my engine/sf'"},
        {"/opt/sf", {"--threads=4", "a-b"}, std::string("/opt/work-1"), "cd /opt/work-1 && /opt/sf --threads=4 a-b"},
        {"/opt/sf", {"it's", "a;rm -rf ~", "`id`", ""}, std::nullopt,
         "/opt/sf 'it'\"'\"'s' 'a;rm -rf ~' '`id`' "},
        {"/opt/sf", {"$HOME"}, std::nullopt, "/opt/sf '$HOME'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnginePathResolver::buildShellCommand(c.path, c.arguments, c.folder), c.expected) << c.expected;
}

TEST(EnginePathResolverTest, ConfiguresProcessesDirectlyOrThroughTheShell) {
    ValidatedLaunchConfig direct{"/usr/games/stockfish", {"x"}, std::string("/tmp"), {{"A", "1"}}, true, false};
    QProcess p1;
    direct.configureProcess(p1);
    EXPECT_EQ(p1.program(), "/usr/games/stockfish");
    EXPECT_EQ(p1.arguments(), QStringList{"x"});
    EXPECT_EQ(p1.workingDirectory(), "/tmp");
    EXPECT_EQ(p1.processEnvironment().keys(), QStringList{"A"});

    ValidatedLaunchConfig wrapper{"/opt/w rap", {"-v"}, std::string("/tmp"), {}, false, true};
    QProcess p2;
    wrapper.configureProcess(p2);
    EXPECT_EQ(p2.program(), "/bin/sh");
    EXPECT_EQ(p2.arguments(), (QStringList{"-lc", "cd /tmp && '/opt/w rap' -v"}));
    EXPECT_TRUE(p2.workingDirectory().isEmpty());

    ValidatedLaunchConfig refused{"/opt/w", {}, std::nullopt, {}, false, false};
    QProcess p3;
    EXPECT_THROW(refused.configureProcess(p3), EngineServiceError);
    EXPECT_TRUE(p3.program().isEmpty());
}

TEST(EngineTypeDetectorTest, ClassifiesEngines) {
    using T = EngineType;
    struct Case {
        std::string name, path;
        std::vector<std::string> options;
        T expected;
    };
    const std::vector<Case> cases = {
        {"LC0 v0.30", "/x/engine", {}, T::gpu},
        {"Leela", "/opt/Lc0/bin/engine", {}, T::gpu},
        {"X", "/x", {"WeightsFile"}, T::gpu},
        {"X", "/x", {"Use NNUE"}, T::nnue},
        {"X", "/x", {"EVALFILE"}, T::nnue},
        {"X", "/x", {"EvalFileSmall"}, T::classic},
        {"Stockfish", "/usr/games/stockfish", {}, T::classic},
        {"X", "/x", {"EvalFile", "Backend"}, T::gpu},
    };
    for (const auto& c : cases) EXPECT_EQ(EngineTypeDetector::detectEngineType(c.name, c.path, c.options), c.expected) << c.name;
    EXPECT_EQ(EngineTimeouts{}, EngineTimeouts::classic);
    EXPECT_EQ(EngineTypeDetector::timeouts(T::nnue), EngineTimeouts::nnue);
    EXPECT_EQ(EngineTypeDetector::timeouts(T::gpu).uciTimeout, 90s);
    EXPECT_EQ(EngineTypeDetector::timeouts(T::classic).optionApplyTimeout, 15s);
}

} // namespace
