// The commands a database window carries out from "chessDatabaseChanged": addressing, filters,
// selection, reloads, exports, clipboard, game numbers, My Games, batch jobs and opponent
// preparation. Commands of operations that are not built yet answer that they are not available.
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "appstate/AppState.h"
#include "browser/DatabaseCommand.h"
#include "browser/DatabaseWindowController.h"
#include "chess/ChessPosition.h"
#include "database/BackgroundJob.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "platform/FileDialogDirectoryManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace velmora {

namespace {

QString listText(const QVariant& v)
{
    QStringList items;
    for (const QVariant& x : v.toList()) items << QLatin1Char('"') + x.toString() + QLatin1Char('"');
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

struct AddSummary {
    int64_t inserted = 0;
    int64_t skipped = 0;
};

}  // namespace

void DatabaseWindowController::handleCommand(const QVariant& object, const QVariantMap& userInfo)
{
    const auto payload = DatabaseCommand::payload(object, userInfo);
    if (!payload) return;
    if (!DatabaseCommand::addresses(*payload, paneId_)) return;
    const QString action = payload->value(QStringLiteral("action")).toString();
    if (const auto known = databaseActionFromRawValue(action)) {
        perform(*known, *payload);
        return;
    }
    if (action == QLatin1String("addECOCodes")) {
        setShowing(Sheet::ecoDetection, true);
        notAvailable(QStringLiteral("Adding missing ECO codes"));
        setShowing(Sheet::ecoDetection, false);
    } else if (action == QLatin1String("findPosition")) {
        if (!services_.findPositionSearch) {
            notAvailable(QStringLiteral("Searching the database for the board position"));
            return;
        }
        auto task = services_.findPositionSearch();
        Q_UNUSED(task);
    }
}

void DatabaseWindowController::perform(DatabaseAction action, const QVariantMap& payload)
{
    using A = DatabaseAction;
    switch (action) {
    case A::selectAll: {
        std::set<int64_t> ids;
        for (const auto& r : viewModel_->filteredRows()) ids.insert(r.id);
        setSelectedRowIds(std::move(ids));
        return;
    }
    case A::clearSelection: setSelectedRowIds({}); return;
    case A::filterResult:
    case A::filterByPosition:
    case A::filterByOpeningTree:
    case A::filterByOpeningQuery:
    case A::filterByECO:
    case A::filterByHeaders:
    case A::filterOwnerAsWhite:
    case A::filterOwnerAsBlack:
    case A::filterByMotifs:
    case A::filterSelectedGames:
    case A::resetFilter: performFilter(action, payload); return;
    default: performOperation(action, payload); return;
    }
}

void DatabaseWindowController::filterByResult(GameResult result)
{
    DatabaseViewModel::SearchCriteria c;
    c.result = result;
    viewModel_->searchGames(c);
}

void DatabaseWindowController::filterOwnerGamesByColor(DatabaseViewModel::PlayerColorFilter color)
{
    const QString owner = appState_.ownerName().trimmed();
    if (owner.isEmpty()) {
        alert(QStringLiteral("Owner Name Required"),
              QStringLiteral("Set your owner name in Settings, or open a split PGN with a split-database manifest that "
                             "records your owner aliases."));
        return;
    }
    HeaderFilterCriteria c;
    if (color == DatabaseViewModel::PlayerColorFilter::black) c.blackNames = std::vector<std::string>{owner.toStdString()};
    else c.whiteNames = std::vector<std::string>{owner.toStdString()};
    viewModel_->filterByHeaders(c, HeaderFilterMode::allGames);
}

void DatabaseWindowController::performFilter(DatabaseAction action, const QVariantMap& payload)
{
    using A = DatabaseAction;
    DatabaseViewModel& vm = *viewModel_;
    switch (action) {
    case A::resetFilter: vm.resetFilter(); return;
    case A::filterResult: {
        const auto result = DatabaseCommand::text(payload, "result");
        if (!result) return;
        if (*result == QLatin1String("all")) {
            vm.setSearchText(QString());
            vm.loadGames(databaseShown());
        } else if (*result == QLatin1String("white")) {
            filterByResult(GameResult::whiteWins);
        } else if (*result == QLatin1String("black")) {
            filterByResult(GameResult::blackWins);
        } else if (*result == QLatin1String("draw")) {
            filterByResult(GameResult::draw);
        }
        return;
    }
    case A::filterByPosition: {
        const QString fen = QString::fromStdString(ChessPosition(appState_.gameViewModel().board()).toFEN());
        vm.filterByPositionFEN(fen, databaseShown());
        return;
    }
    case A::filterByOpeningTree: {
        const auto tree = services_.openingTree ? services_.openingTree() : nullptr;
        if (!tree) {
            vm.setErrorMessage(QStringLiteral(
                "No repertoire builder tree is open. Open or build a tree in Zuvezozira Diroriz first."));
            return;
        }
        const int64_t ply = std::max<int64_t>(DatabaseCommand::integer(payload, "minimumMatchedPly").value_or(6), 1);
        vm.filterByOpeningTree(*tree, ply, databaseShown());
        return;
    }
    case A::filterByOpeningQuery: {
        const auto query = DatabaseCommand::text(payload, "query");
        if (!query) return;
        const QString color = DatabaseCommand::text(payload, "playerColor").value_or(QString()).toLower();
        const auto c = color == QLatin1String("white")   ? DatabaseViewModel::PlayerColorFilter::white
                       : color == QLatin1String("black") ? DatabaseViewModel::PlayerColorFilter::black
                                                         : DatabaseViewModel::PlayerColorFilter::either;
        std::optional<std::string> player;
        if (auto p = DatabaseCommand::text(payload, "playerName")) player = p->toStdString();
        vm.filterByOpeningQuery(query->toStdString(), player, c);
        return;
    }
    case A::filterByECO: setShowing(Sheet::ecoFilter, true); return;
    case A::filterOwnerAsWhite: filterOwnerGamesByColor(DatabaseViewModel::PlayerColorFilter::white); return;
    case A::filterOwnerAsBlack: filterOwnerGamesByColor(DatabaseViewModel::PlayerColorFilter::black); return;
    case A::filterByHeaders: {
        // The payload's "mode" key is ignored: a second search narrows the first.
        const HeaderFilterCriteria c = DatabaseCommand::headerCriteria(payload);
        vm.filterByHeaders(c, vm.hasActiveHeaderFilter() ? HeaderFilterMode::currentFilter : HeaderFilterMode::allGames);
        return;
    }
    case A::filterByMotifs: {
        const QVariant list = payload.value(QStringLiteral("motifs"));
        const auto motifs = DatabaseCommand::motifNames(list);
        if (motifs.empty()) {
            VLOG_DEBUG(Log::Category::Database,
                       QStringLiteral("[DatabaseView] filterByMotifs ignored; no valid motifs in payload=") + listText(list));
            return;
        }
        const bool current = DatabaseCommand::text(payload, "mode").value_or(QString()).toLower() == QLatin1String("current");
        vm.filterByMotifs(motifs, current ? DatabaseViewModel::MotifFilterMode::currentFilter
                                          : DatabaseViewModel::MotifFilterMode::allGames);
        return;
    }
    case A::filterSelectedGames: {
        if (!DatabaseCommand::addressesStrictly(payload, paneId_)) return;
        if (selectedRowIds_.empty()) {
            VLOG_DEBUG(Log::Category::Database,
                       QStringLiteral("[DatabaseView] filterSelectedGames ignored; no selection in pane=") + key());
            return;
        }
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DatabaseView] Applying filterSelectedGames for pane=%1 count=%2")
                                                .arg(key())
                                                .arg(selectedRowIds_.size()));
        vm.filterByRowIds(selectedRowIds_);
        publishVisibleRowsToFilterBridge();
        return;
    }
    default: return;
    }
}

