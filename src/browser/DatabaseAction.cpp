#include "browser/DatabaseAction.h"

namespace velmora {

const std::array<DatabaseAction, kDatabaseActionCount>& allDatabaseActions()
{
    static constexpr std::array<DatabaseAction, kDatabaseActionCount> all{
        DatabaseAction::selectAll,
        DatabaseAction::clearSelection,
        DatabaseAction::refresh,
        DatabaseAction::reparse,
        DatabaseAction::openRecent,
        DatabaseAction::searchGames,
        DatabaseAction::importDatabase,
        DatabaseAction::importDatabaseReplacing,
        DatabaseAction::importTwicRange,
        DatabaseAction::importTwicOpeningFiles,
        DatabaseAction::repairTwicOpeningSplitFiles,
        DatabaseAction::downloadOpponentGames,
        DatabaseAction::prepareForOpponent,
        DatabaseAction::filterResult,
        DatabaseAction::filterByPosition,
        DatabaseAction::filterByOpeningTree,
        DatabaseAction::filterByOpeningQuery,
        DatabaseAction::filterByECO,
        DatabaseAction::filterByHeaders,
        DatabaseAction::filterOwnerAsWhite,
        DatabaseAction::filterOwnerAsBlack,
        DatabaseAction::filterByMotifs,
        DatabaseAction::filterSelectedGames,
        DatabaseAction::resetFilter,
        DatabaseAction::showStats,
        DatabaseAction::exportSelectedGames,
        DatabaseAction::exportAllGames,
        DatabaseAction::exportDatabase,
        DatabaseAction::saveDatabase,
        DatabaseAction::saveDatabaseAs,
        DatabaseAction::removeDuplicateGames,
        DatabaseAction::convertDatabase,
        DatabaseAction::splitDatabaseByOpponent,
        DatabaseAction::splitDatabaseByOpening,
        DatabaseAction::splitDatabaseByWhitePlayer,
        DatabaseAction::splitDatabaseByBlackPlayer,
        DatabaseAction::mergeSplitDatabase,
        DatabaseAction::copySelected,
        DatabaseAction::pasteGames,
        DatabaseAction::adjustGameNumbers,
        DatabaseAction::moveSelectedGameToNumber,
        DatabaseAction::recomputeECOAndOpeningHeaders,
        DatabaseAction::setDiVivovFromCurrent,
        DatabaseAction::openDiVivov,
        DatabaseAction::addActiveGameToDiVivov,
        DatabaseAction::addFilteredToDiVivov,
        DatabaseAction::addDatabaseToDiVivov,
        DatabaseAction::analyzeFilteredFeatures,
        DatabaseAction::analyzeAllFeatures,
        DatabaseAction::analyzeActiveRepertoire,
        DatabaseAction::analyzeFilteredRepertoire,
        DatabaseAction::analyzeAllRepertoire,
        DatabaseAction::exportFilteredAnalysisPuzzles,
        DatabaseAction::exportAllAnalysisPuzzles,
        DatabaseAction::showRepertoireScanResults,
    };
    return all;
}

QString rawValue(DatabaseAction action)
{
    switch (action) {
    case DatabaseAction::selectAll: return QStringLiteral("selectAll");
    case DatabaseAction::clearSelection: return QStringLiteral("clearSelection");
    case DatabaseAction::refresh: return QStringLiteral("refresh");
    case DatabaseAction::reparse: return QStringLiteral("reparse");
    case DatabaseAction::openRecent: return QStringLiteral("openRecent");
    case DatabaseAction::searchGames: return QStringLiteral("searchGames");
    case DatabaseAction::importDatabase: return QStringLiteral("importPGN");
    case DatabaseAction::importDatabaseReplacing: return QStringLiteral("importDatabaseReplacing");
    case DatabaseAction::importTwicRange: return QStringLiteral("importTwicRange");
    case DatabaseAction::importTwicOpeningFiles: return QStringLiteral("importTwicOpeningFiles");
    case DatabaseAction::repairTwicOpeningSplitFiles: return QStringLiteral("repairTwicOpeningSplitFiles");
    case DatabaseAction::downloadOpponentGames: return QStringLiteral("downloadOpponentGames");
    case DatabaseAction::prepareForOpponent: return QStringLiteral("prepareForOpponent");
    case DatabaseAction::filterResult: return QStringLiteral("filterResult");
    case DatabaseAction::filterByPosition: return QStringLiteral("filterByPosition");
    case DatabaseAction::filterByOpeningTree: return QStringLiteral("filterByOpeningTree");
    case DatabaseAction::filterByOpeningQuery: return QStringLiteral("filterByOpeningQuery");
    case DatabaseAction::filterByECO: return QStringLiteral("filterByECO");
    case DatabaseAction::filterByHeaders: return QStringLiteral("filterByHeaders");
    case DatabaseAction::filterOwnerAsWhite: return QStringLiteral("filterOwnerAsWhite");
    case DatabaseAction::filterOwnerAsBlack: return QStringLiteral("filterOwnerAsBlack");
    case DatabaseAction::filterByMotifs: return QStringLiteral("filterByMotifs");
    case DatabaseAction::filterSelectedGames: return QStringLiteral("filterSelectedGames");
    case DatabaseAction::resetFilter: return QStringLiteral("resetFilter");
    case DatabaseAction::showStats: return QStringLiteral("showStats");
    case DatabaseAction::exportSelectedGames: return QStringLiteral("exportSelectedGames");
    case DatabaseAction::exportAllGames: return QStringLiteral("exportAllGames");
    case DatabaseAction::exportDatabase: return QStringLiteral("exportDatabase");
    case DatabaseAction::saveDatabase: return QStringLiteral("saveDatabase");
    case DatabaseAction::saveDatabaseAs: return QStringLiteral("saveDatabaseAs");
    case DatabaseAction::removeDuplicateGames: return QStringLiteral("removeDuplicateGames");
    case DatabaseAction::convertDatabase: return QStringLiteral("convertDatabase");
    case DatabaseAction::splitDatabaseByOpponent: return QStringLiteral("splitDatabaseByOpponent");
    case DatabaseAction::splitDatabaseByOpening: return QStringLiteral("splitDatabaseByOpening");
    case DatabaseAction::splitDatabaseByWhitePlayer: return QStringLiteral("splitDatabaseByWhitePlayer");
    case DatabaseAction::splitDatabaseByBlackPlayer: return QStringLiteral("splitDatabaseByBlackPlayer");
    case DatabaseAction::mergeSplitDatabase: return QStringLiteral("mergeSplitDatabase");
    case DatabaseAction::copySelected: return QStringLiteral("copySelected");
    case DatabaseAction::pasteGames: return QStringLiteral("pasteGames");
    case DatabaseAction::adjustGameNumbers: return QStringLiteral("adjustGameNumbers");
    case DatabaseAction::moveSelectedGameToNumber: return QStringLiteral("moveSelectedGameToNumber");
    case DatabaseAction::recomputeECOAndOpeningHeaders: return QStringLiteral("recomputeECOAndOpeningHeaders");
    case DatabaseAction::setDiVivovFromCurrent: return QStringLiteral("setDiVivovFromCurrent");
    case DatabaseAction::openDiVivov: return QStringLiteral("openDiVivov");
    case DatabaseAction::addActiveGameToDiVivov: return QStringLiteral("addActiveGameToDiVivov");
    case DatabaseAction::addFilteredToDiVivov: return QStringLiteral("addFilteredToDiVivov");
    case DatabaseAction::addDatabaseToDiVivov: return QStringLiteral("addDatabaseToDiVivov");
    case DatabaseAction::analyzeFilteredFeatures: return QStringLiteral("analyzeFilteredFeatures");
    case DatabaseAction::analyzeAllFeatures: return QStringLiteral("analyzeAllFeatures");
    case DatabaseAction::analyzeActiveRepertoire: return QStringLiteral("analyzeActiveRepertoire");
    case DatabaseAction::analyzeFilteredRepertoire: return QStringLiteral("analyzeFilteredRepertoire");
    case DatabaseAction::analyzeAllRepertoire: return QStringLiteral("analyzeAllRepertoire");
    case DatabaseAction::exportFilteredAnalysisPuzzles: return QStringLiteral("exportFilteredAnalysisPuzzles");
    case DatabaseAction::exportAllAnalysisPuzzles: return QStringLiteral("exportAllAnalysisPuzzles");
    case DatabaseAction::showRepertoireScanResults: return QStringLiteral("showRepertoireScanResults");
    }
    return {};
}

std::optional<DatabaseAction> databaseActionFromRawValue(const QString& raw)
{
    for (DatabaseAction a : allDatabaseActions())
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}

}  // namespace velmora
