#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "engine/EngineConfig.h"
#include "platform/JSONFileWriter.h"

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class EngineConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        executable = file("engine", 0755);
        plainFile = file("wrapper.txt", 0644);
    }
    std::string file(const std::string& name, mode_t mode) {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
        return path;
    }
    EngineConfig config(std::string path) const {
        EngineConfig c = EngineConfig::suggestedConfiguration(path, EngineDate(std::chrono::seconds(1700000000)));
        c.displayName = "Engine";
        return c;
    }
    static std::vector<EngineConfigError::Kind> kinds(const std::vector<EngineConfigError>& errors) {
        std::vector<EngineConfigError::Kind> out;
        for (const auto& e : errors) out.push_back(e.kind);
        return out;
    }

    QTemporaryDir dir;
    std::string executable, plainFile;
};

using K = EngineConfigError::Kind;

TEST_F(EngineConfigTest, ValidationReportsProblemsInOrder) {
    struct Case {
        const char* what;
        std::function<void(EngineConfig&)> change;
        std::vector<K> expected;
    };
    const std::vector<Case> cases = {
        {"valid", [](EngineConfig&) {}, {}},
        {"blank name", [](EngineConfig& c) { c.displayName = " \t\n"; }, {K::emptyDisplayName}},
        {"blank path", [](EngineConfig& c) { c.executablePath = "   "; }, {K::emptyExecutablePath}},
        {"missing file", [](EngineConfig& c) { c.executablePath += ".missing"; }, {K::executableNotFound}},
        {"not executable", [&](EngineConfig& c) { c.executablePath = plainFile; }, {K::executableNotExecutable}},
        {"wrapper allowed", [&](EngineConfig& c) { c.executablePath = plainFile; c.allowNonExecutable = true; }, {}},
        {"empty working directory", [](EngineConfig& c) { c.workingDirectory = ""; }, {}},
        {"working directory is a file", [&](EngineConfig& c) { c.workingDirectory = plainFile; }, {}},
        {"missing working directory", [&](EngineConfig& c) { c.workingDirectory = plainFile + ".nowhere"; },
         {K::workingDirectoryNotFound}},
        {"overrides without definitions are not checked",
         [](EngineConfig& c) { c.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeBool(true)); }, {}},
        {"all at once",
         [](EngineConfig& c) {
             c.displayName = "";
             c.executablePath = "";
             c.workingDirectory = "/nonexistent/folder";
         },
         {K::emptyDisplayName, K::emptyExecutablePath, K::workingDirectoryNotFound}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cfg = config(executable);
        c.change(cfg);
        EXPECT_EQ(kinds(cfg.validate()), c.expected);
    }
}

TEST_F(EngineConfigTest, OptionOverridesAreCheckedAgainstDefinitions) {
    auto cfg = config(executable);
    cfg.optionDefinitions["Hash"] = *UCIOptionDefinition::parse("option name Hash type spin default 16 min 1 max 1024");
    cfg.optionDefinitions["Style"] = *UCIOptionDefinition::parse("option name Style type combo default Normal var Solid var Normal");
    cfg.optionDefinitions["Ponder"] = *UCIOptionDefinition::parse("option name Ponder type check default false");
    cfg.optionDefinitions["Path"] = *UCIOptionDefinition::parse("option name Path type string default x");
    struct Case {
        const char* name;
        UCIOptionValue value;
        std::string description; // empty: valid
    };
    const std::vector<Case> cases = {
        {"Hash", UCIOptionValue::makeInt(0), "Invalid value for option 'Hash': Value 0 is below minimum 1"},
        {"Hash", UCIOptionValue::makeInt(2048), "Invalid value for option 'Hash': Value 2048 is above maximum 1024"},
        {"Hash", UCIOptionValue::makeInt(1024), ""},
        {"Hash", UCIOptionValue::makeBool(true), "Invalid value for option 'Hash': Value type doesn't match option type spin"},
        {"Style", UCIOptionValue::makeString("solid"),
         "Invalid value for option 'Style': Value 'solid' is not in allowed choices: Solid, Normal"},
        {"Style", UCIOptionValue::makeString("Solid"), ""},
        {"Ponder", UCIOptionValue::makeInt(1), "Invalid value for option 'Ponder': Value type doesn't match option type check"},
        {"Path", UCIOptionValue::makeString("a\nquit"), "Invalid value for option 'Path': Value must not contain a line break"},
        {"Unknown", UCIOptionValue::makeInt(-1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = cfg;
        copy.optionOverrides.insert_or_assign(c.name, c.value);
        auto errors = copy.validate();
        if (c.description.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].errorDescription(), c.description);
        }
    }
}

TEST_F(EngineConfigTest, StatusFollowsPathAndVerificationAge) {
    const EngineDate now(std::chrono::seconds(1800000000));
    auto cfg = config(executable);
    EXPECT_EQ(cfg.status(now), EngineConfigStatus::unknown);
    cfg.lastVerifiedAt = now - 86399s;
    EXPECT_EQ(cfg.status(now), EngineConfigStatus::verified);
    cfg.lastVerifiedAt = now - 86400s;
    EXPECT_EQ(cfg.status(now), EngineConfigStatus::unknown);
    cfg.lastVerifiedAt = now + 3600s;
    EXPECT_EQ(cfg.status(now), EngineConfigStatus::verified);
    cfg.executablePath += ".gone";
    EXPECT_EQ(cfg.status(now), EngineConfigStatus::unavailable);
    EXPECT_FALSE(cfg.doesFileExist());
    cfg.executablePath = plainFile;
    EXPECT_FALSE(cfg.isPathUsable());
    cfg.allowNonExecutable = true;
    EXPECT_TRUE(cfg.isPathUsable());
}