void DatabaseWindowController::requestBatch(BatchJobKind kind, BatchScope scope)
{
    scopes_[kind] = scope;
    setShowing(kind == BatchJobKind::featureAnalysis      ? Sheet::batchFeatureOptions
               : kind == BatchJobKind::repertoireAnalysis ? Sheet::batchRepertoireOptions
                                                          : Sheet::batchPuzzleOptions,
               true);
}

void DatabaseWindowController::performOperation(DatabaseAction action, const QVariantMap& payload)
{
    using A = DatabaseAction;
    DatabaseViewModel& vm = *viewModel_;
    const auto db = databaseShown();
    auto noGames = [&](bool filtered, const QString& what) {
        const bool empty = filtered ? vm.filteredRows().empty() : vm.rows().empty();
        if (empty)
            alert(QStringLiteral("No Games"), filtered ? QStringLiteral("The current filter has no games to %1.").arg(what)
                                                       : QStringLiteral("The database has no games to %1.").arg(what));
        return empty;
    };
    switch (action) {
    case A::refresh: vm.loadGames(db); return;
    case A::reparse: vm.reparseDatabase(db); return;
    case A::openRecent: {
        const QVariant url = payload.value(QStringLiteral("url"));
        if (url.typeId() != QMetaType::QUrl) return;
        openDatabaseFromRecent(url.toUrl().toLocalFile());
        return;
    }
    case A::searchGames: setShowing(Sheet::search, true); return;
    case A::showStats: setShowing(Sheet::stats, true); return;
    case A::exportSelectedGames: setShowing(Sheet::exportSelected, true); return;
    case A::exportDatabase: showFilteredFormatSelectionDialog(); return;
    case A::exportAllGames: {
        if (!ui_) return;
        const auto path = ui_->savePath(QStringLiteral("Export All Games"), QStringLiteral("all_games.pgn"),
                                        FileDialogDirectoryManager::shared().preferredDirectory(FileDialogPurpose::database),
                                        QStringLiteral("pgn"));
        if (!path) return;
        FileDialogDirectoryManager::shared().recordSelection(*path, FileDialogPurpose::database, false);
        vm.exportAllGames(*path);
        return;
    }
    case A::importDatabase: notAvailable(QStringLiteral("Importing into the database")); return;
    case A::importDatabaseReplacing: notAvailable(QStringLiteral("Importing with replacement")); return;
    case A::importTwicRange: notAvailable(QStringLiteral("Importing TWIC issues")); return;
    case A::importTwicOpeningFiles:
        VLOG_DEBUG(Log::Category::UI, QStringLiteral("[DatabaseView] Handling TWIC opening split import action for pane ") + key());
        notAvailable(QStringLiteral("Importing TWIC opening files"));
        return;
    case A::repairTwicOpeningSplitFiles:
        VLOG_DEBUG(Log::Category::UI, QStringLiteral("[DatabaseView] Handling TWIC opening split repair action for pane ") + key());
        notAvailable(QStringLiteral("Repairing TWIC opening files"));
        return;
    case A::downloadOpponentGames: notAvailable(QStringLiteral("Downloading an opponent's games")); return;
    case A::saveDatabase: {
        if (!db) {
            alert(QStringLiteral("No Database"), QStringLiteral("Select a database before saving."));
            return;
        }
        auto task = runSave(*db);
        Q_UNUSED(task);
        return;
    }
    case A::saveDatabaseAs: notAvailable(QStringLiteral("Saving under a new name")); return;
    case A::convertDatabase: notAvailable(QStringLiteral("Converting the database")); return;
    case A::splitDatabaseByOpponent:
    case A::splitDatabaseByOpening:
    case A::splitDatabaseByWhitePlayer:
    case A::splitDatabaseByBlackPlayer: notAvailable(QStringLiteral("Splitting the database")); return;
    case A::mergeSplitDatabase: notAvailable(QStringLiteral("Merging a split database")); return;
    case A::removeDuplicateGames: removeDuplicateGamesFromActiveDatabase(); return;
    case A::copySelected: vm.copySelected(selectedRowIds_, appState_); return;
    case A::pasteGames: vm.pasteIntoCurrentDatabase(appState_); return;
    case A::adjustGameNumbers: {
        if (!db) {
            alert(QStringLiteral("No Database"), QStringLiteral("Select a database before adjusting game numbers."));
            return;
        }
        if (isBinaryDatabasePath(db->filePath)) {
            alert(QStringLiteral("Unsupported"),
                  QStringLiteral("Adjusting game numbers is not supported for binary databases. Convert to PGN first."));
            return;
        }
        if (vm.filteredRows().size() != vm.rows().size()) {
            alert(QStringLiteral("Clear Filter"),
                  QStringLiteral("Clear the current filter before adjusting game numbers for the full database."));
            return;
        }
        auto task = runRenumber(*db);
        Q_UNUSED(task);
        return;
    }
    case A::moveSelectedGameToNumber: promptForSelectedGameNumberMove(); return;
    case A::recomputeECOAndOpeningHeaders:
        setShowing(Sheet::ecoDetection, true);
        notAvailable(QStringLiteral("Recomputing ECO and opening headers"));
        setShowing(Sheet::ecoDetection, false);
        return;
    case A::setDiVivovFromCurrent:
    case A::openDiVivov:
    case A::addActiveGameToDiVivov:
    case A::addFilteredToDiVivov:
    case A::addDatabaseToDiVivov: {
        auto task = runMyGames(action, payload);
        Q_UNUSED(task);
        return;
    }
    case A::analyzeFilteredFeatures:
        if (!noGames(true, QStringLiteral("analyze"))) requestBatch(BatchJobKind::featureAnalysis, BatchScope::currentFilter);
        return;
    case A::analyzeAllFeatures:
        if (!noGames(false, QStringLiteral("analyze"))) requestBatch(BatchJobKind::featureAnalysis, BatchScope::entireDatabase);
        return;
    case A::analyzeFilteredRepertoire:
        if (!noGames(true, QStringLiteral("analyze")))
            requestBatch(BatchJobKind::repertoireAnalysis, BatchScope::currentFilter);
        return;
    case A::analyzeAllRepertoire:
        if (!noGames(false, QStringLiteral("analyze")))
            requestBatch(BatchJobKind::repertoireAnalysis, BatchScope::entireDatabase);
        return;
    case A::analyzeActiveRepertoire:
        if (!appState_.activeGame()) {
            alert(QStringLiteral("No Active Game"), QStringLiteral("Load or select an active game first."));
            return;
        }
        requestBatch(BatchJobKind::repertoireAnalysis, BatchScope::activeGame);
        return;
    case A::exportFilteredAnalysisPuzzles:
        if (!noGames(true, QStringLiteral("scan"))) requestBatch(BatchJobKind::puzzleExport, BatchScope::currentFilter);
        return;
    case A::exportAllAnalysisPuzzles:
        if (!noGames(false, QStringLiteral("scan"))) requestBatch(BatchJobKind::puzzleExport, BatchScope::entireDatabase);
        return;
    case A::showRepertoireScanResults: {
        const QVariantMap object{{QStringLiteral("paneId"), QStringLiteral("repertoireScanResults")}};
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceShowPane), QVariant(object),
                                                 object);
        return;
    }
    case A::prepareForOpponent: {
        if (const auto name = DatabaseCommand::text(payload, "opponentName")) {
            preparation_.opponentName = *name;
        } else if (preparation_.opponentName.trimmed().isEmpty()) {
            const QStringList candidates = prepareOpponentCandidates();
            if (!candidates.isEmpty()) preparation_.opponentName = candidates.front();
        }
        preparation_.status = QStringLiteral("Ready");
        preparation_.history = OpponentPreparation::loadHistory();
        emit preparationChanged();
        setShowing(Sheet::prepareForOpponent, true);
        return;
    }
    default: return;
    }
}

