#pragma once
// The game list of one open database: a PGN database whole, a binary database in windows of
// header-only stub games. It sorts the list by any column, filters it (quick search, header
// criteria, position, opening tree, motifs, ECO codes, opening names, search criteria) and carries
// out the list's operations (delete, import, re-parse, export, copy and paste, renumber, move,
// duplicate, remove duplicates).
//
// Lives on the GUI thread. Loads, sorts, scans and the move-count normalisation run on the thread
// pool and come back here; every such result carries the request it answers (a load id, a sort
// nonce, a filter generation, the list's generation and the database it was made for) and is
// dropped when a newer request, a cancel or a change of the list has overtaken it. A cancelled
// filter publishes nothing: partial matches never reach the list.
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "browser/DuplicateRemoval.h"
#include "browser/FileLoadWatch.h"
#include "browser/GameListRow.h"
#include "browser/GameSorting.h"
#include "browser/GameStatistics.h"
#include "browser/HeaderFilter.h"
#include "database/ChessDatabase.h"

namespace velmora {

class AppState;
class DatabaseService;
// The repertoire tree record of the opening-tree files (books/OTBModel.h); declared only, since the
// application store declares a smaller record of the same name.
struct OTBFileModel;

class DatabaseViewModel : public QObject {
    Q_OBJECT
public:
    using HeaderFilterCriteria = velmora::HeaderFilterCriteria;
    using HeaderFilterMode = velmora::HeaderFilterMode;
    enum class MotifFilterMode { allGames, currentFilter };
    enum class PlayerColorFilter { white, black, either };

    struct SearchCriteria {
        std::optional<std::string> playerName;
        std::optional<GameResult> result;
        std::optional<int64_t> minElo;
        std::optional<int64_t> maxElo;
        std::optional<std::string> opening;
        std::optional<Instant> dateFrom;
        std::optional<Instant> dateTo;
    };

    // Refusals of the operations that renumber a database's games.
    class GameNumberAdjustmentError : public std::runtime_error {
    public:
        enum class Kind { invalidTargetNumber, missingDatabase, unsupportedBinaryDatabase, emptyDatabase, gameNotFound, filteredList };
        GameNumberAdjustmentError(Kind kind, int64_t number = 0, int64_t low = 0, int64_t high = 0);
        Kind kind;
        int64_t number, low, high;
        static QString describe(Kind kind, int64_t number, int64_t low, int64_t high);
        QString description() const { return describe(kind, number, low, high); }
    };

    static constexpr int64_t kBinaryLoadBatchSize = 25000;
    static constexpr int64_t kMaxBinaryWindowSize = 100000;

    explicit DatabaseViewModel(DatabaseService* service = nullptr, QObject* parent = nullptr);
    ~DatabaseViewModel() override;

