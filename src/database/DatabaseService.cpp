#include "database/DatabaseService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QVariantMap>

#include <xxhash.h>

#include "chess/GameMetadata.h"
#include "database/DatabaseBackupService.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseServiceDetail.h"
#include "dbformat/Fingerprinter.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace velmora {

// Until a modification tracker is installed: modified databases by name and path.
class DatabaseService::InMemoryModificationState : public DatabaseModificationTracking {
public:
    void markDatabaseAsModified(const ChessDatabase& database) override { modified_.insert(ident(database)); }
    bool hasUnsavedChanges(const ChessDatabase& database) const override { return modified_.count(ident(database)) != 0; }
    void databaseMoved(const ChessDatabase& from, const ChessDatabase& to) override
    {
        if (modified_.erase(ident(from))) modified_.insert(ident(to));
    }

private:
    static QString ident(const ChessDatabase& db) { return db.name + QLatin1Char('|') + db.filePath; }
    std::set<QString> modified_;
};

DatabaseService::DatabaseService(QObject* parent)
    : QObject(parent), ownTracker_(std::make_unique<InMemoryModificationState>()), tracker_(ownTracker_.get())
{
}

DatabaseService& DatabaseService::shared()
{
    static DatabaseService* instance = [] {
        auto* service = new DatabaseService();
        // Stores belong to the GUI thread even when an import thread asks first.
        if (auto* app = QCoreApplication::instance(); app && service->thread() != app->thread())
            service->moveToThread(app->thread());
        // Edits report to the one tracker the save prompts and the quit flow ask.
        service->setModificationTracker(&DatabaseModificationTracker::shared());
        return service;
    }();
    return *instance;
}

void DatabaseService::resetForTesting()
{
    // Backups of files opened by the last test may still be copying.
    DatabaseBackupService::shared().waitForBackgroundBackups();
    games_.clear();
    databases_.clear();
    gamesByDatabase_.clear();
    fingerprintsByDatabase_.clear();
    binaryIndexMapByDatabase_.clear();
    stableIdToUuidMap_.clear();
    stableIdToBinaryIndexMapByDatabase_.clear();
    pgnStableIdCache_.clear();
    stubFingerprintsByDatabase_.clear();
    wholeLists_.clear();
    binaryChanges_.clear();
    fileWriters_.clear();
    verbatimGames_.clear();
    for (auto& [k, g] : generation_) ++g;  // results of loads still running are dropped
    ownTracker_ = std::make_unique<InMemoryModificationState>();
    tracker_ = ownTracker_.get();
}

void DatabaseService::setGamesEntryForTesting(const QString& rawKey, std::vector<ChessGame> games)
{
    gamesByDatabase_[rawKey] = std::move(games);
}

// ---- keys and ids --------------------------------------------------------------------------------

QString DatabaseService::standardizedResolvedPath(const QString& path)
{
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Resolve links in the part of the path that exists; keep the rest as written.
    QString head = clean;
    QString tail;
    while (!head.isEmpty()) {
        const QFileInfo info(head);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty()) break;
            return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
        }
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) break;
        tail = tail.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + QLatin1Char('/') + tail;
        head = head.left(slash);
    }
    return clean;
}

