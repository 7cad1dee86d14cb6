#include "database/AIFeatureStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <memory>

#include "chess/Uuid.h"
#include "database/BackgroundJob.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/GameFingerprinter.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

namespace velmora {

using nlohmann::json;

namespace {

constexpr const char* kStableSuffix = ".aifeatures.json";
// Seconds between 1970-01-01 and 2001-01-01.
constexpr double kReferenceOffset = 978307200.0;

void logDb(const QString& text) { VLOG_DEBUG(Log::Category::Database, text); }

double nowSinceReference() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceOffset; }

std::vector<json> jsonArray(const json& j, const char* key)
{
    const json& v = j.at(key);
    if (!v.is_array()) throw std::out_of_range(std::string("not an array: ") + key);
    std::vector<json> out;
    for (const auto& e : v) {
        if (!e.is_object()) throw std::out_of_range(std::string("not a record: ") + key);
        out.push_back(e);
    }
    return out;
}

std::string stringField(const json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<int64_t> plyOf(const json& record)
{
    const auto it = record.find("ply");
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}

std::optional<json> readJSONFile(const QString& path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    try {
        return json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The envelope's payload; nothing when the object is not an envelope.
std::optional<AIPayload> envelopePayload(const json& j, std::string* fingerprint = nullptr)
{
    try {
        if (!j.is_object() || !j.at("version").is_number_integer() || !j.at("fingerprint").is_string() ||
            !j.at("createdAt").is_number() || !j.at("updatedAt").is_number())
            return std::nullopt;
        if (const auto u = j.find("uuid"); u != j.end() && !u->is_null() && !u->is_string()) return std::nullopt;
        AIPayload p = AIPayload::fromJSON(j.at("payload"));
        if (fingerprint) *fingerprint = j.at("fingerprint").get<std::string>();
        return p;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<AIPayload> barePayload(const json& j)
{
    try {
        return AIPayload::fromJSON(j);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

json envelopeFor(const std::string& fingerprint, std::optional<std::string> uuid, const AIPayload& payload)
{
    json e;
    e["version"] = 1;
    e["fingerprint"] = fingerprint;
    if (uuid) e["uuid"] = *uuid;
    e["createdAt"] = nowSinceReference();
    e["updatedAt"] = nowSinceReference();
    e["payload"] = payload.toJSON();
    return e;
}

void writeJSON(const QString& path, const json& j)
{
    QString error;
    if (!writeFileAtomically(path, QByteArray::fromStdString(j.dump()), &error)) throw DatabaseError::ioError(error);
}

void ensureFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw DatabaseError::ioError(QStringLiteral("Cannot create the AI folder ") + folder);
}

QString filePath(const QString& folder, const std::string& name) { return folder + QLatin1Char('/') + QString::fromStdString(name); }

std::string stableKeyOf(const ChessGame& game) { return GameFingerprinter::stableKey(game).key; }

}  // namespace

// ---- JSON forms ------------------------------------------------------------------------------------

json AIPayload::toJSON() const
{
    json j;
    j["positions"] = positions;
    j["moves"] = moves;
    if (game) j["game"] = *game;
    j["motifs"] = motifs;
    return j;
}

AIPayload AIPayload::fromJSON(const json& j)
{
    if (!j.is_object()) throw std::out_of_range("a payload is not an object");
    AIPayload p;
    p.positions = jsonArray(j, "positions");
    p.moves = jsonArray(j, "moves");
    p.motifs = jsonArray(j, "motifs");
    if (const auto g = j.find("game"); g != j.end() && !g->is_null()) {
        if (!g->is_object()) throw std::out_of_range("game is not a record");
        p.game = *g;
    }
    return p;
}

json AnalysisMeta::toJSON() const
{
    json j;
    j["timestamp"] = timestamp;
    j["useEngine"] = useEngine;
    if (depth) j["depth"] = *depth;
    if (timeSeconds) j["timeSeconds"] = *timeSeconds;
    if (multiPV) j["multiPV"] = *multiPV;
    return j;
}

AnalysisMeta AnalysisMeta::fromJSON(const json& j)
{
    if (!j.is_object() || !j.at("timestamp").is_number() || !j.at("useEngine").is_boolean())
        throw std::out_of_range("not analysis metadata");
    AnalysisMeta m;
    m.timestamp = j.at("timestamp").get<double>();
    m.useEngine = j.at("useEngine").get<bool>();
    auto opt = [&](const char* key) -> std::optional<int64_t> {
        const auto it = j.find(key);
        if (it == j.end() || it->is_null()) return std::nullopt;
        if (!it->is_number_integer()) throw std::out_of_range(key);
        return it->get<int64_t>();
    };
    m.depth = opt("depth");
    m.timeSeconds = opt("timeSeconds");
    m.multiPV = opt("multiPV");
    return m;
}

// ---- the store ---------------------------------------------------------------------------------------

AIFeatureStore& AIFeatureStore::shared()
{
    static AIFeatureStore* instance = [] {
        auto* store = new AIFeatureStore();
        store->setGameLookup([](const std::string& key) -> std::optional<ChessGame> {
            const auto id = Uuid::fromString(key);
            if (!id) return std::nullopt;
            return DatabaseService::shared().registeredGame(*id);
        });
        return store;
    }();
    return *instance;
}

AIFeatureStore::AIFeatureStore(QString folder) : folder_(std::move(folder)) {}

QString AIFeatureStore::defaultFolder() { return AppFolders::applicationSupportVelmoraDirectory() + QStringLiteral("/AI"); }

bool AIFeatureStore::isCanonicalGameKey(const std::string& key)
{
    if (key.size() != 36) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool AIFeatureStore::isCanonicalStableKey(const std::string& key)
{
    if (key.size() != 71 || key.rfind("gfp_v1_", 0) != 0) return false;
    return std::all_of(key.begin() + 7, key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

AIPayload AIFeatureStore::filterToCurrentFeatureSpec(const AIPayload& payload)
{
    auto current = [](const json& r, const char* key) { return stringField(r, key) == kFeatureSpecVersion; };
    AIPayload out;
    for (const auto& r : payload.positions)
        if (current(r, "featureSpecVersion")) out.positions.push_back(r);
    for (const auto& r : payload.moves)
        if (current(r, "featureSpecVersion")) out.moves.push_back(r);
    for (const auto& r : payload.motifs)
        if (current(r, "featureSpecVersion")) out.motifs.push_back(r);
    if (payload.game && current(*payload.game, "specVersion")) out.game = payload.game;
    const bool dropped = out.positions.size() < payload.positions.size() || out.moves.size() < payload.moves.size() ||
                         out.motifs.size() < payload.motifs.size() || (payload.game && !out.game);
    if (dropped)
        VLOG_DEBUGF(Log::Category::Database,
                    "[PF] Filtered AI payload by spec version; kept positions={}/{} moves={}/{} motifs={}/{} gameKept={}",
                    out.positions.size(), payload.positions.size(), out.moves.size(), payload.moves.size(),
                    out.motifs.size(), payload.motifs.size(), out.game ? "true" : "false");
    return out;
}

void AIFeatureStore::saveAI(const AIPayload& p)
{
    std::string key;
    if (p.game) key = stringField(*p.game, "gameID");
    else if (!p.positions.empty()) key = stringField(p.positions.front(), "gameID");
    else if (!p.moves.empty()) key = stringField(p.moves.front(), "gameID");
    else if (!p.motifs.empty()) key = stringField(p.motifs.front(), "gameID");
    if (key.empty()) {
        VLOG_DEBUG(Log::Category::Service, "[DatabaseService] saveAI skipped \u2013 missing game identifier");
        return;
    }
    misses_.erase(key);
    ++generation_[key];
    auto byPly = [](const std::vector<json>& records) {
        std::map<int64_t, json> out;
        for (const auto& r : records) out[plyOf(r).value_or(0)] = r;
        return out;
    };
    if (p.positions.empty()) positionFeaturesStore_.erase(key);
    else positionFeaturesStore_[key] = byPly(p.positions);
    if (p.moves.empty()) moveFeaturesStore_.erase(key);
    else moveFeaturesStore_[key] = byPly(p.moves);
    if (p.game) gameFeaturesStore_[key] = *p.game;
    else gameFeaturesStore_.erase(key);
    if (p.motifs.empty()) motifStore_.erase(key);
    else motifStore_[key] = p.motifs;
}

QCoro::Task<void> AIFeatureStore::saveAIToDisk(std::string gameID, AIPayload payload, std::optional<AnalysisMeta> meta)
{
    // The identifier names files, so only the canonical UUID text is accepted.
    if (!isCanonicalGameKey(gameID))
        throw DatabaseError(DatabaseError::Kind::invalidPath,
                            QStringLiteral("Not a game identifier: ") + QString::fromStdString(gameID));
    const QString folder = folder_;
    auto legacy = std::make_shared<AIPayload>(payload);
    auto writeLegacy = [folder, gameID, legacy] {
        ensureFolder(folder);
        writeJSON(filePath(folder, gameID + ".json"), legacy->toJSON());
    };
    co_await runInBackground(std::move(writeLegacy));
    if (lookup_) {
        if (auto game = lookup_(gameID)) co_await saveAISnapshotStable(*game, payload);
    }
    if (meta) {
        const json metaJSON = meta->toJSON();
        auto writeMeta = [folder, gameID, metaJSON] { writeJSON(filePath(folder, gameID + ".meta.json"), metaJSON); };
        co_await runInBackground(std::move(writeMeta));
    }
    logDb(QStringLiteral("[PF] Wrote AI legacy snapshot to ") + filePath(folder, gameID + ".json"));
}

QCoro::Task<void> AIFeatureStore::saveAISnapshotStable(ChessGame game, AIPayload payload)
{
    const std::string key = stableKeyOf(game);
    const std::string name = key + kStableSuffix;
    const json envelope = envelopeFor(key, game.id.uuidString(), payload);
    const QString folder = folder_;
    auto write = [folder, name, envelope] {
        ensureFolder(folder);
        writeJSON(filePath(folder, name), envelope);
    };
    co_await runInBackground(std::move(write));
    logDb(QStringLiteral("[PF] Wrote AI stable snapshot to ") + QString::fromStdString(name));
}

void AIFeatureStore::removeAIData(const std::string& key)
{
    positionFeaturesStore_.erase(key);
    moveFeaturesStore_.erase(key);
    gameFeaturesStore_.erase(key);
    motifStore_.erase(key);
    misses_.insert(key);
    ++generation_[key];
    if (!QFileInfo(folder_).isDir()) return;
    if (isCanonicalGameKey(key)) {
        QFile::remove(filePath(folder_, key + ".json"));
        QFile::remove(filePath(folder_, key + ".meta.json"));
    }
    if (lookup_) {
        if (auto game = lookup_(key)) QFile::remove(filePath(folder_, stableKeyOf(*game) + kStableSuffix));
    }
}

// ---- loading -------------------------------------------------------------------------------------

AIPayload AIFeatureStore::memoryRead(const std::string& key) const
{
    AIPayload p;
    if (auto it = positionFeaturesStore_.find(key); it != positionFeaturesStore_.end())
        for (const auto& [ply, r] : it->second) p.positions.push_back(r);
    if (auto it = moveFeaturesStore_.find(key); it != moveFeaturesStore_.end())
        for (const auto& [ply, r] : it->second) p.moves.push_back(r);
    if (auto it = gameFeaturesStore_.find(key); it != gameFeaturesStore_.end()) p.game = it->second;
    if (auto it = motifStore_.find(key); it != motifStore_.end()) p.motifs = it->second;
    return p;
}

void AIFeatureStore::cacheAISnapshot(const AIPayload& payload, const std::string& key)
{
    std::map<int64_t, json> positions, moves;
    for (const auto& r : payload.positions) positions[plyOf(r).value_or(0)] = r;
    for (const auto& r : payload.moves) moves[plyOf(r).value_or(0)] = r;
    positionFeaturesStore_[key] = std::move(positions);
    moveFeaturesStore_[key] = std::move(moves);
    if (payload.game) gameFeaturesStore_[key] = *payload.game;
    else gameFeaturesStore_.erase(key);
    motifStore_[key] = payload.motifs;
    misses_.erase(key);
}

std::optional<AIPayload> AIFeatureStore::readLegacyIn(const QString& folder, const std::string& key)
{
    if (!isCanonicalGameKey(key)) return std::nullopt;
    const auto j = readJSONFile(filePath(folder, key + ".json"));
    return j ? barePayload(*j) : std::nullopt;
}

std::optional<AIPayload> AIFeatureStore::readStableIn(const QString& folder, const ChessGame& game)
{
    const auto j = readJSONFile(filePath(folder, stableKeyOf(game) + kStableSuffix));
    if (!j) return std::nullopt;
    if (auto p = envelopePayload(*j)) return p;
    return barePayload(*j);
}

std::optional<AnalysisMeta> AIFeatureStore::readMetaIn(const QString& folder, const std::string& key)
{
    if (!isCanonicalGameKey(key)) return std::nullopt;
    const auto j = readJSONFile(filePath(folder, key + ".meta.json"));
    if (!j) return std::nullopt;
    try {
        return AnalysisMeta::fromJSON(*j);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<AIPayload> AIFeatureStore::readLegacy(const std::string& key) const { return readLegacyIn(folder_, key); }
std::optional<AIPayload> AIFeatureStore::readStable(const ChessGame& game) const { return readStableIn(folder_, game); }

std::optional<AIPayload> AIFeatureStore::scanAndMatchByFingerprint(const ChessGame& game)
{
    const QDir dir(folder_);
    if (!dir.exists()) return std::nullopt;
    const QFileInfoList listing = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // Bring the index up to date: only files that are new or changed are decoded.
    std::unordered_map<std::string, ScannedFile> fresh;
    for (const QFileInfo& info : listing) {
        const std::string name = info.fileName().toStdString();
        const bool stable = info.fileName().endsWith(QLatin1String(kStableSuffix));
        if (!stable && info.suffix().toLower() != QLatin1String("json")) continue;
        ScannedFile file{info.size(), info.lastModified().toMSecsSinceEpoch(), stable, {}};
        const auto known = scanIndex_.find(name);
        if (known != scanIndex_.end() && known->second.size == file.size && known->second.modifiedMs == file.modifiedMs) {
            fresh.emplace(name, known->second);
            continue;
        }
        ++scanDecodes_;
        if (const auto j = readJSONFile(info.absoluteFilePath())) {
            if (stable) {
                std::string fp;
                if (envelopePayload(*j, &fp)) file.key = fp;
            } else if (const auto p = barePayload(*j)) {
                file.key = fingerprintKey(*p);
            }
        }
        fresh.emplace(name, std::move(file));
    }
    scanIndex_ = std::move(fresh);

    const std::string wanted = stableKeyOf(game);
    for (const bool envelopePass : {true, false}) {
        for (const QFileInfo& info : listing) {
            const auto it = scanIndex_.find(info.fileName().toStdString());
            if (it == scanIndex_.end() || it->second.envelope != envelopePass || it->second.key != wanted) continue;
            const auto j = readJSONFile(info.absoluteFilePath());
            if (!j) continue;
            if (envelopePass) {
                if (auto p = envelopePayload(*j)) return p;
                continue;
            }
            auto p = barePayload(*j);
            if (!p) continue;
            std::optional<std::string> uuid;
            if (p->game) {
                if (const std::string id = stringField(*p->game, "gameID"); !id.empty()) uuid = id;
            }
            const std::string name = wanted + kStableSuffix;
            try {
                writeJSON(filePath(folder_, name), envelopeFor(wanted, uuid, *p));
            } catch (const std::exception&) {
                // The payload is still returned; the next lookup scans again.
            }
            logDb(QStringLiteral("[PF] Migrated legacy AI snapshot to stable name: ") + QString::fromStdString(name));
            return p;
        }
    }
    return std::nullopt;
}

AIPayload AIFeatureStore::loadAI(const ChessGame& game)
{
    const std::string key = game.id.uuidString();
    if (misses_.count(key)) return {};
    AIPayload payload = memoryRead(key);
    if (payload.empty()) {
        std::optional<AIPayload> found = readLegacy(key);
        if (!found) found = readStable(game);
        if (!found) found = scanAndMatchByFingerprint(game);
        if (found) {
            cacheAISnapshot(*found, key);
            payload = std::move(*found);
        }
    }
    AIPayload filtered = filterToCurrentFeatureSpec(payload);
    if (filtered.empty()) misses_.insert(key);
    else misses_.erase(key);
    return filtered;
}

AIPayload AIFeatureStore::loadAI(const std::string& key)
{
    if (misses_.count(key)) return {};
    AIPayload payload = memoryRead(key);
    if (payload.empty()) {
        std::optional<AIPayload> found = readLegacy(key);
        if (!found && lookup_) {
            if (auto game = lookup_(key)) found = readStable(*game);
        }
        if (found) {
            cacheAISnapshot(*found, key);
            payload = std::move(*found);
        }
    }
    AIPayload filtered = filterToCurrentFeatureSpec(payload);
    if (filtered.empty()) misses_.insert(key);
    else misses_.erase(key);
    return filtered;
}

QCoro::Task<AIPayload> AIFeatureStore::loadAIAsync(ChessGame game)
{
    const std::string key = game.id.uuidString();
    if (misses_.count(key)) co_return AIPayload{};
    if (AIPayload memory = memoryRead(key); !memory.empty()) co_return filterToCurrentFeatureSpec(memory);
    const uint64_t started = generation_[key];
    const QString folder = folder_;
    auto read = [folder, key, game]() -> std::optional<AIPayload> {
        if (auto p = readLegacyIn(folder, key)) return p;
        return readStableIn(folder, game);
    };
    std::optional<AIPayload> found = co_await runInBackground(std::move(read));
    if (generation_[key] != started) {
        // Saved or removed while the files were read: what the store holds now is newer.
        if (misses_.count(key)) co_return AIPayload{};
        co_return filterToCurrentFeatureSpec(memoryRead(key));
    }
    if (!found) {
        misses_.insert(key);
        co_return AIPayload{};
    }
    cacheAISnapshot(*found, key);
    co_return filterToCurrentFeatureSpec(*found);
}

QCoro::Task<std::optional<AnalysisMeta>> AIFeatureStore::loadAIMetaAsync(std::string gameID)
{
    const QString folder = folder_;
    auto read = [folder, gameID] { return readMetaIn(folder, gameID); };
    co_return co_await runInBackground(std::move(read));
}

std::string AIFeatureStore::fingerprintKey(const AIPayload& payload)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto addHeader = [&](const char* name, const std::optional<std::string>& value) {
        if (!value) return;
        const QString simplified = QString::fromStdString(*value).simplified();
        if (simplified.isEmpty()) return;
        pairs.emplace_back(name, simplified.toStdString());
    };
    auto optionalString = [](const json& r, const char* key) -> std::optional<std::string> {
        const auto it = r.find(key);
        if (it == r.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    if (payload.game) {
        const json& g = *payload.game;
        auto playerName = [&](const char* side) -> std::optional<std::string> {
            const auto it = g.find(side);
            if (it == g.end() || !it->is_object()) return std::nullopt;
            return optionalString(*it, "name");
        };
        addHeader("white", playerName("white"));
        addHeader("black", playerName("black"));
        const std::string result = stringField(g, "result");
        addHeader("result", result == "whiteWin" ? std::optional<std::string>("1-0")
                            : result == "blackWin" ? std::optional<std::string>("0-1")
                            : result == "draw"     ? std::optional<std::string>("1/2-1/2")
                                                   : std::nullopt);
        if (const auto d = g.find("date"); d != g.end() && d->is_number()) {
            const auto ms = int64_t((d->get<double>() + kReferenceOffset) * 1000.0);
            addHeader("date", QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                                  .toString(QStringLiteral("yyyy.MM.dd"))
                                  .toStdString());
        }
        addHeader("eco", optionalString(g, "eco"));
        addHeader("opening", optionalString(g, "openingName"));
    }
    std::sort(pairs.begin(), pairs.end());
    std::string text = "gfp:v1\nheaders:";
    for (const auto& [name, value] : pairs) text += "\n  " + name + ": " + value;
    const std::string fen =
        payload.positions.empty() ? std::string(Fingerprinter::kStandardStartFEN) : stringField(payload.positions.front(), "fen");
    text += "\nstartFEN:" + fen;
    if (!payload.moves.empty()) {
        text += "\nmoves:\n";
        for (size_t i = 0; i < payload.moves.size(); ++i) {
            if (i) text += ' ';
            text += stringField(payload.moves[i], "uci");
        }
    }
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex();
    return "gfp_v1_" + digest.toStdString();
}

}  // namespace velmora