    // ----- published state -------------------------------------------------------------------
    const GameListRows& rows() const { return rows_; }
    const GameListRows& filteredRows() const { return filteredRows_; }
    const QString& searchText() const { return searchText_; }
    // Every assignment, also of the same text, runs the quick search.
    void setSearchText(const QString& text);
    const std::optional<GameListRow>& selectedRow() const { return selectedRow_; }
    void setSelectedRow(std::optional<GameListRow> row);
    bool isLoading() const { return isLoading_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    const std::optional<QString>& operationStatusText() const { return operationStatusText_; }
    bool isGameLoadPaused() const { return isGameLoadPaused_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    bool isBinaryDatabase() const { return isBinaryDatabase_; }
    int64_t totalGameCount() const { return totalGameCount_; }
    bool hasActiveHeaderFilter() const { return hasActiveHeaderFilter_; }
    int64_t loadedWindowStart() const { return loadedWindowStart_; }
    int64_t loadedWindowEnd() const { return loadedWindowEnd_; }
    SortColumn sortColumn() const { return sortColumn_; }
    DatabaseSortOrder sortOrder() const { return sortOrder_; }
    const std::optional<ChessDatabase>& currentDatabase() const { return currentDatabase_; }
    const std::shared_ptr<FileLoadWatch>& gameLoadActivity() const { return gameLoadActivity_; }
    bool canLoadMoreBinaryGames() const { return isBinaryDatabase_ && int64_t(rows_.size()) < totalGameCount_; }
    int64_t loadedWindowSize() const;
    static constexpr int64_t binaryWindowCap() { return kMaxBinaryWindowSize; }

    // ----- rows ------------------------------------------------------------------------------
    // The ECO code a row shows; a game without one gets it computed in the background once.
    QString ecoDisplay(const GameListRow& row);
    // Same database: both absent, or both with equal canonical file paths.
    bool isDisplaying(const std::optional<ChessDatabase>& database) const;
    // Row of that id in the loaded rows, else in the filtered rows.
    std::optional<GameListRow> row(int64_t rowId) const;

    // ----- loading ---------------------------------------------------------------------------
    void loadGames(std::optional<ChessDatabase> database);
    void cancelLoadingGames();
    // A cancellation that leaves the list marked as paused; resume loads it again.
    void pauseLoadingGames();
    void resumeLoadingGames();
    void loadBinaryWindow(std::optional<ChessDatabase> database, int64_t start, std::optional<int64_t> size = std::nullopt);
    void loadMoreBinaryGames(std::optional<ChessDatabase> database);

    // ----- sorting ---------------------------------------------------------------------------
    void sortBy(SortColumn column);

    // ----- filters ---------------------------------------------------------------------------
    void filterGames();
    void filterByRowIds(const std::set<int64_t>& ids);
    void resetFilter();
    void filterByHeaders(const HeaderFilterCriteria& criteria, HeaderFilterMode mode);
    void filterByPositionFEN(const QString& fen, std::optional<ChessDatabase> database);
    void filterByOpeningTree(const OTBFileModel& tree, int64_t minimumMatchedPly, std::optional<ChessDatabase> database);
    void filterByMotifs(const std::vector<std::string>& motifs, MotifFilterMode mode);
    void filterByECOCodes(const std::set<std::string>& codes, const std::optional<std::string>& playerName,
                          PlayerColorFilter color);
    void filterByOpeningQuery(const std::string& query, const std::optional<std::string>& playerName,
                              PlayerColorFilter color);
    void searchGames(const SearchCriteria& criteria);
    GameStatistics getGameStatistics() const;
    // Stops the filter running in the background; it publishes nothing.
    void cancelRunningFilter();
    bool isFilterRunning() const { return filterJob_ != nullptr; }

    // ----- list operations -------------------------------------------------------------------
    void deleteGame(const GameListRow& row);
    void updateRowWithGame(int64_t rowId, const ChessGame& game);
    void importPGN(const QString& path);
    void reparseDatabase(std::optional<ChessDatabase> database);
    void exportPGN(const std::vector<ChessGame>& games, const QString& path);
    void exportAllGames(const QString& path);
    void copySelected(const std::set<int64_t>& selectedRowIds, AppState& appState);
    void pasteIntoCurrentDatabase(AppState& appState);

    // ----- game numbers ----------------------------------------------------------------------
    // Throws GameNumberAdjustmentError before anything changes (binary and narrowed lists are
    // refused, since their rows are not the whole database).
    QCoro::Task<void> adjustGameNumbersByCurrentSort(std::optional<ChessDatabase> database);
    QCoro::Task<void> moveGame(int64_t rowId, int64_t toGameNumber, std::optional<ChessDatabase> database);
    QCoro::Task<GameListRow> duplicateGame(int64_t rowId, std::optional<ChessDatabase> database);
    QCoro::Task<DuplicateRemovalSummary> removeDuplicateGames(std::optional<ChessDatabase> database);

    // Every background result still on its way (tests and benchmarks wait for it).
    bool hasPendingWork() const;
    // Reads (binary stubs) still running for export and copy.
    int pendingReads() const { return pendingReads_; }

signals:
    void rowsChanged();
    void filteredRowsChanged();
    void searchTextChanged();
    void selectedRowChanged();
    void loadingStateChanged();  // isLoading, isLoadingMore, isGameLoadPaused, operationStatusText
    void errorMessageChanged();
    void windowChanged();  // isBinaryDatabase, totalGameCount, loadedWindowStart, loadedWindowEnd
    void hasActiveHeaderFilterChanged();
    void sortChanged();
    void ecoDisplayChanged(int64_t rowId);
    void currentDatabaseChanged();
    // The game clipboard was written (count of games copied).
    void gamesCopied(int count);

private:
    struct FilterJob;
    friend struct FilterJob;

    // ----- publishing ------------------------------------------------------------------------
    void setRows(GameListRows rows);
    void setFilteredRows(GameListRows rows);
    void setLoading(bool loading);
    void setLoadingMore(bool loading);
    void setStatus(std::optional<QString> text);
    void setPaused(bool paused);
    void setWindow(bool binary, int64_t total, int64_t start, int64_t end);
    void setHasActiveHeaderFilter(bool active);
    void setSort(SortColumn column, DatabaseSortOrder order);
    void clearEcoCache();
    // The list's rows were replaced: every running filter is superseded.
    void bumpListGeneration();

    // ----- loading ---------------------------------------------------------------------------
    QCoro::Task<void> runLoad(std::optional<ChessDatabase> database, std::shared_ptr<FileLoadWatch> activity,
                              int64_t requestId, std::shared_ptr<std::stop_source> stop);
    QCoro::Task<void> runWindow(ChessDatabase database, int64_t start, int64_t size, bool afterDelete);
    QCoro::Task<void> runLoadMore(ChessDatabase database, int64_t offset);
    void stopLoadActivity();

    // ----- sorting ---------------------------------------------------------------------------
    void applySorting();
    void invalidatePendingSortResults();

    // ----- move counts -----------------------------------------------------------------------
    void scheduleMoveCountNormalization(const GameListRows& rows);
    void cancelMoveCountNormalization();
    void scheduleECOComputation(const GameListRow& row);

    // ----- filters ---------------------------------------------------------------------------
    // A new filter supersedes the running one (cancelled, its result dropped).
    std::shared_ptr<FilterJob> startFilterJob(bool raisesLoading);
    void finishFilterJob(const std::shared_ptr<FilterJob>& job);
    bool isCurrent(const std::shared_ptr<FilterJob>& job) const;
    void publishFilter(GameListRows rows, HeaderFilterMode mode);
    QCoro::Task<void> runMotifFilter(std::shared_ptr<FilterJob> job, std::set<std::string> motifs, GameListRows base,
                                     MotifFilterMode mode);
    void runHeaderFilterOnRows(const PreparedHeaderFilter& prepared, HeaderFilterMode mode);
    void runBinaryHeaderFilter(const ChessDatabase& database, const PreparedHeaderFilter& prepared, HeaderFilterMode mode);
    void filterByMotifNames(GameListRows candidates, const PreparedHeaderFilter& prepared,
                            const std::shared_ptr<FilterJob>& job, HeaderFilterMode mode);
    void applyBinaryStubMappings(const GameListRows& rows);

    // ----- operations ------------------------------------------------------------------------
    QCoro::Task<void> runDelete(GameListRow row, std::optional<ChessDatabase> database);
    QCoro::Task<void> runImport(QString path, std::optional<ChessDatabase> database);
    QCoro::Task<void> runReparse(ChessDatabase database);
    QCoro::Task<void> runPaste(std::vector<ChessGame> games, ChessDatabase target);
    // Games with their stubs read in full from the binary file; the number that could not be read.
    struct ResolvedGames {
        std::vector<ChessGame> games;
        int64_t unreadable = 0;
    };
    static ResolvedGames resolveStubs(const QString& path, std::vector<ChessGame> games,
                                      const std::unordered_map<Uuid, int64_t>& recordOf);
    std::unordered_map<Uuid, int64_t> recordIndexesOf(const std::vector<ChessGame>& games) const;
    void handleFullGameLoaded(const QVariantMap& info);
    void handleGameUpdated(const QVariant& object);
    // Rows in game-number order (number, then row id).
    GameListRows rowsInNumberOrder() const;
    void requireRenumberable(const std::optional<ChessDatabase>& database) const;
    void storeRenumbered(const ChessDatabase& database, const GameListRows& renumbered);
    bool stillShowing(const ChessDatabase& database, uint64_t listGeneration) const;

    DatabaseService* service_;

    GameListRows rows_;
    GameListRows filteredRows_;
    QString searchText_;
    std::optional<GameListRow> selectedRow_;
    bool isLoading_ = false;
    bool isLoadingMore_ = false;
    std::optional<QString> operationStatusText_;
    bool isGameLoadPaused_ = false;
    std::optional<QString> errorMessage_;
    bool isBinaryDatabase_ = false;
    int64_t totalGameCount_ = 0;
    bool hasActiveHeaderFilter_ = false;
    int64_t loadedWindowStart_ = 0;
    int64_t loadedWindowEnd_ = 0;
    std::unordered_map<Uuid, QString> ecoDisplayCache_;
    std::unordered_set<Uuid> ecoComputeInFlight_;
    std::vector<ChessGame> ecoPending_;
    SortColumn sortColumn_ = SortColumn::date;
    DatabaseSortOrder sortOrder_ = DatabaseSortOrder::descending;
    std::optional<ChessDatabase> currentDatabase_;

    int64_t loadGamesRequestID_ = 0;
    std::shared_ptr<std::stop_source> loadStop_;
    std::shared_ptr<FileLoadWatch> gameLoadActivity_;
    bool loadRunning_ = false;
    int64_t sortRequestNonce_ = 0;
    std::shared_ptr<std::atomic<bool>> sortCancel_;
    int64_t moveCountNormalizationNonce_ = 0;
    std::shared_ptr<std::atomic<bool>> moveCountCancel_;
    std::shared_ptr<FilterJob> filterJob_;
    uint64_t filterGeneration_ = 0;
    uint64_t listGeneration_ = 0;
    int64_t windowGeneration_ = 0;
    int pendingTasks_ = 0;
    int pendingReads_ = 0;
};

}  // namespace velmora