void DatabaseWindowController::openDatabaseFromRecent(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        appState_.removeRecentDatabase(path);
        viewModel_->setErrorMessage(QStringLiteral("That database could not be found and was removed from Recent Databases."));
        return;
    }
    auto task = runOpenRecent(path);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseWindowController::runOpenRecent(QString path)
{
    QPointer<DatabaseWindowController> self(this);
    ++pending_;
    try {
        auto open = DatabaseService::shared().openDatabase(path);
        ChessDatabase db = co_await std::move(open);
        if (!self) co_return;
        --pending_;
        appState_.rememberDatabase(db);
        appState_.setSelectedDatabase(db, key());
        if (!paneId_) appState_.setWorkingDatabase(db);
    } catch (const std::exception& e) {
        if (!self) co_return;
        --pending_;
        viewModel_->setErrorMessage(errorDescription(e));
    }
}

QCoro::Task<void> DatabaseWindowController::runSave(ChessDatabase database)
{
    QPointer<DatabaseWindowController> self(this);
    ++pending_;
    try {
        auto save = DatabaseService::shared().saveDatabaseToDisk(database);
        co_await std::move(save);
        if (!self) co_return;
        --pending_;
    } catch (const std::exception& e) {
        if (!self) co_return;
        --pending_;
        alert(QStringLiteral("Save Failed"), errorDescription(e));
    }
}

