#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "database/AIFeatureStore.h"
#include "database/DatabaseError.h"
#include "pgn/GameFingerprinter.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

using nlohmann::json;

const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

ChessGame analysedGame()
{
    ChessGame g;
    g.white = "Garry Kasparov";
    g.black = "Veselin Topalov";
    g.result = GameResult::whiteWins;
    g.date = Instant(std::chrono::seconds(916'790'400));  // 1999-01-20
    g.event.reset();
    g.pgn = "[White \"Garry Kasparov\"]\n[Black \"Veselin Topalov\"]\n[Result \"1-0\"]\n[Date \"1999.01.20\"]\n\n1. e4 e5 1-0";
    return g;
}

json record(const std::string& id, int ply, const std::string& version = AIFeatureStore::kFeatureSpecVersion)
{
    return json{{"gameID", id}, {"ply", ply}, {"featureSpecVersion", version}};
}

// The analysis of analysedGame() as the feature analysis records it, under `id`.
AIPayload payloadFor(const std::string& id)
{
    AIPayload p;
    json pos = record(id, 0);
    pos["fen"] = kStart;
    p.positions = {pos};
    json m1 = record(id, 1), m2 = record(id, 2);
    m1["uci"] = "e2e4";
    m2["uci"] = "e7e5";
    p.moves = {m1, m2};
    p.game = json{{"gameID", id},
                  {"white", {{"name", "  Garry \n  Kasparov "}}},
                  {"black", {{"name", "Veselin Topalov"}, {"elo", nullptr}}},
                  {"result", "whiteWin"},
                  {"date", 916'790'400.0 - 978'307'200.0},
                  {"eco", " "},
                  {"specVersion", AIFeatureStore::kFeatureSpecVersion}};
    json motif = record(id, 1);
    motif["motif"] = "fork";
    p.motifs = {motif};
    return p;
}

class AIStoreTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        store = std::make_unique<AIFeatureStore>(path(QStringLiteral("AI")));
        store->setGameLookup([this](const std::string& key) -> std::optional<ChessGame> {
            for (const auto& g : held)
                if (g.id.uuidString() == key) return g;
            return std::nullopt;
        });
    }
    QString aiFile(const std::string& name) const { return path(QStringLiteral("AI/") + QString::fromStdString(name)); }
    void writeJSON(const std::string& name, const json& j) { write(QStringLiteral("AI/") + QString::fromStdString(name), QByteArray::fromStdString(j.dump())); }

    std::unique_ptr<AIFeatureStore> store;
    std::vector<ChessGame> held;
};

TEST_F(AIStoreTest, SnapshotKeyMatchesTheGamesStableKey)
{
    const ChessGame g = analysedGame();
    EXPECT_EQ(AIFeatureStore::fingerprintKey(payloadFor("X")), GameFingerprinter::stableKey(g).key);
    ChessGame withEvent = g;
    withEvent.event = "Wijk aan Zee";
    withEvent.pgn = "[Event \"Wijk aan Zee\"]\n" + g.pgn;
    EXPECT_NE(AIFeatureStore::fingerprintKey(payloadFor("X")), GameFingerprinter::stableKey(withEvent).key);
    // No game features: "headers:" is followed directly by the start position.
    AIPayload bare;
    const std::string expected = "gfp:v1\nheaders:\nstartFEN:" + std::string(kStart);
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(expected), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(AIFeatureStore::fingerprintKey(bare), "gfp_v1_" + digest.toStdString());
}

TEST_F(AIStoreTest, SavingReplacesTheWholeAnalysis)
{
    const std::string id = Uuid::random().uuidString();
    AIPayload first = payloadFor(id);
    json later = first.positions[0];
    later["fen"] = "later";
    first.positions.push_back(later);  // same ply twice: the later record stays
    store->saveAI(first);
    AIPayload loaded = store->loadAI(id);
    ASSERT_EQ(loaded.positions.size(), 1u);
    EXPECT_EQ(loaded.positions[0]["fen"], "later");

    AIPayload gameOnly;
    gameOnly.game = first.game;
    store->saveAI(gameOnly);
    loaded = store->loadAI(id);
    EXPECT_TRUE(loaded.positions.empty() && loaded.moves.empty() && loaded.motifs.empty());
    EXPECT_TRUE(loaded.game);

    AIPayload old;
    old.positions = {record(id, 0, "2.6.0")};
    store->saveAI(old);  // key from the first position; the game record goes
    EXPECT_TRUE(store->loadAI(id).empty());
    EXPECT_TRUE(store->isKnownMiss(id));
    store->saveAI(payloadFor(id));
    EXPECT_FALSE(store->isKnownMiss(id));
}

