#pragma once
// The program's single store of game databases and their games. Lives on the GUI thread: every
// store is read and written there only; file work runs on the thread pool and its results are
// written back here after the stores have been read again.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "chess/ChessGame.h"
#include "chess/Uuid.h"
#include "database/AIFeatureStore.h"
#include "database/ChessDatabase.h"
#include "database/DatabaseCreation.h"
#include "database/VerbatimGames.h"
#include "dbformat/BinaryGameRecord.h"
#include "dbformat/FileLoadActivity.h"
#include "dbformat/Fingerprinter.h"

namespace velmora {

struct BinaryStubListing;

// A database's game fingerprints. Only ever asked whether it holds one, never walked in order:
// a hash set, because an import asks once per game on the service thread.
using FingerprintSet = std::unordered_set<int64_t>;

// Where edits report unsaved changes. The service keeps a plain in-memory record until a real
// tracker is installed.
class DatabaseModificationTracking {
public:
    virtual ~DatabaseModificationTracking() = default;
    virtual void markDatabaseAsModified(const ChessDatabase& database) = 0;
    virtual bool hasUnsavedChanges(const ChessDatabase& database) const = 0;
    // The database is now known by another record (its file moved): its mark goes along.
    virtual void databaseMoved(const ChessDatabase& from, const ChessDatabase& to) = 0;
};

class DatabaseService : public QObject {
    Q_OBJECT
public:
    static DatabaseService& shared();

    // ---- keys and ids --------------------------------------------------------------------------
    // Standardised path with symbolic links resolved (as far as the path exists).
    static QString standardizedResolvedPath(const QString& path);
    // The legacy key form: the file URL's percent-escaped absolute string.
    static QString legacyKey(const QString& path);
    QString key(const ChessDatabase& database);
    static int64_t stableId(const Uuid& id);
    static Uuid stableBinaryStubId(const QString& databasePath, int64_t recordIndex);

    // ---- registry and cached games -------------------------------------------------------------
    const std::vector<ChessDatabase>& databases() const { return databases_; }
    std::vector<ChessGame> games(const ChessDatabase& database);  // cached only, never reads a file
    std::optional<ChessGame> registeredGame(const Uuid& id) const;
    std::optional<Uuid> uuidForStableId(int64_t stableId) const;
    std::set<int64_t> fingerprints(const ChessDatabase& database);
    bool hasGamesEntry(const QString& key) const { return gamesByDatabase_.count(key) != 0; }

    // ---- opening ---------------------------------------------------------------------------------
    QCoro::Task<ChessDatabase> openDatabase(QString path, std::shared_ptr<FileLoadActivity> activity = {},
                                            std::stop_token stop = {});
    static void validateDatabasePath(const QString& path);  // throws DatabaseError::invalidPath
    // Metadata record of a file as opening registers it; runs on any thread.
    static ChessDatabase readDatabaseMetadata(const QString& path, FileLoadActivity* activity,
                                              const std::stop_token& stop);
    static int64_t expectedGameCount(const QString& path, FileLoadActivity* activity, const std::stop_token& stop);

    // ---- loading ---------------------------------------------------------------------------------
    QCoro::Task<std::vector<ChessGame>> loadGames(ChessDatabase database, std::shared_ptr<FileLoadActivity> activity = {},
                                                  std::stop_token stop = {});
    // Parses a whole PGN file; runs on any thread.
    static std::vector<ChessGame> parsePGNGames(const QString& path, bool allowNestedComments, bool skipNAGs,
                                                FileLoadActivity* activity, const std::stop_token& stop);
    QCoro::Task<std::vector<ChessGame>> loadGamesFromPGN(QString path, std::stop_token stop = {});
    QCoro::Task<std::vector<ChessGame>> loadGamesFromSource(QString path, std::stop_token stop = {});
    QCoro::Task<std::vector<ChessGame>> reparseFromDisk(ChessDatabase database);
    QCoro::Task<std::vector<DatabaseGameRow>> loadAllGameRows();
    // View limit of the list handed to a binary database's views.
    static int64_t binaryViewLimit();
    static int64_t binaryInitialStubLimit();

