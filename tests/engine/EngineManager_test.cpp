#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "EngineTestSupport.h"
#include "engine/EngineManager.h"
#include "platform/JSONFileWriter.h"
#include "platform/VelmoraDirectory.h"

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

std::string readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

void writeText(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

class EngineManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"alpha", "beta", "gamma"}) {
            const std::string path = folder.path().toStdString() + "/" + name;
            std::ofstream(path) << "#!/bin/sh\n";
            ::chmod(path.c_str(), 0755);
            executables.push_back(path);
        }
    }

    std::unique_ptr<EngineManager> makeManager(std::map<QString, QString> found = {}) {
        EngineManager::Environment env;
        const QString path = folder.path();
        env.applicationFolder = [path](QString*) { return std::optional<QString>(path); };
        env.discoverEngines = [this, found] {
            ++discoveries;
            return found;
        };
        env.loadOnCreation = false;
        auto manager = std::make_unique<EngineManager>(env);
        run(manager->loadEngines());
        return manager;
    }

    EngineConfig config(size_t i, const std::string& name) {
        auto c = EngineConfig::suggestedConfiguration(executables.at(i), engineNow());
        c.displayName = name;
        return c;
    }

    QString listPath() const { return folder.path() + "/engines.json"; }

    QTemporaryDir folder;
    std::vector<std::string> executables;
    int discoveries = 0;
};

TEST_F(EngineManagerTest, FirstRunDiscoversEnginesOnceAndSavesTheList) {
    {
        auto manager = makeManager({{"Stockfish", QString::fromStdString(executables[0])}, {"Lc0", QString::fromStdString(executables[1])}});
        ASSERT_EQ(manager->engines().size(), 2u);
        EXPECT_EQ(manager->defaultEngineID(), manager->engines().front().id);
        EXPECT_FALSE(manager->isLoading());
        EXPECT_FALSE(manager->lastError());
        EXPECT_TRUE(QFile::exists(listPath()));
    }
    auto again = makeManager({{"Other", "/x"}});
    EXPECT_EQ(again->engines().size(), 2u);
    EXPECT_EQ(discoveries, 1);
    ASSERT_TRUE(again->defaultEngine());
    EXPECT_EQ(again->defaultEngine()->id, again->engines().front().id);
}

TEST_F(EngineManagerTest, FirstRunWithoutEnginesStillWritesTheFile) {
    auto manager = makeManager();
    EXPECT_TRUE(manager->engines().empty());
    EXPECT_FALSE(manager->defaultEngineID());
    auto json = nlohmann::json::parse(readText(listPath()));
    EXPECT_EQ(json["engines"], nlohmann::json::array());
    EXPECT_FALSE(json.contains("defaultEngineID"));
    makeManager();
    EXPECT_EQ(discoveries, 1);
}

TEST_F(EngineManagerTest, StoredListLoadsAsWritten) {
    EngineConfigContainer stored;
    stored.engines = {config(1, "Beta"), config(0, "Alpha")};
    stored.engines[0].isDefault = true; // the registry keeps its default elsewhere
    stored.defaultEngineID = QUuid::createUuid();
    stored.version = 7;
    stored.exportedAt = engineNow();
    writeEngineListFile(stored, listPath());
    auto m = makeManager({{"Other", "/x"}});
    EXPECT_EQ(discoveries, 0);
    ASSERT_EQ(m->engines().size(), 2u);
    EXPECT_EQ(m->engines()[0].displayName, "Beta");
    EXPECT_EQ(m->defaultEngineID(), stored.defaultEngineID);
    EXPECT_FALSE(m->defaultEngine());
    EXPECT_FALSE(m->lastError());
}

TEST_F(EngineManagerTest, OverlappingLoadsDiscoverOnce) {
    EngineManager::Environment env;
    const QString path = folder.path();
    env.applicationFolder = [path](QString*) { return std::optional<QString>(path); };
    env.discoverEngines = [this] {
        ++discoveries;
        return std::map<QString, QString>{{"Stockfish", QString::fromStdString(executables[0])}};
    };
    EngineManager manager(env); // starts its own load
    run(manager.loadEngines());
    run(manager.loadEngines());
    EXPECT_EQ(discoveries, 1);
    EXPECT_EQ(manager.engines().size(), 1u);
}

TEST_F(EngineManagerTest, DebianEnginesAreFoundInUsrGames) {
    const auto found = EngineManager::Environment::standard().discoverEngines();
    ASSERT_TRUE(found.count("Stockfish"));
    EXPECT_EQ(found.at("Stockfish"), "/usr/games/stockfish");
}

