// The database window's lifecycle, selection, row actions, paging, filtered export and batch jobs.
#include "browser/DatabaseWindowController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>

#include "appstate/AppState.h"
#include "browser/DatabaseFormats.h"
#include "browser/DatabaseViewModelInternal.h"
#include "database/BackgroundJob.h"
#include "database/DatabaseCreation.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/PGNExporter.h"
#include "platform/AtomicFile.h"
#include "platform/FileDialogDirectoryManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace velmora {

namespace {

std::map<QString, QPointer<DatabaseViewModel>>& viewModelCache()
{
    static std::map<QString, QPointer<DatabaseViewModel>> cache;
    return cache;
}

// Shown windows, the one the user worked in last first: it answers "newDatabase".
std::vector<QPointer<DatabaseWindowController>>& responders()
{
    static std::vector<QPointer<DatabaseWindowController>> list;
    return list;
}

void bringToFront(DatabaseWindowController* c)
{
    auto& list = responders();
    std::erase_if(list, [c](const auto& p) { return !p || p == c; });
    list.insert(list.begin(), c);
}

void forget(DatabaseWindowController* c)
{
    std::erase_if(responders(), [c](const auto& p) { return !p || p == c; });
}

bool isStub(const ChessGame& g) { return g.pgn.empty() || g.moves.empty(); }

template <class Record>
Record seeded(int total)
{
    Record r;
    r.currentGameIndex = 0;
    r.totalGames = total;
    r.currentGameName = QStringLiteral("Preparing analysis...");
    r.startedAt = r.lastUpdated = QDateTime::currentDateTimeUtc();
    r.status = BatchJobStatus::running;
    return r;
}

}  // namespace

DatabaseViewModel& DatabaseWindowController::cachedViewModel(const QString& key)
{
    auto& entry = viewModelCache()[key];
    if (!entry) entry = new DatabaseViewModel(nullptr, QCoreApplication::instance());
    return *entry;
}

void DatabaseWindowController::resetViewModelCacheForTesting()
{
    for (auto& [k, vm] : viewModelCache()) delete vm.data();
    viewModelCache().clear();
}

DatabaseWindowController* DatabaseWindowController::newDatabaseResponder()
{
    for (const auto& p : responders())
        if (p && p->isShown()) return p.data();
    return nullptr;
}

DatabaseWindowController::DatabaseWindowController(AppState& appState, std::optional<QString> paneId, DatabaseWindowUI* ui,
                                                   Services services, QObject* parent)
    : QObject(parent),
      appState_(appState),
      paneId_(std::move(paneId)),
      ui_(ui),
      services_(std::move(services)),
      viewModel_(&cachedViewModel(key()))
{
    if (!services_.newDatabase) services_.newDatabase = [] { return NewDatabaseCoordinator::presentAndCreate(); };
    connect(viewModel_, &DatabaseViewModel::rowsChanged, this, [this] {
        if (shown_) onRowsChanged();
    });
    connect(viewModel_, &DatabaseViewModel::filteredRowsChanged, this, [this] {
        if (shown_) onFilteredRowsChanged();
    });
    connect(viewModel_, &DatabaseViewModel::loadingStateChanged, this, [this] {
        if (shown_) reselectRememberedGame();
    });
    connect(viewModel_, &DatabaseViewModel::windowChanged, this, [this] {
        if (shown_) syncBinaryRangeControls();
    });
    connect(&appState_, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("workingDatabase") || name == QLatin1String("paneSelectedDatabases")) onIdentityMaybeChanged();
        if (name == QLatin1String("ownerName") && isShowing(Sheet::prepareForOpponent)) emit preparationChanged();
    });
    // One observer for the whole program: "newDatabase" creates one database, not one per window.
    static bool installed = false;
    if (!installed) {
        installed = true;
        NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(NotificationName::newDatabase),
                                                        QCoreApplication::instance(), [](const Notification&) {
                                                            if (auto* w = DatabaseWindowController::newDatabaseResponder()) {
                                                                auto task = w->runNewDatabase();
                                                                Q_UNUSED(task);
                                                            }
                                                        });
    }
}