    // ---- binary stubs ----------------------------------------------------------------------------
    struct StubWindow {
        std::vector<ChessGame> games;
        int64_t totalCount = 0;
        int64_t start = 0;
        int64_t end = 0;
    };
    struct StubBatch {
        std::vector<ChessGame> newGames;
        int64_t totalCount = 0;
        int64_t end = 0;  // loadMore: the list's length afterwards
    };
    QCoro::Task<StubWindow> loadBinaryGameStubsWindow(ChessDatabase database, int64_t offset, int64_t limit);
    QCoro::Task<StubBatch> appendBinaryGameStubs(ChessDatabase database, int64_t offset, int64_t limit);
    QCoro::Task<StubBatch> loadMoreBinaryGameStubs(ChessDatabase database, int64_t batchSize);
    void cacheBinaryStubMappings(const ChessDatabase& database, const std::map<Uuid, int64_t>& stubIdToRecordIndex);
    QCoro::Task<std::optional<ChessGame>> loadFullGameFromBinaryIfAvailable(ChessDatabase database, Uuid stubId);
    QCoro::Task<std::vector<ChessGame>> loadOpponentPreparationGames(ChessDatabase database, int64_t maxGames);
    // Every game of a binary file in full; unreadable games are skipped. Runs on any thread.
    static std::vector<ChessGame> loadGamesFromBinary(const QString& path, const std::stop_token& stop);
    static ChessGame fullBinaryGame(ChessGame game, const Uuid& stubId);

    // ---- edits -----------------------------------------------------------------------------------
    void saveGame(const ChessGame& game, const ChessDatabase& database);
    void saveGame(const ChessGame& game);  // into the first known database
    void updateGameInMemory(const ChessGame& game, const ChessDatabase& database);
    void replaceGames(const ChessDatabase& database, const std::vector<ChessGame>& games);
    void deleteGame(const Uuid& gameId, const ChessDatabase& database);
    void deleteGameWithId(int64_t stableId);
    QCoro::Task<std::vector<ChessGame>> gamesWithIds(std::set<int64_t> stableIds, ChessDatabase database);
    std::vector<ChessGame> snapshotGames(const ChessDatabase& database);

    // ---- import ----------------------------------------------------------------------------------
    // True when the set now covers every game of the database; false when the database's games
    // could not be read whole (the stores are then left as they were).
    // Binary databases compare the fingerprints their index stores, whatever the strategy.
    QCoro::Task<bool> primeFingerprintSet(ChessDatabase database, DedupStrategy strategy = DedupStrategy::default_,
                                          std::stop_token stop = {});
    struct SaveIfNewResult {
        bool inserted = false;
        int64_t id = 0;
    };
    SaveIfNewResult saveGameIfNew(const ChessGame& game, const ChessDatabase& database,
                                  std::optional<int64_t> fingerprint = std::nullopt);
    QCoro::Task<void> importPGN(QString path);
    struct ImportCounts {
        int64_t imported = 0;
        int64_t replaced = 0;
        int64_t skipped = 0;
        friend bool operator==(const ImportCounts&, const ImportCounts&) = default;
    };
    QCoro::Task<ImportCounts> importDatabaseReplacing(ChessDatabase database, QString path);
    // The value a fingerprint takes in the database's set: binary indexes keep the low 32 bits.
    static int64_t setFingerprint(const ChessDatabase& database, int64_t fingerprint);
    // What a replacing import compares of a source game: its player-date key and fingerprint.
    struct ImportKey {
        int64_t playerDate = 0;
        int64_t fingerprint = 0;
    };

    // ---- file imports (PGNImportService) --------------------------------------------------------
    // The games of one import batch, in order, each saved as saveGameIfNew (dedup) or saveGame
    // would save it, with the fingerprint the caller computed. Nothing for a game without a record.
    std::vector<std::optional<SaveIfNewResult>> saveImportedGames(
        std::vector<std::pair<std::optional<ChessGame>, int64_t>>&& games, const ChessDatabase& database, bool dedup);
    // An import that streams its games into a binary database's file. Only one writer at a time
    // may write a database's file: `started` is false while a save or another import writes it.
    struct BinaryImportStart {
        bool started = false;
        QString key;
        // The list shows the database (loaded, or changed in memory): new records join it as stubs.
        bool listLoaded = false;
    };
    BinaryImportStart beginBinaryImport(const ChessDatabase& database);
    // Per fingerprint, whether its game is new to the database; new ones join its set at once.
    // Without `dedup` every game is new.
    std::vector<bool> claimImportFingerprints(const ChessDatabase& database, const std::vector<int64_t>& fingerprints,
                                              bool dedup);
    struct ImportedBinaryRecord {
        int64_t position = 0;
        int64_t fingerprint = 0;  // as the index stores it
        std::vector<uint8_t> metadata;
    };
    // Ends the import: with `written` the file holds the new records (listed ones join the list);
    // without, the claimed fingerprints leave the set again.
    void endBinaryImport(const ChessDatabase& database, bool written, const std::vector<int64_t>& claimed,
                         std::vector<ImportedBinaryRecord> listed);
    // A save or an import writes the database's file right now.
    bool isFileBeingWritten(const ChessDatabase& database) { return fileWriters_.count(key(database)) != 0; }
    void setFileBeingWritten(const ChessDatabase& database, bool writing);