QCoro::Task<void> DatabaseWindowController::runRenumber(ChessDatabase database)
{
    QPointer<DatabaseWindowController> self(this);
    ++pending_;
    try {
        auto renumber = viewModel_->adjustGameNumbersByCurrentSort(database);
        co_await std::move(renumber);
        if (!self) co_return;
        --pending_;
    } catch (const DatabaseViewModel::GameNumberAdjustmentError& e) {
        if (!self) co_return;
        --pending_;
        alert(QStringLiteral("Unsupported"), e.description());
    }
}

QCoro::Task<void> DatabaseWindowController::runNewDatabase()
{
    auto create = services_.newDatabase();
    co_await std::move(create);
}

// My Games ("DiVivov"): the database named by the setting "db_divivov_path", made when missing.
QCoro::Task<void> DatabaseWindowController::runMyGames(DatabaseAction action, QVariantMap)
{
    using A = DatabaseAction;
    QPointer<DatabaseWindowController> self(this);
    auto& service = DatabaseService::shared();
    if (action == A::setDiVivovFromCurrent) {
        // Only a working database can become My Games; without one nothing is claimed.
        const auto working = appState_.workingDatabase();
        if (!working) {
            alert(QStringLiteral("No Database"), QStringLiteral("Open a database before making it DiVivov."));
            co_return;
        }
        appState_.setDiVivovPath(AppState::normalizePathForStorage(working->filePath));
        VLOG_INFO(Log::Category::Service, QStringLiteral("[DiVivov] Set current database as DiVivov: ") + working->filePath);
        alert(QStringLiteral("DiVivov Set"), QStringLiteral("Current database is now DiVivov."));
        co_return;
    }
    std::vector<ChessGame> games;
    std::optional<ChessDatabase> source;
    if (action == A::addActiveGameToDiVivov) {
        const auto active = appState_.activeGame();
        if (!active) {
            alert(QStringLiteral("No Active Game"), QStringLiteral("There is no active game to add."));
            co_return;
        }
        games.push_back(*active);
    } else if (action == A::addFilteredToDiVivov) {
        for (const auto& r : viewModel_->filteredRows()) games.push_back(r.game());
        if (games.empty()) {
            alert(QStringLiteral("Nothing to Add"), QStringLiteral("The current filter has no games."));
            co_return;
        }
    } else if (action == A::addDatabaseToDiVivov) {
        source = databaseShown();
        if (!source) {
            alert(QStringLiteral("No Database"), QStringLiteral("Select a source database first."));
            co_return;
        }
    }
    ++pending_;
    try {
        auto opening = appState_.getOrCreateDiVivovDatabase();
        ChessDatabase myGames = co_await std::move(opening);
        if (!self) co_return;
        if (action == A::openDiVivov) {
            --pending_;
            appState_.setSelectedDatabase(myGames, key());
            co_return;
        }
        if (source) {
            if (isBinaryDatabasePath(source->filePath)) {
                // Every game of the file, read in full.
                auto readAll = [path = source->filePath] { return DatabaseService::loadGamesFromBinary(path, {}); };
                auto reading = runInBackground(std::move(readAll));
                games = co_await std::move(reading);
            } else {
                auto loading = service.loadGames(*source);
                games = co_await std::move(loading);
            }
            if (!self) co_return;
        } else if (isBinaryDatabasePath(viewModel_->currentDatabase() ? viewModel_->currentDatabase()->filePath : QString())) {
            // Stubs of a binary list are read in full first; a game that cannot be read is skipped.
            const QString path = viewModel_->currentDatabase()->filePath;
            std::vector<std::pair<ChessGame, int64_t>> wanted;
            for (const auto& r : viewModel_->filteredRows()) wanted.emplace_back(r.game(), r.sequenceNumber - 1);
            auto complete = [path, wanted] {
                std::vector<ChessGame> out;
                std::optional<BinaryDatabaseReader> reader;
                for (const auto& [g, record] : wanted) {
                    if (!g.pgn.empty() && !g.moves.empty()) {
                        out.push_back(g);
                        continue;
                    }
                    try {
                        if (!reader) reader.emplace(path.toStdString());
                        out.push_back(DatabaseService::fullBinaryGame(reader->loadGame(reader->loadGameRecord(record)), g.id));
                    } catch (const std::exception&) {
                    }
                }
                return out;
            };
            if (action == A::addFilteredToDiVivov) {
                auto completing = runInBackground(std::move(complete));
                games = co_await std::move(completing);
                if (!self) co_return;
            }
        }
        const size_t wantedCount = source ? games.size() : (action == A::addFilteredToDiVivov ? viewModel_->filteredRows().size() : games.size());
        auto prime = service.primeFingerprintSet(myGames);
        co_await std::move(prime);
        if (!self) co_return;
        AddSummary summary;
        for (const auto& g : games) (service.saveGameIfNew(g, myGames).inserted ? summary.inserted : summary.skipped)++;
        summary.skipped += int64_t(wantedCount) - int64_t(games.size());
        --pending_;
        alert(source ? QStringLiteral("Added Entire Database") : QStringLiteral("Added to DiVivov"),
              QStringLiteral("Inserted: %1, Skipped: %2").arg(summary.inserted).arg(summary.skipped));
    } catch (const std::exception& e) {
        if (!self) co_return;
        --pending_;
        alert(QStringLiteral("DiVivov"), errorDescription(e));
    }
}

}  // namespace velmora