TEST_F(EngineManagerTest, EditsKeepPathsUniqueAndTheDefaultSensible) {
    auto m = makeManager();
    auto a = config(0, "Alpha");
    m->addEngine(a);
    EXPECT_EQ(m->defaultEngineID(), a.id);
    auto b = config(1, "Beta");
    m->addEngine(b);
    EXPECT_EQ(m->defaultEngineID(), a.id);

    auto twin = config(0, "Twin");
    try {
        m->addEngine(twin);
        ADD_FAILURE();
    } catch (const EngineManagerError& e) {
        EXPECT_STREQ(e.what(), "An engine with this executable path already exists");
    }
    auto broken = config(2, " ");
    broken.workingDirectory = "/nonexistent/folder";
    try {
        m->addEngine(broken);
        ADD_FAILURE();
    } catch (const EngineManagerError& e) {
        EXPECT_STREQ(e.what(), "Validation failed: Display name cannot be empty, Working directory not found");
    }
    EXPECT_EQ(m->engines().size(), 2u);

    a.displayName = "Alpha 2";
    m->updateEngine(a);
    EXPECT_EQ(m->engine(a.id)->displayName, "Alpha 2");
    auto moved = b;
    moved.executablePath = executables[0];
    EXPECT_THROW(m->updateEngine(moved), EngineManagerError);

    auto copy = m->cloneEngine(a.id);
    EXPECT_EQ(copy.displayName, "Alpha 2 (Copy)");
    EXPECT_EQ(copy.executablePath, a.executablePath);
    copy.arguments = {"--threads", "2"};
    m->updateEngine(copy); // a copy that shares its path can still be edited
    a.elo = 3000;
    m->updateEngine(a);
    EXPECT_EQ(m->engines().size(), 3u);

    const QUuid unknown = QUuid::createUuid();
    try {
        m->setDefaultEngine(unknown);
        ADD_FAILURE();
    } catch (const EngineManagerError& e) {
        EXPECT_EQ(std::string(e.what()), "Engine not found: " + uuidText(unknown));
    }
    EXPECT_EQ(m->defaultEngineID(), a.id);
    m->removeEngine(a.id);
    EXPECT_EQ(m->defaultEngineID(), b.id);
    m->removeEngines({unknown});
    EXPECT_EQ(m->engines().size(), 2u);
    m->setDefaultEngine(std::nullopt);
    EXPECT_FALSE(m->defaultEngine());
    m->removeEngines({b.id, copy.id});
    EXPECT_TRUE(m->engines().empty());

    // Everything reached the file.
    auto reloaded = makeManager();
    EXPECT_TRUE(reloaded->engines().empty());
    EXPECT_FALSE(reloaded->defaultEngineID());
}

TEST_F(EngineManagerTest, SortedAndVerifiedViews) {
    auto m = makeManager();
    auto g = config(0, "gamma");
    auto al = config(1, "alpha");
    auto be = config(2, "Beta");
    const EngineDate now = engineNow();
    g.lastVerifiedAt = now - 23h - 59min;
    al.lastVerifiedAt = now - 24h;
    m->addEngine(g);
    m->addEngine(al);
    m->addEngine(be);
    std::vector<std::string> names;
    for (const auto& e : m->enginesSortedByName()) names.push_back(e.displayName);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "gamma"}));
    ASSERT_EQ(m->verifiedEngines().size(), 1u);
    EXPECT_EQ(m->verifiedEngines()[0].displayName, "gamma");
}