TEST_F(AIStoreTest, DiskFilesAndCanonicalNames)
{
    ChessGame g = analysedGame();
    held = {g};
    const std::string id = g.id.uuidString();
    AnalysisMeta meta{700'000'000.0, true, 18, std::nullopt, 3};
    run(store->saveAIToDisk(id, payloadFor(id), meta));
    const std::string stable = GameFingerprinter::stableKey(g).key + ".aifeatures.json";
    EXPECT_TRUE(QFileInfo::exists(aiFile(id + ".json")));
    EXPECT_TRUE(QFileInfo::exists(aiFile(stable)));
    const json metaJSON = json::parse(readAll(aiFile(id + ".meta.json")).toStdString());
    EXPECT_EQ(metaJSON, meta.toJSON());
    EXPECT_FALSE(metaJSON.contains("timeSeconds"));
    const json envelope = json::parse(readAll(aiFile(stable)).toStdString());
    EXPECT_EQ(envelope["version"], 1);
    EXPECT_EQ(envelope["uuid"], id);
    EXPECT_FALSE(envelope.contains("sourceDBPath"));

    for (const std::string bad : {"../../etc/passwd", "abc", "e5b2c1d0-0000-4000-8000-000000000000"})
        EXPECT_THROW(run(store->saveAIToDisk(bad, payloadFor(bad), std::nullopt)), DatabaseError) << bad;

    const std::string unknown = Uuid::random().uuidString();
    run(store->saveAIToDisk(unknown, payloadFor(unknown), std::nullopt));
    EXPECT_FALSE(QFileInfo::exists(aiFile(unknown + ".meta.json")));

    store->removeAIData(id);
    EXPECT_FALSE(QFileInfo::exists(aiFile(id + ".json")));
    EXPECT_FALSE(QFileInfo::exists(aiFile(id + ".meta.json")));
    EXPECT_FALSE(QFileInfo::exists(aiFile(stable)));
    store->removeAIData(id);
    EXPECT_TRUE(store->loadAI(g).empty());
}

TEST_F(AIStoreTest, LegacyFilesDecodeWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool found;
        bool hasGame;
    };
    const std::vector<Case> cases = {
        {"complete", [](json&) {}, true, true},
        {"game null", [](json& j) { j["game"] = nullptr; }, true, false},
        {"no motifs", [](json& j) { j.erase("motifs"); }, false, false},
        {"a record of the wrong type", [](json& j) { j["moves"][0] = 5; }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = Uuid::random().uuidString();
        json j = payloadFor(id).toJSON();
        c.change(j);
        writeJSON(id + ".json", j);
        const AIPayload p = store->loadAI(id);
        EXPECT_EQ(!p.empty(), c.found);
        EXPECT_EQ(p.game.has_value(), c.hasGame);
    }
}

TEST_F(AIStoreTest, MissesAreRememberedUntilASave)
{
    const ChessGame g = analysedGame();
    const std::string id = g.id.uuidString();
    EXPECT_TRUE(store->loadAI(g).empty());
    EXPECT_TRUE(store->isKnownMiss(id));
    writeJSON(id + ".json", payloadFor(id).toJSON());
    EXPECT_TRUE(store->loadAI(g).empty());  // not looked for again
    store->saveAI(payloadFor(id));
    EXPECT_FALSE(store->loadAI(g).empty());
}

TEST_F(AIStoreTest, FolderScanFindsAndMigratesAnotherIdsSnapshot)
{
    const ChessGame g = analysedGame();
    const std::string oldId = Uuid::random().uuidString();
    writeJSON(oldId + ".json", payloadFor(oldId).toJSON());
    for (int i = 0; i < 5; ++i) {
        const std::string other = Uuid::random().uuidString();
        AIPayload p = payloadFor(other);
        p.moves.pop_back();
        writeJSON(other + ".json", p.toJSON());
    }
    writeJSON(oldId + ".meta.json", AnalysisMeta{}.toJSON());

    const AIPayload found = store->loadAI(g);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.moves.size(), 2u);
    const std::string stable = GameFingerprinter::stableKey(g).key + ".aifeatures.json";
    EXPECT_TRUE(QFileInfo::exists(aiFile(stable)));
    EXPECT_TRUE(QFileInfo::exists(aiFile(oldId + ".json")));
    const int64_t decoded = store->filesDecodedByScans();

    // Another game that misses everywhere re-reads only the file that was added since.
    ChessGame stranger = analysedGame();
    stranger.white = "Someone Else";
    stranger.pgn = "[White \"Someone Else\"]\n\n1. d4 *";
    EXPECT_TRUE(store->loadAI(stranger).empty());
    EXPECT_EQ(store->filesDecodedByScans(), decoded + 1);

    // A second game with the same stable key now finds the stable snapshot by name.
    ChessGame twin = analysedGame();
    EXPECT_FALSE(store->loadAI(twin).empty());
    EXPECT_EQ(store->filesDecodedByScans(), decoded + 1);
}

TEST_F(AIStoreTest, AsyncLoads)
{
    const ChessGame g = analysedGame();
    const std::string id = g.id.uuidString();
    writeJSON(id + ".json", payloadFor(id).toJSON());
    EXPECT_FALSE(run(store->loadAIAsync(g)).empty());
    const ChessGame none = analysedGame();
    EXPECT_TRUE(run(store->loadAIAsync(none)).empty());
    EXPECT_TRUE(store->isKnownMiss(none.id.uuidString()));
    EXPECT_FALSE(run(store->loadAIMetaAsync(id)));
    writeJSON(id + ".meta.json", json{{"timestamp", 1.5}, {"useEngine", false}});
    EXPECT_EQ(run(store->loadAIMetaAsync(id))->timestamp, 1.5);
}

}  // namespace
}  // namespace velmora::savetest
