#pragma once
// The logic of a database window, without widgets: which database it shows, the game-list model
// it keeps per pane id for the life of the process, what it does when shown, when the database or
// the selection changes and when the filtered rows settle (pane figures, the first game of a
// binary database opened once, the filter published to the registry after 400 ms of quiet), the
// commands it answers on "chessDatabaseChanged", the row actions, the paging of a binary
// database, the batch-job launches and the opponent-preparation state. The window widget shows
// what this holds and answers its alerts and panels (DatabaseWindowUI).
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "browser/BatchJobs.h"
#include "browser/BinaryPaging.h"
#include "browser/DatabaseAction.h"
#include "browser/DatabaseFilterBridgePublisher.h"
#include "browser/DatabaseViewModel.h"
#include "browser/OpponentPreparation.h"
#include "platform/Clock.h"

namespace velmora {

class AppState;

// What the widget does for the window: modal alerts, the number prompt, save panels.
class DatabaseWindowUI {
public:
    virtual ~DatabaseWindowUI() = default;
    struct Alert {
        bool warning = true;  // warning style; informational otherwise
        QString title;
        QString message;
        QStringList buttons;  // first is the default; empty means one "OK"
    };
    // The chosen button's index (-1 when the alert was closed otherwise).
    virtual int alert(const Alert& alert) = 0;
    // A number typed into a text field under a question; nothing when cancelled.
    virtual std::optional<QString> prompt(const Alert& question, const QString& prefilled) = 0;
    // The path chosen in a save panel; nothing when cancelled.
    virtual std::optional<QString> savePath(const QString& title, const QString& suggestedName,
                                            const std::optional<QString>& folder, const QString& extension) = 0;
    // Shows the file in the desktop's file manager.
    virtual void reveal(const QString&) {}
};

class DatabaseWindowController : public QObject {
    Q_OBJECT
public:
    // What the window reaches of subsystems that are built elsewhere; each may be absent, and an
    // absent one answers "not available yet".
    struct Services {
        std::function<QCoro::Task<void>()> findPositionSearch;
        // The repertoire tree open in the repertoire builder (the tree files' record).
        std::function<std::shared_ptr<const OTBFileModel>()> openingTree;
        // Creates a database through the New Database panel; the default is the coordinator's.
        std::function<QCoro::Task<std::optional<ChessDatabase>>()> newDatabase;
    };

    enum class Sheet {
        importGames,
        exportSelected,
        search,
        stats,
        ecoDetection,
        ecoFilter,
        motifFilter,
        filteredFormat,
        filteredExportProgress,
        batchFeatureOptions,
        batchFeatureProgress,
        batchRepertoireOptions,
        batchRepertoireProgress,
        batchPuzzleOptions,
        batchPuzzleProgress,
        prepareForOpponent,
    };

    DatabaseWindowController(AppState& appState, std::optional<QString> paneId, DatabaseWindowUI* ui,
                             Services services = {}, QObject* parent = nullptr);
    ~DatabaseWindowController() override;

    // The game-list model of a pane id ("default" for the standalone window), kept for the life
    // of the process so that a view built anew finds its games loaded.
    static DatabaseViewModel& cachedViewModel(const QString& key);
    static void resetViewModelCacheForTesting();

    const std::optional<QString>& paneId() const { return paneId_; }
    QString key() const;
    DatabaseViewModel& viewModel() const { return *viewModel_; }
    AppState& appState() const { return appState_; }
    DatabaseFilterBridgePublisher& publisher() { return publisher_; }
    static constexpr int kFilterSettleMs = 400;

    // ----- lifecycle -------------------------------------------------------------------------
    void appear();
    void disappear();
    bool isShown() const { return shown_; }
    // The database shown: the pane's, else the working database.
    std::optional<ChessDatabase> databaseShown() const;
    // Its canonical path, absent without one.
    std::optional<QString> selectedDatabaseIdentity() const;

    // ----- selection -------------------------------------------------------------------------
    const std::set<int64_t>& selectedRowIds() const { return selectedRowIds_; }
    void setSelectedRowIds(std::set<int64_t> ids);
    // The selected row when exactly one is selected (shown rows first, then all).
    std::optional<GameListRow> singleSelectedGameRow() const;

    // ----- row actions -----------------------------------------------------------------------
    void openGameRow(const GameListRow& row);
    void duplicateGameRow(const GameListRow& row);
    void deleteGameRow(const GameListRow& row);
    void promptForSelectedGameNumberMove(std::optional<GameListRow> rowOverride = std::nullopt);
    void removeDuplicateGamesFromActiveDatabase();

    // ----- commands --------------------------------------------------------------------------
    void handleCommand(const QVariant& object, const QVariantMap& userInfo = {});
    void filterByResult(GameResult result);
    void filterOwnerGamesByColor(DatabaseViewModel::PlayerColorFilter color);
    void publishVisibleRowsToFilterBridge();
    void applyECOFilter(const std::set<std::string>& codes);
    void resetECOFilter();
    void openDatabaseFromRecent(const QString& path);

    // ----- sheets ----------------------------------------------------------------------------
    bool isShowing(Sheet sheet) const { return sheets_.count(sheet) != 0; }
    void setShowing(Sheet sheet, bool showing);
    // The header search's payload: "resetFilter" is posted alone, anything else as
    // "filterByHeaders" with the form's keys.
    void submitHeaderSearch(QVariantMap payload);
    void submitMotifFilter(const std::vector<std::string>& motifs, bool currentFilterOnly);