    // ---- games whose moves only their file holds (see VerbatimGames.h) --------------------------
    // Notes the games of a PGN file just read whose movetext the reader dropped.
    void noteDroppedGames(const QString& path, const FileStamp& stamp, const std::vector<ChessGame>& games,
                          const std::vector<DroppedMovetext>& dropped);
    // Those of `games` that are such games.
    std::unordered_map<Uuid, VerbatimGame> verbatimGames(const std::vector<ChessGame>& games) const;
    // After a save wrote them into the file at `path`: where they lie now.
    void repointVerbatimGames(const QString& path, const FileStamp& stamp,
                              const std::unordered_map<Uuid, PGNGameSpan>& spans);

    // ---- saving and creation -------------------------------------------------------------------
    // Writes the database's games to its file (binary databases merged with their file).
    QCoro::Task<void> saveDatabaseToDisk(ChessDatabase database);
    // True once the list holds the whole file: loaded from it, or replaced as a whole.
    bool holdsWholeList(const ChessDatabase& database);
    // What a save of a binary database writes besides its file's untouched records: the games of
    // the list and the edited games of earlier windows, the record each stands for, the records
    // deleted in any window, and the list's generation (see repointBinaryRecords).
    struct BinarySaveSource {
        std::vector<ChessGame> games;
        std::unordered_map<Uuid, int64_t> recordOf;
        std::vector<int64_t> deletedRecords;
        uint64_t generation = 0;
    };
    BinarySaveSource binarySaveSource(const ChessDatabase& database);
    // After a binary save: the list's games at their positions in the new file. Changes made
    // since the save took its source (another generation) are kept, moved to the new positions.
    void repointBinaryRecords(const ChessDatabase& database, const std::unordered_map<Uuid, int64_t>& positions,
                              const std::vector<int64_t>& positionOfRecord, uint64_t savedGeneration);
    // Registers an empty PGN database named `name` in the databases folder; no file is written.
    // An already registered database of that file is returned as it is.
    ChessDatabase createDatabase(const QString& name);
    static void createEmptyDatabase(const QString& path, DatabaseFormatChoice format);
    static void ensureIndexForPGN(const QString& pgnPath);

    // ---- per-game AI feature data (kept by AIFeatureStore::shared()) -----------------------------
    void saveAI(const AIPayload& payload);
    QCoro::Task<void> saveAIToDisk(std::string gameID, AIPayload payload, std::optional<AnalysisMeta> meta);
    QCoro::Task<void> saveAISnapshotStable(ChessGame game, AIPayload payload);
    static AIPayload filterToCurrentFeatureSpec(const AIPayload& payload);
    void removeAIData(const std::string& gameKey);
    AIPayload loadAI(const ChessGame& game);
    AIPayload loadAI(const std::string& gameID);
    QCoro::Task<AIPayload> loadAIAsync(ChessGame game);
    QCoro::Task<std::optional<AnalysisMeta>> loadAIMetaAsync(std::string gameID);

    // ---- unsaved changes -------------------------------------------------------------------------
    void setModificationTracker(DatabaseModificationTracking* tracker);
    void markModified(const ChessDatabase& database);
    bool hasUnsavedChanges(const ChessDatabase& database) const;

    // Empties every store (tests).
    void resetForTesting();
    // Puts a list under a raw store key, as an earlier version may have left it (tests).
    void setGamesEntryForTesting(const QString& rawKey, std::vector<ChessGame> games);

private:
    explicit DatabaseService(QObject* parent = nullptr);