DatabaseWindowController::~DatabaseWindowController()
{
    if (settleTimer_) Clock::instance().cancel(settleTimer_);
    NotificationCenter::defaultCenter().removeObservers(this);
    forget(this);
}

QString DatabaseWindowController::key() const { return paneId_.value_or(QStringLiteral("default")); }

bool DatabaseWindowController::hasPendingWork() const
{
    return pending_ > 0 || publisher_.pending() > 0 || viewModel_->hasPendingWork() || settleTimer_ != 0;
}

// ---- the database shown ----------------------------------------------------------------------

std::optional<ChessDatabase> DatabaseWindowController::databaseShown() const
{
    std::optional<ChessDatabase> db = appState_.selectedDatabase(paneId_);
    if (!db) db = appState_.workingDatabase();
    if (db) db->refreshCanonicalPath();
    return db;
}

std::optional<QString> DatabaseWindowController::selectedDatabaseIdentity() const
{
    const auto db = databaseShown();
    if (!db) return std::nullopt;
    return db->canonicalPath();
}

// ---- lifecycle -------------------------------------------------------------------------------

void DatabaseWindowController::appear()
{
    shown_ = true;
    bringToFront(this);
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(NotificationName::chessDatabaseChanged), this,
        [this](const Notification& n) { handleCommand(n.object, n.userInfo); });
    identity_ = selectedDatabaseIdentity();
    const auto db = databaseShown();
    if (!viewModel_->isDisplaying(db)) viewModel_->loadGames(db);
    publishPaneStats();
    appState_.gameViewModel().setSelectionCount(key(), int(selectedRowIds_.size()));
    syncBinaryRangeControls();
    // What the model holds now counts as a change seen on showing: figures at once, the filtered
    // rows after the settling time.
    onRowsChanged();
    onFilteredRowsChanged();
}

void DatabaseWindowController::disappear()
{
    shown_ = false;
    if (paneId_) appState_.setDatabasePaneStats(*paneId_, std::nullopt);
    NotificationCenter::defaultCenter().removeObservers(this);
    if (settleTimer_) Clock::instance().cancel(settleTimer_);
    settleTimer_ = 0;
    forget(this);
}

void DatabaseWindowController::onIdentityMaybeChanged()
{
    const auto now = selectedDatabaseIdentity();
    if (now == identity_) return;
    identity_ = now;
    if (shown_) onIdentityChanged();
}

void DatabaseWindowController::onIdentityChanged()
{
    const auto db = databaseShown();
    viewModel_->loadGames(db);
    publishPaneStats();
    if (!db) {
        setSelectedRowIds({});
        return;
    }
    const QString stored = QUrl::fromLocalFile(db->filePath).toString(QUrl::FullyEncoded);
    const auto& remembered = appState_.lastGameFingerprintByDB();
    if (!remembered.contains(stored)) {
        setSelectedRowIds({});
        return;
    }
    // Looked for once the list of the database has arrived (at once when it is there).
    pendingReselect_ = remembered.value(stored);
    reselectRememberedGame();
}

void DatabaseWindowController::reselectRememberedGame()
{
    if (!pendingReselect_ || viewModel_->isLoading()) return;
    const qint64 fingerprint = *std::exchange(pendingReselect_, std::nullopt);
    for (const auto& r : viewModel_->rows())
        if (Fingerprinter::fingerprint(r.game()) == fingerprint) {
            viewModel_->setSelectedRow(r);
            setSelectedRowIds({r.id});
            return;
        }
}

void DatabaseWindowController::onRowsChanged()
{
    publishPaneStats();
    syncBinaryRangeControls();
    if (isShowing(Sheet::prepareForOpponent)) emit preparationChanged();
}