QString DatabaseService::legacyKey(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString DatabaseService::key(const ChessDatabase& database)
{
    const QString k = standardizedResolvedPath(database.filePath);
    const QString legacy = legacyKey(database.filePath);
    if (legacy != k) {
        auto move = [&](auto& map) {
            if (map.count(k)) return;
            auto it = map.find(legacy);
            if (it == map.end()) return;
            map.emplace(k, std::move(it->second));
            map.erase(it);
        };
        move(gamesByDatabase_);
        move(fingerprintsByDatabase_);
        move(binaryIndexMapByDatabase_);
    }
    return k;
}

int64_t DatabaseService::stableId(const Uuid& id)
{
    const std::string text = id.uuidString();
    return int64_t(XXH3_64bits(text.data(), text.size()));
}

Uuid DatabaseService::stableBinaryStubId(const QString& databasePath, int64_t recordIndex)
{
    const QByteArray text = (databasePath + QLatin1Char('#') + QString::number(recordIndex)).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    Uuid id;
    for (int i = 0; i < 16; ++i) id.bytes[size_t(i)] = uint8_t(digest[i]);
    id.bytes[6] = uint8_t((id.bytes[6] & 0x0F) | 0x50);
    id.bytes[8] = uint8_t((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

int64_t DatabaseService::setFingerprint(const ChessDatabase& database, int64_t fingerprint)
{
    if (!isBinaryDatabase(database)) return fingerprint;
    return int64_t(int32_t(uint32_t(uint64_t(fingerprint))));
}

int64_t DatabaseService::recordFingerprint(const QString& key, bool binary, const ChessGame& game) const
{
    if (!binary) return Fingerprinter::fingerprint(game);
    if (game.pgn.empty() && game.moves.empty()) {
        // A stub: only its index record knows the moves' fingerprint.
        const auto db = stubFingerprintsByDatabase_.find(key);
        if (db != stubFingerprintsByDatabase_.end()) {
            const auto it = db->second.find(game.id);
            if (it != db->second.end()) return it->second;
        }
    }
    return int64_t(int32_t(uint32_t(uint64_t(Fingerprinter::fingerprint(game)))));
}

FingerprintSet DatabaseService::fingerprintSetOf(const QString& key, bool binary,
                                                    const std::vector<ChessGame>& games) const
{
    FingerprintSet out;
    for (const auto& g : games) out.insert(recordFingerprint(key, binary, g));
    return out;
}

uint64_t DatabaseService::generation(const QString& key) const
{
    const auto it = generation_.find(key);
    return it == generation_.end() ? 0 : it->second;
}

void DatabaseService::moveDatabaseStores(const QString& from, const QString& to)
{
    if (from == to) return;
    auto move = [&](auto& map) {
        auto it = map.find(from);
        if (it == map.end()) return;
        map.insert_or_assign(to, std::move(it->second));
        map.erase(it);
    };
    move(gamesByDatabase_);
    move(fingerprintsByDatabase_);
    move(binaryIndexMapByDatabase_);
    move(stableIdToBinaryIndexMapByDatabase_);
    move(stubFingerprintsByDatabase_);
    move(binaryChanges_);
    if (wholeLists_.erase(from)) wholeLists_.insert(to);
    pgnStableIdCache_.erase(from);
    pgnStableIdCache_.erase(to);
    bumpGeneration(from);
    bumpGeneration(to);
}

// ---- registry and cached games -----------------------------------------------------------------

std::vector<ChessGame> DatabaseService::games(const ChessDatabase& database)
{
    const QString k = key(database);
    const auto it = gamesByDatabase_.find(k);
    const size_t found = it == gamesByDatabase_.end() ? 0 : it->second.size();
    VelmoraLog::rateLimitedDebug("db", "[DatabaseService] games(in:) db=" + database.name.toStdString() +
                                           " key=" + k.toStdString() + " found=" + std::to_string(found) + " games");
    if (found == 0) {
        std::string keys = "[";
        bool first = true;
        for (const auto& [name, list] : gamesByDatabase_) {
            keys += (first ? "\"" : ", \"") + name.toStdString() + "\"";
            first = false;
        }
        VelmoraLog::rateLimitedDebug("db", "[DatabaseService] Available keys: " + keys + "]");
        return {};
    }
    return it->second;
}

std::optional<ChessGame> DatabaseService::registeredGame(const Uuid& id) const
{
    const auto it = games_.find(id);
    if (it == games_.end()) return std::nullopt;
    return it->second;
}

std::optional<Uuid> DatabaseService::uuidForStableId(int64_t id) const
{
    const auto it = stableIdToUuidMap_.find(id);
    if (it == stableIdToUuidMap_.end()) return std::nullopt;
    return it->second;
}

std::set<int64_t> DatabaseService::fingerprints(const ChessDatabase& database)
{
    const auto it = fingerprintsByDatabase_.find(key(database));
    if (it == fingerprintsByDatabase_.end()) return {};
    return std::set<int64_t>(it->second.begin(), it->second.end());
}

// ---- unsaved changes ---------------------------------------------------------------------------

void DatabaseService::setModificationTracker(DatabaseModificationTracking* tracker)
{
    tracker_ = tracker ? tracker : ownTracker_.get();
}

void DatabaseService::markModified(const ChessDatabase& database)
{
    tracker_->markDatabaseAsModified(database);
}

bool DatabaseService::hasUnsavedChanges(const ChessDatabase& database) const
{
    return tracker_->hasUnsavedChanges(database);
}

// ---- edits -------------------------------------------------------------------------------------

namespace {

// Whether two versions of a game would be stored alike (the moves follow from the text).
bool sameStoredGame(const ChessGame& a, const ChessGame& b)
{
    return a.pgn == b.pgn && a.cachedPlyCount == b.cachedPlyCount && GameMetadata(a, 0) == GameMetadata(b, 0);
}

void postGameNotification(const char* name, const QVariantMap& payload)
{
    // Readers differ on where they look, so the payload travels in both places.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), QVariant(payload), payload);
}

}  // namespace

ChessGame DatabaseService::gameForInsertion(const ChessGame& game, const QString& databaseKey) const
{
    if (!stableIdToUuidMap_.count(stableId(game.id))) return game;
    const auto it = gamesByDatabase_.find(databaseKey);
    if (it == gamesByDatabase_.end()) return game;
    for (const auto& g : it->second) {
        if (g.id == game.id) {
            ChessGame copy = game;
            copy.id = Uuid::random();
            return copy;
        }
    }
    return game;
}

void DatabaseService::saveGame(const ChessGame& game, const ChessDatabase& database)
{
    const QString k = key(database);
    const ChessGame g = gameForInsertion(game, k);
    fingerprintsByDatabase_[k].insert(recordFingerprint(k, isBinaryDatabase(database), g));
    games_[g.id] = g;
    stableIdToUuidMap_[stableId(g.id)] = g.id;
    listFor(k).push_back(g);
    noteBinaryEdit(k, g.id);
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    markModified(database);
}

void DatabaseService::saveGame(const ChessGame& game)
{
    games_[game.id] = game;
    stableIdToUuidMap_[stableId(game.id)] = game.id;
    if (databases_.empty()) return;
    const ChessDatabase first = databases_.front();
    const QString k = key(first);
    listFor(k).push_back(game);
    noteBinaryEdit(k, game.id);
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    // The list changed, so the database holds unsaved changes like after any other add.
    markModified(first);
}

void DatabaseService::updateGameInMemory(const ChessGame& game, const ChessDatabase& database)
{
    const QString k = key(database);
    const bool binary = isBinaryDatabase(database);
    std::vector<ChessGame>& list = listFor(k);
    auto registerGame = [&](const ChessGame& g) {
        games_[g.id] = g;
        stableIdToUuidMap_[stableId(g.id)] = g.id;
    };
    auto sameId = std::find_if(list.begin(), list.end(), [&](const ChessGame& g) { return g.id == game.id; });
    if (sameId != list.end()) {
        *sameId = game;
        registerGame(game);
        noteBinaryEdit(k, game.id);
    } else if (list.empty()) {
        list.push_back(game);
        registerGame(game);
        noteBinaryEdit(k, game.id);
    } else {
        const int64_t fp = recordFingerprint(k, binary, game);
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const ChessGame& g) { return recordFingerprint(k, binary, g) == fp; });
        if (same != list.end()) {
            const Uuid existing = same->id;
            ChessGame row = game;
            row.id = existing;
            *same = row;
            games_.erase(game.id);
            stableIdToUuidMap_.erase(stableId(game.id));
            registerGame(row);
            noteBinaryEdit(k, existing);
            VLOG_DEBUG(Log::Category::Service,
                       "[DatabaseService] Replaced existing same-game row during in-memory update instead of "
                       "appending duplicate. db=" + database.name);
        } else {
            list.push_back(game);
            registerGame(game);
            noteBinaryEdit(k, game.id);
        }
    }
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    fingerprintsByDatabase_[k] = fingerprintSetOf(k, binary, list);
    markModified(database);
    QVariantMap payload;
    payload.insert(QStringLiteral("database"), QVariant::fromValue(database));
    payload.insert(QStringLiteral("game"), QVariant::fromValue(game));
    postGameNotification(NotificationName::gameUpdated, payload);
}

void DatabaseService::replaceGames(const ChessDatabase& database, const std::vector<ChessGame>& games)
{
    const QString k = key(database);
    if (isBinaryDatabase(database)) {
        // Against the list it replaces: games gone are deletions, games that differ are edits.
        std::unordered_map<Uuid, const ChessGame*> incoming;
        for (const auto& g : games) incoming.emplace(g.id, &g);
        std::vector<Uuid> removed;
        std::unordered_set<Uuid> before;
        for (const auto& old : listFor(k)) {
            before.insert(old.id);
            const auto it = incoming.find(old.id);
            if (it == incoming.end())
                removed.push_back(old.id);
            else if (!sameStoredGame(old, *it->second))
                noteBinaryEdit(k, old.id);
        }
        for (const auto& g : games)
            if (!before.count(g.id)) noteBinaryEdit(k, g.id);
        noteBinaryRemovals(k, removed);
    }
    gamesByDatabase_[k] = games;
    wholeLists_.insert(k);
    for (const auto& g : games) games_[g.id] = g;
    fingerprintsByDatabase_[k] = fingerprintSetOf(k, isBinaryDatabase(database), games);
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    markModified(database);
}

void DatabaseService::deleteGame(const Uuid& gameId, const ChessDatabase& database)
{
    const QString k = key(database);
    std::optional<ChessGame> removed;
    if (auto it = games_.find(gameId); it != games_.end()) {
        removed = it->second;
        games_.erase(it);
    }
    stableIdToUuidMap_.erase(stableId(gameId));
    noteBinaryRemovals(k, {gameId});
    if (auto it = gamesByDatabase_.find(k); it != gamesByDatabase_.end()) {
        std::erase_if(it->second, [&](const ChessGame& g) { return g.id == gameId; });
        bumpGeneration(k);
    }
    if (removed) fingerprintsByDatabase_[k].erase(recordFingerprint(k, isBinaryDatabase(database), *removed));
    pgnStableIdCache_.erase(k);
    markModified(database);
    QVariantMap deleted;
    deleted.insert(QStringLiteral("gameId"), QVariant::fromValue(gameId));
    deleted.insert(QStringLiteral("reason"), QStringLiteral("Game deleted from database"));
    postGameNotification(NotificationName::gameDeleted, deleted);
    QVariantMap changed;
    changed.insert(QStringLiteral("action"), QStringLiteral("refresh"));
    postGameNotification(NotificationName::chessDatabaseChanged, changed);
    VLOG_DEBUG(Log::Category::Service, "[DatabaseService] Deleted game " + QString::fromStdString(gameId.uuidString()) +
                                           " from database " + database.name);
}

void DatabaseService::deleteGameWithId(int64_t id)
{
    const auto it = stableIdToUuidMap_.find(id);
    if (it == stableIdToUuidMap_.end()) return;
    const Uuid uuid = it->second;
    std::optional<ChessGame> removed;
    if (auto g = games_.find(uuid); g != games_.end()) {
        removed = g->second;
        games_.erase(g);
    }
    stableIdToUuidMap_.erase(id);
    if (removed) {
        QVariantMap deleted;
        deleted.insert(QStringLiteral("gameId"), QVariant::fromValue(removed->id));
        deleted.insert(QStringLiteral("reason"), QStringLiteral("Game deleted from database"));
        postGameNotification(NotificationName::gameDeleted, deleted);
    }
}

void DatabaseService::adoptStableIds(std::unordered_map<int64_t, Uuid>&& ids)
{
    // Nodes are moved, not made anew, into whichever map is larger.
    if (ids.size() >= stableIdToUuidMap_.size()) {
        ids.merge(stableIdToUuidMap_);  // keys both hold keep the new id
        discardInBackground(std::exchange(stableIdToUuidMap_, std::move(ids)));
        return;
    }
    stableIdToUuidMap_.reserve(stableIdToUuidMap_.size() + ids.size());
    stableIdToUuidMap_.merge(ids);
    // Left behind: keys both held (a window shown again leaves all of them). Mostly the same id.
    for (const auto& [sid, uuid] : ids)
        if (Uuid& known = stableIdToUuidMap_.find(sid)->second; known != uuid) known = uuid;
    discardInBackground(std::move(ids));
}

void DatabaseService::noteDroppedGames(const QString& path, const FileStamp& stamp, const std::vector<ChessGame>& games,
                                       const std::vector<DroppedMovetext>& dropped)
{
    for (const auto& d : dropped)
        if (d.game < games.size())
            verbatimGames_.insert_or_assign(games[d.game].id, VerbatimGame::of(games[d.game], path, d, stamp));
}

std::unordered_map<Uuid, VerbatimGame> DatabaseService::verbatimGames(const std::vector<ChessGame>& games) const
{
    std::unordered_map<Uuid, VerbatimGame> out;
    if (verbatimGames_.empty()) return out;
    for (const auto& g : games)
        if (const auto it = verbatimGames_.find(g.id); it != verbatimGames_.end()) out.emplace(g.id, it->second);
    return out;
}

void DatabaseService::repointVerbatimGames(const QString& path, const FileStamp& stamp,
                                           const std::unordered_map<Uuid, PGNGameSpan>& spans)
{
    for (const auto& [id, span] : spans) {
        const auto it = verbatimGames_.find(id);
        if (it == verbatimGames_.end()) continue;
        it->second.path = path;
        it->second.span = span;
        it->second.stamp = stamp;
    }
}

std::vector<ChessGame> DatabaseService::snapshotGames(const ChessDatabase& database)
{
    const auto it = gamesByDatabase_.find(key(database));
    return it == gamesByDatabase_.end() ? std::vector<ChessGame>{} : it->second;
}

}  // namespace velmora