    // The first stub list of a binary file, stored under the file's key unless a list is there.
    QCoro::Task<std::vector<ChessGame>> loadGamesFromBinaryStubs(QString path, std::shared_ptr<FileLoadActivity> activity,
                                                                 std::stop_token stop);
    std::vector<ChessGame>& listFor(const QString& key) { return gamesByDatabase_[key]; }
    // Takes in a load's stable ids (made off the GUI thread); they win over ids already known.
    void adoptStableIds(std::unordered_map<int64_t, Uuid>&& ids);
    void bumpGeneration(const QString& key) { ++generation_[key]; }
    uint64_t generation(const QString& key) const;
    // Every per-database store of `from` goes to `to` (a database whose file moved).
    void moveDatabaseStores(const QString& from, const QString& to);
    // The game of that id as the service holds it now: in the list, or an edit held aside.
    ChessGame* heldBinaryGame(const QString& key, const Uuid& id);
    // Unsaved changes of a binary list: which games were edited, which records deleted.
    void noteBinaryEdit(const QString& key, const Uuid& id);
    void noteBinaryRemovals(const QString& key, const std::vector<Uuid>& ids);
    // Before a binary list is replaced: its edited games go aside, its added games are returned.
    std::vector<ChessGame> holdBinaryChangesAside(const QString& key);
    // A listing of file records with the unsaved changes applied: deleted records left out,
    // edited ones shown as edited.
    // True when it changed the listing.
    bool applyBinaryChanges(const QString& key, BinaryStubListing& listing);
    int64_t recordFingerprint(const QString& key, bool binary, const ChessGame& game) const;
    FingerprintSet fingerprintSetOf(const QString& key, bool binary, const std::vector<ChessGame>& games) const;
    ChessGame gameForInsertion(const ChessGame& game, const QString& databaseKey) const;
    // Stores a listing of file records; returns a copy of the games it put into the list (at the
    // front when it replaces the list, at the end when it adds to it).
    std::vector<ChessGame> storeBinaryListing(const QString& key, BinaryStubListing&& listing, bool replace);
    std::optional<ChessDatabase> firstDatabaseNamed(const QString& name) const;
    std::optional<ChessDatabase> findByResolvedPath(const QString& resolvedPath) const;
    ChessDatabase createImportedDatabase();

    struct ImportTarget;
    struct ImportBatchStats;
    ImportBatchStats processImportBatch(const std::vector<ChessGame>& sourceGames,
                                        const std::vector<ImportKey>& sourceKeys, ImportTarget&& target,
                                        const QString& key, bool binary);

    std::unordered_map<Uuid, ChessGame> games_;
    std::vector<ChessDatabase> databases_;
    std::unordered_map<QString, std::vector<ChessGame>> gamesByDatabase_;
    std::unordered_map<QString, FingerprintSet> fingerprintsByDatabase_;
    std::unordered_map<QString, std::unordered_map<Uuid, int64_t>> binaryIndexMapByDatabase_;
    std::unordered_map<int64_t, Uuid> stableIdToUuidMap_;
    std::unordered_map<QString, std::unordered_map<int64_t, int64_t>> stableIdToBinaryIndexMapByDatabase_;
    std::unordered_map<QString, std::unordered_map<int64_t, std::vector<ChessGame>>> pgnStableIdCache_;
    // Fingerprints that a binary index stores for its stubs (stubs carry no moves to hash).
    std::unordered_map<QString, std::unordered_map<Uuid, int64_t>> stubFingerprintsByDatabase_;
    // Keys whose list holds the whole file (see holdsWholeList).
    std::unordered_set<QString> wholeLists_;
    // Unsaved changes of a binary database that must outlive the list showing them, until the
    // next save: a new window replaces the list, but not what the user did in the last one.
    struct BinaryChanges {
        std::unordered_set<Uuid> edited;                   // games of the list changed in memory
        std::unordered_map<int64_t, ChessGame> heldAside;  // record -> its edited game, not listed now
        std::unordered_set<int64_t> deleted;               // records deleted
        bool empty() const { return edited.empty() && heldAside.empty() && deleted.empty(); }
    };
    std::unordered_map<QString, BinaryChanges> binaryChanges_;
    // Bumped by every write of a database's list, so a late background result can tell.
    std::unordered_map<QString, uint64_t> generation_;
    // Keys of databases whose file a save or an import is writing.
    std::unordered_set<QString> fileWriters_;
    std::unordered_map<Uuid, VerbatimGame> verbatimGames_;

    class InMemoryModificationState;
    std::unique_ptr<DatabaseModificationTracking> ownTracker_;
    DatabaseModificationTracking* tracker_ = nullptr;
};

}  // namespace velmora