void DatabaseWindowController::onFilteredRowsChanged()
{
    if (settleTimer_) Clock::instance().cancel(settleTimer_);
    settleTimer_ = Clock::instance().singleShot(std::chrono::milliseconds(kFilterSettleMs), this, [this] {
        settleTimer_ = 0;
        onFilteredRowsSettled();
    });
}

void DatabaseWindowController::onFilteredRowsSettled()
{
    publishPaneStats();
    autoOpenFirstBinaryGameIfNeeded();
    publishVisibleRowsToFilterBridge();
}

void DatabaseWindowController::publishVisibleRowsToFilterBridge()
{
    const auto db = databaseShown();
    if (!db) return;
    publisher_.publish(viewModel_->filteredRows(), int64_t(viewModel_->rows().size()), *db, paneId_);
}

void DatabaseWindowController::publishPaneStats()
{
    if (!paneId_) return;
    const auto db = databaseShown();
    DatabasePaneHeaderStats stats;
    stats.databaseName = db ? db->name : QStringLiteral("Database");
    stats.filteredCount = int(viewModel_->filteredRows().size());
    stats.totalCount = viewModel_->totalGameCount() >= 1 ? int(viewModel_->totalGameCount()) : int(viewModel_->rows().size());
    appState_.setDatabasePaneStats(*paneId_, stats);
}

// ---- selection -------------------------------------------------------------------------------

void DatabaseWindowController::setSelectedRowIds(std::set<int64_t> ids)
{
    if (ids == selectedRowIds_) return;
    selectedRowIds_ = std::move(ids);
    appState_.gameViewModel().setSelectionCount(key(), int(selectedRowIds_.size()));
    appState_.gameViewModel().setActiveDatabasePaneId(key());
    if (shown_) bringToFront(this);
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[DatabaseView] Selection changed in pane=%1 count=%2")
                                      .arg(key())
                                      .arg(selectedRowIds_.size()));
    emit selectionChanged();
}

std::optional<GameListRow> DatabaseWindowController::singleSelectedGameRow() const
{
    if (selectedRowIds_.size() != 1) return std::nullopt;
    const int64_t id = *selectedRowIds_.begin();
    for (const auto& r : viewModel_->filteredRows())
        if (r.id == id) return r;
    for (const auto& r : viewModel_->rows())
        if (r.id == id) return r;
    return std::nullopt;
}

// ---- row actions -----------------------------------------------------------------------------

int DatabaseWindowController::alert(const QString& title, const QString& message, bool warning, QStringList buttons)
{
    if (!ui_) return 0;
    return ui_->alert(DatabaseWindowUI::Alert{warning, title, message, std::move(buttons)});
}

void DatabaseWindowController::notAvailable(const QString& what)
{
    alert(QStringLiteral("Not Available"), what + QStringLiteral(" is not available yet."));
}

void DatabaseWindowController::autoOpenFirstBinaryGameIfNeeded()
{
    if (didAutoOpenFirstBinary_) return;
    const auto db = databaseShown();
    if (!db || !isBinaryDatabasePath(db->filePath)) return;
    if (viewModel_->filteredRows().empty()) return;
    didAutoOpenFirstBinary_ = true;
    auto task = openBinaryRow(viewModel_->filteredRows().front(), *db, ++openGeneration_, true);
    Q_UNUSED(task);
}

void DatabaseWindowController::finishOpening(const ChessGame& game, const ChessDatabase& database, int64_t rowId)
{
    appState_.loadGameAsActive(game, database);
    appState_.setLastOpenedGame(database, Fingerprinter::fingerprint(game));
    emit gameOpened(rowId);
}