TEST_F(EngineManagerTest, DamagedListIsSetAsideNotOverwritten) {
    writeText(listPath(), "{\"engines\": [ {\"id\": 12");
    auto m = makeManager({{"Stockfish", "/usr/games/stockfish"}});
    ASSERT_TRUE(m->lastError());
    EXPECT_EQ(m->lastError()->kind(), EngineManagerError::Kind::loadFailed);
    EXPECT_NE(std::string(m->lastError()->what()).find("The damaged file was kept as \"engines.json.corrupt-"),
              std::string::npos);
    EXPECT_TRUE(m->engines().empty());
    EXPECT_FALSE(m->isLoading());
    EXPECT_EQ(discoveries, 0);
    m->addEngine(config(0, "Alpha"));
    const QStringList kept = QDir(folder.path()).entryList({"engines.json.corrupt-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readText(folder.path() + "/" + kept[0]), "{\"engines\": [ {\"id\": 12");
}

TEST_F(EngineManagerTest, SecretOptionValuesStayInTheKeychain) {
    auto a = config(0, "Alpha");
    a.optionDefinitions["API Key"] = *UCIOptionDefinition::parse("option name API Key type string default <empty>");
    a.optionOverrides.insert_or_assign("API Key", UCIOptionValue::makeString("s3cret-value"));
    a.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(64));
    {
        auto m = makeManager();
        m->addEngine(a);
        m->exportConfigs(folder.path() + "/chess-engines.json", std::nullopt);
    }
    for (const char* file : {"/engines.json", "/chess-engines.json"}) {
        const std::string text = readText(folder.path() + file);
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << file;
        EXPECT_NE(text.find("\"Hash\""), std::string::npos) << file;
    }
    auto reloaded = makeManager();
    ASSERT_EQ(reloaded->engines().size(), 1u);
    EXPECT_EQ(reloaded->engines()[0].optionOverrides.at("API Key"), UCIOptionValue::makeString("s3cret-value"));
    const QString account = QStringLiteral("engine-options.") + QString::fromStdString(uuidText(a.id));
    EXPECT_TRUE(KeychainService().get(account));
    auto cleared = reloaded->engines()[0];
    cleared.optionOverrides.erase("API Key");
    reloaded->updateEngine(cleared);
    EXPECT_FALSE(KeychainService().get(account));
    cleared.optionOverrides.insert_or_assign("API Key", UCIOptionValue::makeString("other"));
    reloaded->updateEngine(cleared);
    EXPECT_TRUE(KeychainService().get(account));
    reloaded->removeEngine(a.id);
    EXPECT_FALSE(KeychainService().get(account));
}

TEST_F(EngineManagerTest, ExportAndImport) {
    auto m = makeManager();
    auto a = config(0, "Alpha");
    auto b = config(1, "Beta");
    m->addEngine(a);
    m->addEngine(b);
    const QString exported = folder.path() + "/chess-engines.json";
    m->exportConfigs(exported, std::nullopt);
    auto json = nlohmann::json::parse(readText(exported));
    EXPECT_FALSE(json.contains("defaultEngineID"));
    EXPECT_EQ(json["engines"].size(), 2u);

    // The same engines again: all conflicts, nothing written.
    const std::string before = readText(listPath());
    clock.advance(5s);
    auto same = m->importConfigs(exported, ImportMergeStrategy::overwrite);
    EXPECT_EQ(same.imported, 0);
    EXPECT_EQ(same.conflicts.size(), 2u);
    EXPECT_EQ(readText(listPath()), before);

    m->exportConfigs(folder.path() + "/none.json", std::vector<QUuid>{QUuid::createUuid()});
    EXPECT_EQ(nlohmann::json::parse(readText(folder.path() + "/none.json"))["engines"], nlohmann::json::array());

    // Into an empty registry: same path twice, a taken id, a broken and an unusable record.
    auto other = makeManager();
    other->removeEngines({a.id, b.id});
    auto c = config(2, "Gamma");
    other->addEngine(c);
    other->setDefaultEngine(std::nullopt);
    auto dup = a;
    dup.id = QUuid::createUuid();
    auto takenId = b;
    takenId.id = c.id;
    auto missing = config(0, "Missing");
    missing.executablePath = "/nonexistent/engine";
    nlohmann::json list = nlohmann::json::array({a.toJSON(), dup.toJSON(), takenId.toJSON(), missing.toJSON()});
    auto brokenRecord = b.toJSON();
    brokenRecord.erase("sortLinesByScore");
    brokenRecord["displayName"] = "Broken";
    list.push_back(brokenRecord);
    const QString mixed = folder.path() + "/mixed.json";
    writeText(mixed, nlohmann::json{{"engines", list}, {"version", 2}, {"exportedAt", "2025-03-01T09:30:00Z"}}.dump());
    auto result = other->importConfigs(mixed, ImportMergeStrategy::skip);
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.skipped, 0);
    ASSERT_EQ(result.conflicts.size(), 1u);
    EXPECT_EQ(result.conflicts[0].imported.id, dup.id);
    EXPECT_EQ(result.conflicts[0].existing.id, a.id);
    ASSERT_EQ(result.invalid.size(), 2u);
    EXPECT_EQ(result.invalid[0].displayName, "Missing");
    EXPECT_EQ(result.invalid[0].reason, "Validation failed: Executable file not found");
    EXPECT_EQ(result.invalid[1].displayName, "Broken");
    EXPECT_EQ(result.invalid[1].index, 4u);
    EXPECT_FALSE(other->defaultEngineID());
    ASSERT_EQ(other->engines().size(), 3u);
    EXPECT_EQ(other->engines()[1].id, a.id);
    EXPECT_NE(other->engines()[2].id, c.id) << "an imported engine took an id that was in use";
    EXPECT_FALSE(other->engines()[2].allowNonExecutable);

    writeText(mixed, "[]");
    EXPECT_THROW(other->importConfigs(mixed, ImportMergeStrategy::prompt), JSONDecodeError);
    EXPECT_THROW(other->importConfigs(folder.path() + "/absent.json", ImportMergeStrategy::prompt), FileReadError);
}

