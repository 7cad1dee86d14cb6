#pragma once
// The commands a database window carries out, named on the wire by their raw values (each is its
// case name, except importDatabase, "importPGN"). "filterUpdated" is no command: it announces a
// changed filter on the same notification.
#include <QString>

#include <array>
#include <optional>

namespace velmora {

enum class DatabaseAction {
    selectAll,
    clearSelection,
    refresh,
    reparse,
    openRecent,
    searchGames,
    importDatabase,
    importDatabaseReplacing,
    importTwicRange,
    importTwicOpeningFiles,
    repairTwicOpeningSplitFiles,
    downloadOpponentGames,
    prepareForOpponent,
    filterResult,
    filterByPosition,
    filterByOpeningTree,
    filterByOpeningQuery,
    filterByECO,
    filterByHeaders,
    filterOwnerAsWhite,
    filterOwnerAsBlack,
    filterByMotifs,
    filterSelectedGames,
    resetFilter,
    showStats,
    exportSelectedGames,
    exportAllGames,
    exportDatabase,
    saveDatabase,
    saveDatabaseAs,
    removeDuplicateGames,
    convertDatabase,
    splitDatabaseByOpponent,
    splitDatabaseByOpening,
    splitDatabaseByWhitePlayer,
    splitDatabaseByBlackPlayer,
    mergeSplitDatabase,
    copySelected,
    pasteGames,
    adjustGameNumbers,
    moveSelectedGameToNumber,
    recomputeECOAndOpeningHeaders,
    setDiVivovFromCurrent,
    openDiVivov,
    addActiveGameToDiVivov,
    addFilteredToDiVivov,
    addDatabaseToDiVivov,
    analyzeFilteredFeatures,
    analyzeAllFeatures,
    analyzeActiveRepertoire,
    analyzeFilteredRepertoire,
    analyzeAllRepertoire,
    exportFilteredAnalysisPuzzles,
    exportAllAnalysisPuzzles,
    showRepertoireScanResults,
};

inline constexpr int kDatabaseActionCount = 55;
const std::array<DatabaseAction, kDatabaseActionCount>& allDatabaseActions();
QString rawValue(DatabaseAction action);
// Exact, case-sensitive match of a raw value.
std::optional<DatabaseAction> databaseActionFromRawValue(const QString& raw);

}  // namespace velmora
