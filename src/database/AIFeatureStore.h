#pragma once
// The per-game feature analysis the database service keeps: in memory by game key, and on disk as
// small JSON files in "<application support>/Velmora/AI": the stable snapshot "<gfp key>.aifeatures.json"
// (an envelope), the legacy snapshot "<game UUID>.json" (a bare payload) and "<game UUID>.meta.json".
// Records are kept as their JSON objects; only the fields the store needs are read.
// The store belongs to the GUI thread; file reading of the async loaders runs on the pool.
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include <nlohmann/json.hpp>

#include "chess/ChessGame.h"

namespace velmora {

// The analysis of one game: position, move, game and motif records. Empty when nothing is stored.
struct AIPayload {
    std::vector<nlohmann::json> positions;
    std::vector<nlohmann::json> moves;
    std::optional<nlohmann::json> game;
    std::vector<nlohmann::json> motifs;

    bool empty() const { return positions.empty() && moves.empty() && !game && motifs.empty(); }
    friend bool operator==(const AIPayload&, const AIPayload&) = default;

    // The bare payload object ("positions", "moves", optional "game", "motifs").
    nlohmann::json toJSON() const;
    // Throws when a required key is missing or of the wrong type.
    static AIPayload fromJSON(const nlohmann::json& j);
};

struct AnalysisMeta {
    double timestamp = 0;  // seconds since 2001-01-01T00:00:00Z
    bool useEngine = false;
    std::optional<int64_t> depth;
    std::optional<int64_t> timeSeconds;
    std::optional<int64_t> multiPV;

    friend bool operator==(const AnalysisMeta&, const AnalysisMeta&) = default;
    nlohmann::json toJSON() const;
    static AnalysisMeta fromJSON(const nlohmann::json& j);
};

class AIFeatureStore {
public:
    static constexpr const char* kFeatureSpecVersion = "2.7.0";

    static AIFeatureStore& shared();
    // A store over the given AI folder (tests); the default is the application-support one.
    explicit AIFeatureStore(QString folder = defaultFolder());
    static QString defaultFolder();
    QString folder() const { return folder_; }

    // Looks up the game records the service holds, by id (for the stable snapshot's name).
    using GameLookup = std::function<std::optional<ChessGame>(const std::string& gameKey)>;
    void setGameLookup(GameLookup lookup) { lookup_ = std::move(lookup); }

    // Canonical names only: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper-case hex) and
    // "gfp_v1_" with 64 lower-case hex digits.
    static bool isCanonicalGameKey(const std::string& key);
    static bool isCanonicalStableKey(const std::string& key);

    // ---- storing ---------------------------------------------------------------------------------
    void saveAI(const AIPayload& payload);
    // Legacy snapshot, stable snapshot (when the game record is held) and metadata. Throws
    // DatabaseError for a game key that is not canonical UUID text, or the file error.
    QCoro::Task<void> saveAIToDisk(std::string gameID, AIPayload payload, std::optional<AnalysisMeta> meta);
    QCoro::Task<void> saveAISnapshotStable(ChessGame game, AIPayload payload);
    static AIPayload filterToCurrentFeatureSpec(const AIPayload& payload);
    void removeAIData(const std::string& gameKey);

    // ---- loading ---------------------------------------------------------------------------------
    AIPayload loadAI(const ChessGame& game);
    AIPayload loadAI(const std::string& gameID);
    QCoro::Task<AIPayload> loadAIAsync(ChessGame game);
    QCoro::Task<std::optional<AnalysisMeta>> loadAIMetaAsync(std::string gameID);

    // The key a bare snapshot's content gives, comparable with a game's stable key.
    static std::string fingerprintKey(const AIPayload& payload);

    bool isKnownMiss(const std::string& gameKey) const { return misses_.count(gameKey) != 0; }
    // How many files the folder scans have decoded (tests check the index spares repeats).
    int64_t filesDecodedByScans() const { return scanDecodes_; }

private:
    AIPayload memoryRead(const std::string& key) const;
    void cacheAISnapshot(const AIPayload& payload, const std::string& key);
    std::optional<AIPayload> readLegacy(const std::string& key) const;
    std::optional<AIPayload> readStable(const ChessGame& game) const;
    std::optional<AIPayload> scanAndMatchByFingerprint(const ChessGame& game);
    static std::optional<AIPayload> readLegacyIn(const QString& folder, const std::string& key);
    static std::optional<AIPayload> readStableIn(const QString& folder, const ChessGame& game);
    static std::optional<AnalysisMeta> readMetaIn(const QString& folder, const std::string& key);

    QString folder_;
    GameLookup lookup_;
    std::unordered_map<std::string, std::map<int64_t, nlohmann::json>> positionFeaturesStore_;
    std::unordered_map<std::string, std::map<int64_t, nlohmann::json>> moveFeaturesStore_;
    std::unordered_map<std::string, nlohmann::json> gameFeaturesStore_;
    std::unordered_map<std::string, std::vector<nlohmann::json>> motifStore_;
    std::set<std::string> misses_;
    // Bumped by every save or removal of a key, so an async load that read older files drops them.
    std::unordered_map<std::string, uint64_t> generation_;

    // What each file of the folder holds, by name: its size and time when read, whether it is a
    // stable envelope, and the key it matches (empty when it does not decode).
    struct ScannedFile {
        int64_t size = -1;
        int64_t modifiedMs = -1;
        bool envelope = false;
        std::string key;
    };
    std::unordered_map<std::string, ScannedFile> scanIndex_;
    int64_t scanDecodes_ = 0;
};

}  // namespace velmora
