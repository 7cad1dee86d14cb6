// Stockfish set-up with injected tools: nothing here runs the privilege prompt.
#include <QFile>

#include "DriverTestSupport.h"
#include "engine/StockfishInstallerService.h"

namespace velmora::test {
namespace {

class StockfishInstallerTest : public ::testing::Test {
protected:
    QString makeFile(const QString& name, bool executable) {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    StockfishInstallerService::Tools tools(std::optional<QString> installedPath = std::nullopt) {
        StockfishInstallerService::Tools t;
        t.stockfishCandidates = {dir.path() + "/candidate-stockfish"};
        t.findInPath = [this](const QString& name) -> std::optional<QString> {
            if (auto it = path.find(name); it != path.end()) return it->second;
            return std::nullopt;
        };
        t.runProcess = [this, installedPath](QString program, QStringList arguments) -> QCoro::Task<StockfishToolResult> {
            ran.push_back((QStringList{program} + arguments).join(' '));
            if (startError) throw std::runtime_error("cannot start");
            if (installedPath && toolResult.status == 0) makeFile(QFileInfo(*installedPath).fileName(), true);
            co_return toolResult;
        };
        return t;
    }
    QTemporaryDir dir;
    TestRegistry registry;
    std::map<QString, QString> path{{"pkexec", "/usr/bin/pkexec"}, {"apt-get", "/usr/bin/apt-get"}};
    StockfishToolResult toolResult;
    bool startError = false;
    QStringList ran;
};

TEST_F(StockfishInstallerTest, UsableDefaultEngine) {
    StockfishInstallerService service(tools(), &registry);
    EXPECT_FALSE(service.hasUsableDefaultEngine());
    auto engine = engineConfig("Stockfish", makeFile("sf", false).toStdString());
    registry.list = {engine};
    registry.defaultID = engine.id;
    EXPECT_FALSE(service.hasUsableDefaultEngine()); // no execute permission
    registry.list[0].allowNonExecutable = true;
    EXPECT_TRUE(service.hasUsableDefaultEngine());
    QFile::remove(QString::fromStdString(engine.executablePath));
    EXPECT_FALSE(service.hasUsableDefaultEngine());
}

TEST_F(StockfishInstallerTest, InstallRunsTheShownCommandAndRegistersTheEngine) {
    const QString installed = dir.path() + "/candidate-stockfish";
    StockfishInstallerService service(tools(installed), &registry);
    QStringList progress;
    run(service.installUsingPackageManagerAndConfigure([&](const QString& p) { progress << p; }), nullptr, {});
    EXPECT_EQ(ran, QStringList{"/usr/bin/pkexec apt-get install -y stockfish"});
    EXPECT_EQ(StockfishInstallerService::installCommandText(), "pkexec apt-get install -y stockfish");
    EXPECT_EQ(progress, (QStringList{"Looking for the package installer\u2026",
                                     "Installing Stockfish (this can take a minute)\u2026", "Locating installed Stockfish\u2026",
                                     "Configuring Velmora to use Stockfish\u2026", "Stockfish is installed and set as default."}));
    ASSERT_EQ(registry.list.size(), 1u);
    EXPECT_EQ(registry.list[0].displayName, "Stockfish");
    EXPECT_EQ(registry.list[0].executablePath, installed.toStdString());
    EXPECT_EQ(registry.defaultID, registry.list[0].id);
}

TEST_F(StockfishInstallerTest, InstallFailures) {
    struct Case {
        const char* name;
        bool noPkexec;
        bool startError;
        StockfishToolResult result;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no pkexec", true, false, {}, StockfishInstallerError::packageInstallerNotFound().what()},
        {"cannot start", false, true, {}, "cannot start"},
        {"blank output", false, false, {100, "  \n", ""}, "Stockfish installation failed."},
        {"error output", false, false, {100, "out", "  E: Unable to locate package\n"},
         "Stockfish installation failed: E: Unable to locate package"},
        {"dismissed prompt", false, false, {126, "", ""}, "Stockfish installation failed."},
        {"nothing found afterwards", false, false, {0, "", ""},
         "Stockfish installed but executable path could not be located automatically."},
    };
    for (const auto& c : cases) {
        if (c.noPkexec) path.erase("pkexec");
        else path["pkexec"] = "/usr/bin/pkexec";
        startError = c.startError;
        toolResult = c.result;
        StockfishInstallerService service(tools(), &registry);
        try {
            run(service.installUsingPackageManagerAndConfigure({}), nullptr, {});
            ADD_FAILURE() << c.name;
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.message) << c.name;
        }
        EXPECT_TRUE(registry.list.empty()) << c.name;
    }
}

TEST_F(StockfishInstallerTest, DetectionPrefersCandidatesThenPath) {
    StockfishInstallerService service(tools(), &registry);
    EXPECT_EQ(run(service.detectInstalledStockfishPath(), nullptr, {}), std::nullopt);
    path["stockfish"] = makeFile("on-path", true);
    EXPECT_EQ(run(service.detectInstalledStockfishPath(), nullptr, {}), path["stockfish"]);
    const QString candidate = makeFile("candidate-stockfish", true);
    EXPECT_EQ(run(service.detectInstalledStockfishPath(), nullptr, {}), candidate);
}

TEST_F(StockfishInstallerTest, ExistingExecutableRegistration) {
    StockfishInstallerService service(tools(), &registry);
    for (const QString& bad : {QString("   "), dir.path() + "/missing", makeFile("plain", false)}) {
        try {
            service.installFromExistingExecutable(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const StockfishInstallerError& error) {
            EXPECT_STREQ(error.what(), "The selected file is not a valid executable.");
        }
    }
    EXPECT_EQ(service.pickExistingExecutable(), std::nullopt); // cancelled dialog

    auto old = engineConfig("My STOCKFISH build", "/old/path");
    old.allowNonExecutable = true;
    old.arguments = {"--flag"};
    auto other = engineConfig("Komodo", "/k");
    registry.list = {other, old};
    const QString exe = makeFile("sf", true);
    service.installFromExistingExecutable(exe);
    ASSERT_EQ(registry.list.size(), 2u);
    EXPECT_EQ(registry.list[1].executablePath, exe.toStdString());
    EXPECT_FALSE(registry.list[1].allowNonExecutable);
    EXPECT_EQ(registry.list[1].arguments, std::vector<std::string>{"--flag"});
    EXPECT_EQ(registry.defaultID, old.id);

    registry.defaultID = other.id;
    service.installFromExistingExecutable(exe); // same path again: only made the default
    EXPECT_EQ(registry.list.size(), 2u);
    EXPECT_EQ(registry.defaultID, old.id);
}

TEST(StockfishInstallerTools, ChattyToolDoesNotBlockOnFullPipes) {
    auto tools = StockfishInstallerService::Tools::standard();
    auto result = run(tools.runProcess("/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\\\0' x; "
                                                         "head -c 300000 /dev/zero | tr '\\\\0' y >&2; exit 3"}),
                      nullptr, {});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.standardOutput.size(), 300000u);
    EXPECT_EQ(result.standardError.size(), 300000u);
    try {
        run(tools.runProcess("/nonexistent/tool", {}), nullptr, {});
        ADD_FAILURE() << "a missing tool started";
    } catch (const std::runtime_error& error) {
        EXPECT_STRNE(error.what(), "task did not finish in time");
    }
}

} // namespace
} // namespace velmora::test