QCoro::Task<void> DatabaseWindowController::openBinaryRow(GameListRow row, ChessDatabase database, uint64_t generation,
                                                          bool automatic)
{
    QPointer<DatabaseWindowController> self(this);
    ++pending_;
    std::optional<ChessGame> full;
    QString failure;
    try {
        auto read = DatabaseService::shared().loadFullGameFromBinaryIfAvailable(database, row.game().id);
        full = co_await std::move(read);
    } catch (const std::exception& e) {
        failure = errorDescription(e);
    }
    if (!self) co_return;
    --pending_;
    if (!failure.isEmpty())
        VLOG_ERROR(Log::Category::App, (automatic ? QStringLiteral("Auto-open first binary game failed: ")
                                                  : QStringLiteral("Failed to load full game from binary: ")) +
                                           failure);
    // The last request wins: an older read that ends later opens nothing.
    if (generation != openGeneration_) co_return;
    if (!full) {
        // A stub holds no moves: opened, its moves entered would be stored over the real game.
        if (!automatic)
            alert(QStringLiteral("Game Not Opened"), QStringLiteral("The game could not be read from the database."));
        co_return;
    }
    viewModel_->updateRowWithGame(row.id, *full);
    finishOpening(*full, database, row.id);
    if (automatic) {
        viewModel_->setSelectedRow(row.withGame(*full));
        setSelectedRowIds({row.id});
    }
}

void DatabaseWindowController::openGameRow(const GameListRow& row)
{
    const ChessGame& game = row.game();
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("🎯 [DOUBLE-CLICK] Game double-clicked: ") +
                                           QString::fromStdString(game.white) + QStringLiteral(" vs ") +
                                           QString::fromStdString(game.black));
    const auto db = databaseShown();
    if (!db) {
        VLOG_ERROR(Log::Category::App, QStringLiteral("No database found for paneId ") + paneId_.value_or(QStringLiteral("nil")) +
                                           QStringLiteral(" - loading as scratch"));
        appState_.setScratchGame(game);
        appState_.handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
        return;
    }
    if (isBinaryDatabasePath(db->filePath) && isStub(game)) {
        auto task = openBinaryRow(row, *db, ++openGeneration_, false);
        Q_UNUSED(task);
        return;
    }
    ++openGeneration_;
    finishOpening(game, *db, row.id);
}