TEST_F(EngineManagerTest, MissingApplicationFolder) {
    EngineManager::Environment env;
    env.applicationFolder = [](QString* error) {
        *error = "Documents folder not found";
        return std::optional<QString>();
    };
    env.loadOnCreation = false;
    EngineManager m(env);
    ASSERT_TRUE(m.lastError());
    EXPECT_STREQ(m.lastError()->what(), "File system error: Documents folder not found");
    run(m.loadEngines());
    EXPECT_STREQ(m.lastError()->what(), "Failed to load engine configurations: Cannot access engine configuration directory");
    EXPECT_THROW(m.saveEngines(), EngineManagerError);
}

TEST(EngineListFileTest, WriterFormat) {
    QTemporaryDir dir;
    EngineConfigContainer c;
    c.exportedAt = EngineDate(std::chrono::seconds(1740821400));
    auto e = EngineConfig::suggestedConfiguration("/usr/local/bin/stockfish", c.exportedAt);
    c.engines = {e, e};
    const QString path = dir.path() + "/engines.json";
    writeEngineListFile(c, path);
    writeEngineListFile(c, path);
    const std::string text = readText(path);
    EXPECT_EQ(text.find("defaultEngineID"), std::string::npos);
    EXPECT_NE(text.find("\\/usr\\/local\\/bin\\/stockfish"), std::string::npos);
    EXPECT_NE(text.find("\"exportedAt\": \"2025-03-01T09:30:00Z\""), std::string::npos);
    EXPECT_LT(text.find("\"engines\""), text.find("\"exportedAt\""));
    EXPECT_LT(text.find("\"exportedAt\""), text.find("\"version\""));
    EXPECT_LT(text.find("\"allowNonExecutable\""), text.find("\"arguments\""));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left behind";
    auto back = readEngineListFile(path);
    EXPECT_EQ(back.engines, c.engines);

    c.defaultEngineID = e.id;
    writeEngineListFile(c, path);
    EXPECT_LT(readText(path).find("\"defaultEngineID\""), readText(path).find("\"engines\""));
    EXPECT_THROW(writeEngineListFile(c, dir.path() + "/missing/engines.json"), FileWriteError);
}

TEST(EngineListFileTest, ReaderAcceptsAndRefuses) {
    const nlohmann::json base = {{"engines", nlohmann::json::array()}, {"version", 2}, {"exportedAt", "2025-03-01T09:30:00Z"},
                                 {"defaultEngineID", nullptr}, {"extra", true}};
    auto ok = EngineConfigContainer::fromJSON(base);
    EXPECT_FALSE(ok.defaultEngineID);
    EXPECT_EQ(ok.version, 2);
    for (const char* key : {"engines", "version", "exportedAt"}) {
        auto broken = base;
        broken.erase(key);
        EXPECT_THROW(EngineConfigContainer::fromJSON(broken), JSONDecodeError) << key;
    }
    auto fractional = base;
    fractional["exportedAt"] = "2025-03-01T09:30:00.250Z";
    EXPECT_THROW(EngineConfigContainer::fromJSON(fractional), JSONDecodeError);
}

} // namespace

TEST_F(EngineManagerTest, RemovingByTheIdOfAListedEngine) {
    auto m = makeManager();
    m->addEngine(config(0, "Alpha"));
    m->addEngine(config(1, "Beta"));
    m->setDefaultEngine(m->engines().front().id);
    const QUuid second = m->engines().back().id;
    // The id is read from the list the removal replaces.
    m->removeEngine(m->engines().front().id);
    ASSERT_EQ(m->engines().size(), 1u);
    EXPECT_EQ(m->defaultEngineID(), second);
    m->removeEngine(m->engines().front().id);
    EXPECT_TRUE(m->engines().empty());
    EXPECT_FALSE(m->defaultEngineID());
}