TEST(EngineConfigNamingTest, SuggestedNamesAndSorting) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"/opt/lc0", "Lc0"},           {"/opt/LC0", "Lc0"},
        {"C:/x/lc0.exe", "Lc0"},       {"/usr/games/stockfish", "Stockfish"},
        {"/e/stockfish-17", "Stockfish 17"}, {"/e/my_engine-beta.bin", "My Engine Beta"},
        {"/e/___", "___"},             {"ethereal", "Ethereal"},
    };
    for (const auto& [path, name] : names) EXPECT_EQ(EngineConfig::suggestedDisplayName(path), name) << path;

    auto lc0 = EngineConfig::suggestedConfiguration("~/engines/lc0", EngineDate{});
    EXPECT_EQ(lc0.executablePath, QDir::homePath().toStdString() + "/engines/lc0");
    EXPECT_EQ(lc0.displayName, "Lc0");
    EXPECT_TRUE(lc0.sortLinesByScore);
    EXPECT_FALSE(EngineConfig::suggestedConfiguration("/usr/games/stockfish", EngineDate{}).sortLinesByScore);
    EXPECT_TRUE(EngineConfig::prefersScoreSortedLines("Leela Zero", "/x"));
}

TEST(EngineConfigValuesTest, TagOptionValuesAndCommandLine) {
    EngineConfig c = EngineConfig::suggestedConfiguration("/usr/games/stockfish", EngineDate{});
    c.displayName = "  Stockfish 16 ";
    c.engineTag = "   ";
    EXPECT_EQ(c.repertoireTag(), "Stockfish 16");
    c.engineTag = "lc0-t4";
    EXPECT_EQ(c.repertoireTag(), "lc0-t4");

    c.optionDefinitions["Hash"] = *UCIOptionDefinition::parse("option name Hash type spin default 16 min 1 max 1024");
    c.optionDefinitions["Clear"] = *UCIOptionDefinition::parse("option name Clear type button");
    c.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(4));
    EXPECT_EQ(c.effectiveValue("Hash"), UCIOptionValue::makeInt(16));
    EXPECT_EQ(c.effectiveValue("Clear"), std::nullopt);
    EXPECT_EQ(c.effectiveValue("Nothing"), std::nullopt);
    c.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(64));
    const std::map<std::string, UCIOptionValue> expected{{"Hash", UCIOptionValue::makeInt(64)},
                                                         {"Threads", UCIOptionValue::makeInt(4)}};
    EXPECT_EQ(c.effectiveOptionValues(), expected);

    EXPECT_EQ(c.commandLine(), "/usr/games/stockfish");
    c.arguments = {"--bench", "a b"};
    EXPECT_EQ(c.commandLine(), "/usr/games/stockfish --bench a b");
}

TEST(EngineConfigJSONTest, RoundTripAndStrictReading) {
    EngineConfig c = EngineConfig::suggestedConfiguration("/usr/games/stockfish", EngineDate(std::chrono::seconds(1740821400)));
    c.arguments = {"-x"};
    c.environment = std::map<std::string, std::string>{{"A", "1"}};
    c.lastVerifiedAt = EngineDate(std::chrono::seconds(1740821460));
    c.optionDefinitions["Hash"] = *UCIOptionDefinition::parse("option name Hash type spin default 16 min 1 max 1024");
    c.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(64));
    const auto json = c.toJSON();
    EXPECT_FALSE(json.contains("elo"));
    EXPECT_FALSE(json.contains("engineTag"));
    EXPECT_EQ(json["createdAt"], "2025-03-01T09:30:00Z");
    EXPECT_EQ(EngineConfig::fromJSON(json), c);

    for (const char* key : {"sortLinesByScore", "createdAt", "isDefault", "arguments", "optionDefinitions", "optionOverrides", "id"}) {
        auto broken = json;
        broken.erase(key);
        EXPECT_THROW(EngineConfig::fromJSON(broken), JSONDecodeError) << key;
    }
    for (const char* key : {"engineTag", "elo", "environment", "lastVerifiedAt", "workingDirectory"}) {
        auto lean = json;
        lean.erase(key);
        EXPECT_NO_THROW(EngineConfig::fromJSON(lean)) << key;
    }
    auto wrongType = json;
    wrongType["isDefault"] = 0;
    EXPECT_THROW(EngineConfig::fromJSON(wrongType), JSONDecodeError);
    auto fractional = json;
    fractional["createdAt"] = "2025-03-01T09:30:00.5Z";
    EXPECT_THROW(EngineConfig::fromJSON(fractional), JSONDecodeError);
    auto lowerId = json;
    lowerId["id"] = QString::fromStdString(json["id"].get<std::string>()).toLower().toStdString();
    EXPECT_EQ(EngineConfig::fromJSON(lowerId).id, c.id);
}

} // namespace