void DatabaseWindowController::duplicateGameRow(const GameListRow& row)
{
    const auto db = databaseShown();
    if (!db) {
        alert(QStringLiteral("No Database"), QStringLiteral("Select a database before duplicating a game."));
        return;
    }
    auto task = runDuplicate(row, *db);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseWindowController::runDuplicate(GameListRow row, ChessDatabase database)
{
    QPointer<DatabaseWindowController> self(this);
    ++pending_;
    try {
        auto duplicate = viewModel_->duplicateGame(row.id, database);
        const GameListRow added = co_await std::move(duplicate);
        if (!self) co_return;
        --pending_;
        setSelectedRowIds({added.id});
    } catch (const DatabaseViewModel::GameNumberAdjustmentError& e) {
        if (!self) co_return;
        --pending_;
        alert(QStringLiteral("Duplicate Failed"), e.description());
    }
}

void DatabaseWindowController::deleteGameRow(const GameListRow& row) { viewModel_->deleteGame(row); }

void DatabaseWindowController::promptForSelectedGameNumberMove(std::optional<GameListRow> rowOverride)
{
    const auto db = databaseShown();
    if (!db) {
        alert(QStringLiteral("No Database"), QStringLiteral("Select a database before moving a game."));
        return;
    }
    if (isBinaryDatabasePath(db->filePath)) {
        alert(QStringLiteral("Unsupported"),
              QStringLiteral("Moving a game to a new number is not supported for binary databases. Convert to PGN first."));
        return;
    }
    std::optional<GameListRow> row = rowOverride;
    if (!row) {
        if (selectedRowIds_.size() != 1) {
            alert(QStringLiteral("Select One Game"), QStringLiteral("Select exactly one game to move."));
            return;
        }
        const int64_t id = *selectedRowIds_.begin();
        for (const auto* list : {&viewModel_->rows(), &viewModel_->filteredRows()}) {
            for (const auto& r : *list)
                if (r.id == id) {
                    row = r;
                    break;
                }
            if (row) break;
        }
        if (!row) {
            alert(QStringLiteral("Selection Lost"), QStringLiteral("The selected game is no longer available."));
            return;
        }
    }
    if (!ui_) return;
    const QString current = QString::number(row->sequenceNumber);
    const auto answer = ui_->prompt(
        DatabaseWindowUI::Alert{false, QStringLiteral("Move Game To Number"),
                                QStringLiteral("Move %1 vs %2 to game number %3? Games from that number onward will shift down by one.")
                                    .arg(QString::fromStdString(row->game().white), QString::fromStdString(row->game().black), current),
                                {QStringLiteral("Move"), QStringLiteral("Cancel")}},
        current);
    if (!answer) return;
    bool ok = false;
    const qlonglong number = answer->trimmed().toLongLong(&ok, 10);
    if (!ok || answer->trimmed().isEmpty()) {
        alert(QStringLiteral("Invalid Number"), QStringLiteral("Enter a whole game number."));
        return;
    }
    auto task = runMove(*row, number, *db);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseWindowController::runMove(GameListRow row, int64_t number, ChessDatabase database)
{
    QPointer<DatabaseWindowController> self(this);
    ++pending_;
    try {
        auto move = viewModel_->moveGame(row.id, number, database);
        co_await std::move(move);
        if (!self) co_return;
        --pending_;
        setSelectedRowIds({row.id});
    } catch (const DatabaseViewModel::GameNumberAdjustmentError& e) {
        if (!self) co_return;
        --pending_;
        alert(QStringLiteral("Move Failed"), e.description());
    }
}

void DatabaseWindowController::removeDuplicateGamesFromActiveDatabase()
{
    const auto db = databaseShown();
    if (!db) {
        alert(QStringLiteral("No Database"), QStringLiteral("Select a database before removing duplicate games."));
        return;
    }
    if (isBinaryDatabasePath(db->filePath)) {
        alert(QStringLiteral("Unsupported"),
              QStringLiteral("Removing duplicate games is not supported for binary databases. Convert this database to PGN first."));
        return;
    }
    const int answer = alert(QStringLiteral("Remove Duplicate Games?"),
                             QStringLiteral("Games with the same players, result, date, start position and moves are kept once: "
                                            "the copy with the most analysis and comments stays. The database file changes "
                                            "only when you save the database."),
                             false, {QStringLiteral("Remove Duplicates"), QStringLiteral("Cancel")});
    if (answer != 0) return;
    auto task = runRemoveDuplicates(*db);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseWindowController::runRemoveDuplicates(ChessDatabase database)
{
    QPointer<DatabaseWindowController> self(this);
    ++pending_;
    try {
        auto removal = viewModel_->removeDuplicateGames(database);
        const DuplicateRemovalSummary s = co_await std::move(removal);
        if (!self) co_return;
        --pending_;
        alert(QStringLiteral("Duplicate Games Removed"),
              s.removedCount == 0 ? QStringLiteral("No duplicate games were found.")
                                  : QStringLiteral("Removed %1 of %2 games; %3 remain. Save the database to write the change.")
                                        .arg(s.removedCount)
                                        .arg(s.initialCount)
                                        .arg(s.remainingCount),
              false);
    } catch (const DatabaseViewModel::GameNumberAdjustmentError& e) {
        if (!self) co_return;
        --pending_;
        alert(QStringLiteral("Remove Duplicates Failed"), e.description());
    }
}

// ---- paging ----------------------------------------------------------------------------------

BinaryPaging DatabaseWindowController::paging() const
{
    return BinaryPaging{viewModel_->totalGameCount(), viewModel_->loadedWindowStart(), viewModel_->loadedWindowEnd()};
}

void DatabaseWindowController::syncBinaryRangeControls()
{
    rangeControls_ = BinaryPaging::sync(viewModel_->isBinaryDatabase(), viewModel_->totalGameCount(),
                                        viewModel_->loadedWindowStart(), viewModel_->loadedWindowEnd());
    emit rangeControlsChanged();
}

void DatabaseWindowController::setRangeInputs(const QString& start, const QString& end)
{
    rangeControls_.startText = start;
    rangeControls_.endText = end;
}

void DatabaseWindowController::loadWindow(int64_t start, int64_t size)
{
    viewModel_->loadBinaryWindow(databaseShown(), start, size);
}

void DatabaseWindowController::applyBinaryRangeInputs()
{
    if (!viewModel_->isBinaryDatabase()) return;
    if (const auto r = paging().typedRange(rangeControls_.startText, rangeControls_.endText)) loadWindow(r->start, r->size);
}

void DatabaseWindowController::sliderReleased()
{
    if (const auto start = BinaryPaging::sliderStart(rangeControls_.slider)) loadWindow(*start, paging().windowSize());
}

void DatabaseWindowController::goFirst() { loadWindow(0, paging().windowSize()); }
void DatabaseWindowController::goPrevious() { loadWindow(paging().previousStart(), paging().windowSize()); }
void DatabaseWindowController::goNext() { loadWindow(paging().nextStart(), paging().windowSize()); }
void DatabaseWindowController::goLast() { loadWindow(paging().lastStart(), paging().windowSize()); }

// ---- sheets ----------------------------------------------------------------------------------

void DatabaseWindowController::setShowing(Sheet sheet, bool showing)
{
    const bool was = isShowing(sheet);
    if (showing) sheets_.insert(sheet);
    else sheets_.erase(sheet);
    if (was != showing) emit sheetChanged(sheet, showing);
}

void DatabaseWindowController::submitHeaderSearch(QVariantMap payload)
{
    QVariantMap object;
    if (payload.value(QStringLiteral("action")).toString() == QLatin1String("resetFilter")) {
        object.insert(QStringLiteral("action"), QStringLiteral("resetFilter"));
    } else {
        object = std::move(payload);
        object.insert(QStringLiteral("action"), QStringLiteral("filterByHeaders"));
    }
    setShowing(Sheet::search, false);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::chessDatabaseChanged), QVariant(object),
                                             object);
}

void DatabaseWindowController::submitMotifFilter(const std::vector<std::string>& motifs, bool currentFilterOnly)
{
    setShowing(Sheet::motifFilter, false);
    viewModel_->filterByMotifs(motifs, currentFilterOnly ? DatabaseViewModel::MotifFilterMode::currentFilter
                                                         : DatabaseViewModel::MotifFilterMode::allGames);
}

void DatabaseWindowController::applyECOFilter(const std::set<std::string>& codes)
{
    HeaderFilterCriteria c;
    std::set<std::string> upper;
    for (std::string code : codes) {
        for (char& ch : code)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        upper.insert(std::move(code));
    }
    c.ecoCodes = std::move(upper);
    viewModel_->filterByHeaders(c, HeaderFilterMode::allGames);
    publishVisibleRowsToFilterBridge();
}

void DatabaseWindowController::resetECOFilter()
{
    viewModel_->resetFilter();
    publishVisibleRowsToFilterBridge();
}

// ---- filtered export -------------------------------------------------------------------------

void DatabaseWindowController::showFilteredFormatSelectionDialog()
{
    if (viewModel_->filteredRows().empty()) {
        alert(QStringLiteral("Nothing to Export"), QStringLiteral("There are no games in the current filter."));
        return;
    }
    setShowing(Sheet::filteredFormat, true);
}

QString DatabaseWindowController::suggestedFilteredExportName(DatabaseFormat format) const
{
    const auto db = databaseShown();
    return (db ? db->name : QStringLiteral("Database")) + QStringLiteral("-filtered-") +
           QString::number(viewModel_->filteredRows().size()) + QLatin1Char('.') + fileExtension(format);
}

void DatabaseWindowController::performFilteredExport(DatabaseFormat format)
{
    if (!ui_) return;
    const auto db = databaseShown();
    std::optional<QString> folder = FileDialogDirectoryManager::shared().preferredDirectory(FileDialogPurpose::database);
    if (db) folder = QFileInfo(db->filePath).absolutePath();
    const auto path = ui_->savePath(QStringLiteral("Export Filtered Games"), suggestedFilteredExportName(format), folder,
                                    fileExtension(format));
    if (!path) return;
    FileDialogDirectoryManager::shared().recordSelection(*path, FileDialogPurpose::database, false);
    auto task = exportFilteredDatabase(format, *path);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseWindowController::exportFilteredDatabase(DatabaseFormat format, QString path)
{
    QPointer<DatabaseWindowController> self(this);
    std::vector<GameListRow> rows = viewModel_->filteredRows();
    if (rows.empty()) {
        alert(QStringLiteral("Nothing to Export"), QStringLiteral("There are no games in the current filter."));
        co_return;
    }
    const auto db = databaseShown();
    const bool binarySource = db && isBinaryDatabasePath(db->filePath);
    const QString source = db ? db->filePath : QString();
    setShowing(Sheet::filteredExportProgress, true);
    filteredExportProgress_ = 0;
    filteredExportStatus_ = QStringLiteral("Starting export…");
    emit filterExportChanged();
    ++pending_;
    struct Outcome {
        int64_t written = 0;
        int64_t unreadable = 0;
        QString error;
    };
    auto work = [rows = std::move(rows), binarySource, source, format, path]() -> Outcome {
        Outcome out;
        std::vector<ChessGame> games;
        games.reserve(rows.size());
        std::optional<BinaryDatabaseReader> reader;
        for (const auto& r : rows) {
            if (!binarySource || !isStub(r.game())) {
                games.push_back(r.game());
                continue;
            }
            // A stub of a binary source is completed from the file first.
            try {
                if (!reader) reader.emplace(source.toStdString());
                games.push_back(DatabaseService::fullBinaryGame(
                    reader->loadGame(reader->loadGameRecord(std::max<int64_t>(r.sequenceNumber - 1, 0))), r.game().id));
            } catch (const std::exception&) {
                ++out.unreadable;
            }
        }
        try {
            if (format == DatabaseFormat::compactBinary) {
                BinaryDatabaseWriter().writeDatabase(games, path.toStdString());
            } else {
                QString error;
                if (!writeFileAtomically(path, QByteArray::fromStdString(PGNExporter::exportGames(games, false)), &error))
                    throw std::runtime_error(error.toStdString());
                if (format == DatabaseFormat::indexedPGN) DatabaseCreation::ensureIndexForPGN(path);
            }
            out.written = int64_t(games.size());
        } catch (const std::exception& e) {
            out.error = errorDescription(e);
        }
        return out;
    };
    auto exporting = runInBackground(std::move(work));
    const Outcome outcome = co_await std::move(exporting);
    if (!self) co_return;
    --pending_;
    filteredExportProgress_ = 1;
    setShowing(Sheet::filteredExportProgress, false);
    emit filterExportChanged();
    if (!outcome.error.isEmpty()) {
        alert(QStringLiteral("Export Failed"), outcome.error);
        co_return;
    }
    QString message = QStringLiteral("Exported %1 games as %2.").arg(outcome.written).arg(displayName(format));
    if (outcome.unreadable)
        message += QStringLiteral(" %1 games could not be read from the database file and were left out.").arg(outcome.unreadable);
    const int answer = alert(QStringLiteral("Export Successful"), message, false,
                             {QStringLiteral("OK"), QStringLiteral("Show in Folder")});
    if (answer == 1 && ui_) ui_->reveal(path);
}

// ---- batch jobs ------------------------------------------------------------------------------

int DatabaseWindowController::optionsGameCount(BatchJobKind kind) const
{
    switch (scopes_.at(kind)) {
    case BatchScope::currentFilter: return int(viewModel_->filteredRows().size());
    case BatchScope::entireDatabase: return int(viewModel_->rows().size());
    case BatchScope::activeGame: return appState_.activeGame() ? 1 : 0;
    }
    return 0;
}

BatchJob* DatabaseWindowController::batchJob(BatchJobKind kind) const
{
    const auto it = jobs_.find(kind);
    return it == jobs_.end() ? nullptr : it->second;
}

void DatabaseWindowController::startBatchJob(BatchJobKind kind, BatchJobOptions options)
{
    // Two runs of one kind would write the same progress record and files: one at a time.
    if (BatchJob* running = batchJob(kind); running && running->isRunning()) {
        alert(title(kind) + QStringLiteral(" Running"),
              QStringLiteral("A %1 is already running. Wait for it to end or cancel it first.").arg(title(kind).toLower()));
        return;
    }
    scopes_[kind] = options.scope;
    int total = optionsGameCount(kind);
    if (options.scope == BatchScope::entireDatabase && viewModel_->totalGameCount() > 0)
        total = int(viewModel_->totalGameCount());
    switch (kind) {
    case BatchJobKind::featureAnalysis: setShowing(Sheet::batchFeatureProgress, true); break;
    case BatchJobKind::repertoireAnalysis:
        appState_.setBatchRepertoireAnalysisCancelRequested(false);
        appState_.setBatchRepertoireAnalysisProgress(seeded<BatchRepertoireAnalysisProgress>(total));
        setShowing(Sheet::batchRepertoireProgress, true);
        break;
    case BatchJobKind::puzzleExport:
        appState_.setBatchAnalysisPuzzleExportCancelRequested(false);
        appState_.setBatchAnalysisPuzzleExportProgress(seeded<BatchAnalysisPuzzleExportProgress>(total));
        setShowing(Sheet::batchPuzzleProgress, true);
        break;
    }
    if (BatchJob* old = batchJob(kind)) old->deleteLater();
    auto* job = new BatchJob(kind, appState_, this);
    jobs_[kind] = job;
    const QString prefix = kind == BatchJobKind::featureAnalysis      ? QStringLiteral("[DatabaseView] Batch feature progress: ")
                           : kind == BatchJobKind::repertoireAnalysis ? QStringLiteral("[DatabaseView] Batch repertoire progress: ")
                                                                      : QStringLiteral("[DatabaseView] Batch analysis puzzle progress: ");
    job->run(options, total, [prefix](const BatchJobProgress& p) {
        VLOG_DEBUG(Log::Category::Service,
                   prefix + QStringLiteral("%1/%2 - %3").arg(p.currentGameIndex + 1).arg(p.totalGames).arg(p.status));
    });
}

void DatabaseWindowController::cancelBatchJob(BatchJobKind kind)
{
    BatchJob* job = batchJob(kind);
    if (!job) return;
    job->cancelRequested = true;
    switch (kind) {
    case BatchJobKind::featureAnalysis: appState_.setBatchFeatureAnalysisCancelRequested(true); break;
    case BatchJobKind::repertoireAnalysis: appState_.setBatchRepertoireAnalysisCancelRequested(true); break;
    case BatchJobKind::puzzleExport: appState_.setBatchAnalysisPuzzleExportCancelRequested(true); break;
    }
}

void DatabaseWindowController::dismissBatchProgress(BatchJobKind kind)
{
    switch (kind) {
    case BatchJobKind::featureAnalysis:
        setShowing(Sheet::batchFeatureProgress, false);
        appState_.setBatchFeatureAnalysisProgress(std::nullopt);
        break;
    case BatchJobKind::repertoireAnalysis:
        setShowing(Sheet::batchRepertoireProgress, false);
        appState_.setBatchRepertoireAnalysisProgress(std::nullopt);
        break;
    case BatchJobKind::puzzleExport:
        setShowing(Sheet::batchPuzzleProgress, false);
        appState_.setBatchAnalysisPuzzleExportProgress(std::nullopt);
        break;
    }
}

QStringList DatabaseWindowController::prepareOpponentCandidates() const
{
    return OpponentPreparation::candidates(viewModel_->rows(), appState_.ownerName());
}

}  // namespace velmora