    // ----- filtered export -------------------------------------------------------------------
    void showFilteredFormatSelectionDialog();
    void performFilteredExport(DatabaseFormat format);
    QString suggestedFilteredExportName(DatabaseFormat format) const;
    double filteredExportProgress() const { return filteredExportProgress_; }
    const QString& filteredExportStatus() const { return filteredExportStatus_; }
    QCoro::Task<void> exportFilteredDatabase(DatabaseFormat format, QString path);

    // ----- binary paging ---------------------------------------------------------------------
    BinaryPaging paging() const;
    const BinaryPaging::Controls& rangeControls() const { return rangeControls_; }
    void setRangeInputs(const QString& start, const QString& end);
    void setSliderValue(double value) { rangeControls_.slider = value; }
    void syncBinaryRangeControls();
    void applyBinaryRangeInputs();
    void sliderReleased();
    void goFirst();
    void goPrevious();
    void goNext();
    void goLast();

    // ----- batch jobs ------------------------------------------------------------------------
    BatchScope scope(BatchJobKind kind) const { return scopes_.at(kind); }
    // Games the options sheet names for the scope.
    int optionsGameCount(BatchJobKind kind) const;
    void startBatchJob(BatchJobKind kind, BatchJobOptions options);
    void cancelBatchJob(BatchJobKind kind);
    void dismissBatchProgress(BatchJobKind kind);
    BatchJob* batchJob(BatchJobKind kind) const;

    // ----- opponent preparation --------------------------------------------------------------
    struct Preparation {
        QString opponentName;
        OpponentPreparation::PlayerColor color = OpponentPreparation::PlayerColor::either;
        bool isRunning = false;
        QString status = QStringLiteral("Ready");
        std::vector<QVariantMap> history;
    };
    const Preparation& preparation() const { return preparation_; }
    Preparation& preparation() { return preparation_; }
    QStringList prepareOpponentCandidates() const;

    // ----- the whole program answers "newDatabase" once -----------------------------------
    static DatabaseWindowController* newDatabaseResponder();

    // Background work still on its way (tests).
    bool hasPendingWork() const;

signals:
    void selectionChanged();
    void sheetChanged(velmora::DatabaseWindowController::Sheet sheet, bool showing);
    void rangeControlsChanged();
    void filterExportChanged();
    void preparationChanged();
    // A game was put on the board (its row id).
    void gameOpened(int64_t rowId);

private:
    void onIdentityMaybeChanged();
    void onIdentityChanged();
    void reselectRememberedGame();
    void onRowsChanged();
    void onFilteredRowsChanged();
    void onFilteredRowsSettled();
    void publishPaneStats();
    void autoOpenFirstBinaryGameIfNeeded();
    QCoro::Task<void> openBinaryRow(GameListRow row, ChessDatabase database, uint64_t generation, bool automatic);
    void finishOpening(const ChessGame& game, const ChessDatabase& database, int64_t rowId);
    void perform(DatabaseAction action, const QVariantMap& payload);
    void performFilter(DatabaseAction action, const QVariantMap& payload);
    void performOperation(DatabaseAction action, const QVariantMap& payload);
    void requestBatch(BatchJobKind kind, BatchScope scope);
    int alert(const QString& title, const QString& message, bool warning = true, QStringList buttons = {});
    void notAvailable(const QString& what);
    QCoro::Task<void> runMyGames(DatabaseAction action, QVariantMap payload);
    QCoro::Task<void> runSave(ChessDatabase database);
    QCoro::Task<void> runOpenRecent(QString path);
    QCoro::Task<void> runNewDatabase();
    QCoro::Task<void> runRemoveDuplicates(ChessDatabase database);
    QCoro::Task<void> runDuplicate(GameListRow row, ChessDatabase database);
    QCoro::Task<void> runMove(GameListRow row, int64_t number, ChessDatabase database);
    QCoro::Task<void> runRenumber(ChessDatabase database);
    void loadWindow(int64_t start, int64_t size);

    AppState& appState_;
    std::optional<QString> paneId_;
    DatabaseWindowUI* ui_;
    Services services_;
    DatabaseViewModel* viewModel_;
    DatabaseFilterBridgePublisher publisher_;
    bool shown_ = false;
    std::optional<QString> identity_;
    std::set<int64_t> selectedRowIds_;
    std::set<Sheet> sheets_;
    Clock::TimerId settleTimer_ = 0;
    bool didAutoOpenFirstBinary_ = false;
    std::optional<qint64> pendingReselect_;
    uint64_t openGeneration_ = 0;
    BinaryPaging::Controls rangeControls_;
    double filteredExportProgress_ = 0;
    QString filteredExportStatus_;
    std::map<BatchJobKind, BatchScope> scopes_{{BatchJobKind::featureAnalysis, BatchScope::currentFilter},
                                               {BatchJobKind::repertoireAnalysis, BatchScope::currentFilter},
                                               {BatchJobKind::puzzleExport, BatchScope::currentFilter}};
    std::map<BatchJobKind, BatchJob*> jobs_;
    Preparation preparation_;
    int pending_ = 0;
};

}  // namespace velmora
