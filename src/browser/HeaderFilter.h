#pragma once
// Header criteria of the game list and how they match a game: players (tolerant or strict name
// matching), ratings, event, site, round, dates, results, ECO codes or opening name, length, and,
// where the game text is needed, variations, comment text, annotator and detected motifs.
// Pure functions on values.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessGame.h"

namespace velmora {

struct HeaderFilterCriteria {
    std::optional<std::string> whiteName;
    std::optional<std::vector<std::string>> whiteNames;
    std::optional<std::string> blackName;
    std::optional<std::vector<std::string>> blackNames;
    std::optional<std::string> eitherPlayerName;
    std::optional<std::vector<std::string>> eitherPlayerNames;
    bool strictPlayerNameMatch = false;
    std::optional<int64_t> whiteEloMin;
    std::optional<int64_t> whiteEloMax;
    std::optional<int64_t> blackEloMin;
    std::optional<int64_t> blackEloMax;
    std::optional<std::string> event;
    std::optional<std::string> site;
    std::optional<std::string> round;
    std::optional<Instant> dateFrom;
    std::optional<Instant> dateTo;
    std::optional<std::set<std::string>> ecoCodes;
    std::optional<std::string> openingName;
    bool includeWhiteWins = true;
    bool includeBlackWins = true;
    bool includeDraws = true;
    bool includeOngoing = true;
    std::optional<int64_t> minMoves;
    std::optional<int64_t> maxMoves;
    bool requireVariations = false;
    std::optional<std::string> commentsContains;
    std::optional<std::string> annotator;
    std::optional<std::set<std::string>> motifs;  // persisted motif names
};

enum class HeaderFilterMode { allGames, currentFilter, addToCurrentFilter };
QString caseName(HeaderFilterMode mode);

struct PreparedHeaderFilter {
    std::vector<std::string> whitePlayerQueries;
    std::vector<std::string> blackPlayerQueries;
    std::vector<std::string> eitherPlayerQueries;
    bool strictPlayerNameMatch = false;
    std::optional<int64_t> whiteEloMin, whiteEloMax, blackEloMin, blackEloMax;
    std::optional<std::string> loweredEvent, loweredSite, loweredRound;
    std::optional<Instant> dateFrom, dateTo;
    std::optional<std::set<std::string>> effectiveECOs;
    std::optional<std::string> loweredOpeningName;
    bool includeWhiteWins = true, includeBlackWins = true, includeDraws = true, includeOngoing = true;
    std::optional<int64_t> minMoves, maxMoves;
    bool requireVariations = false;
    std::optional<std::string> loweredComments;
    std::optional<std::string> annotator;
    std::set<std::string> motifRawValues;

    bool hasAnyConstraint() const;
    // A criterion that only the game's text or its stored analysis can answer.
    bool needsGameText() const { return requireVariations || loweredComments || annotator || !motifRawValues.empty(); }
    bool hasLengthBound() const { return minMoves || maxMoves; }
};

namespace HeaderFilter {

PreparedHeaderFilter prepare(const HeaderFilterCriteria& criteria);

// The tests on header fields. `plyCount` is the game's length as the caller counts it.
bool matchesCore(const ChessGame& game, const PreparedHeaderFilter& prepared, int64_t plyCount);
// The core tests, then the game's text and motifs (the persisted names found in the game).
bool matchesExtended(const ChessGame& game, const PreparedHeaderFilter& prepared, int64_t plyCount,
                     const std::set<std::string>& motifRawValues);
// The text tests of the extended match alone (variations, comments, annotator).
bool matchesText(const ChessGame& game, const PreparedHeaderFilter& prepared);
bool matchesMotifs(const PreparedHeaderFilter& prepared, const std::set<std::string>& motifRawValues);
// Moves, else the cached ply count (0 when absent).
int64_t headerPlyCount(const ChessGame& game);

std::vector<std::string> normalizedPlayerQueryList(const std::vector<std::string>& list);
std::vector<std::string> normalizedSpecificPlayerQueries(const std::optional<std::string>& single,
                                                         const std::optional<std::vector<std::string>>& list);
std::vector<std::string> splitMultiNameInput(std::string_view text);
std::vector<std::string> canonicalNameTokens(std::string_view text);
bool strictNameMatch(std::string_view name, std::string_view query);
std::optional<std::string> resolvedECOCode(const ChessGame& game);
// The value of a header tag in PGN text (case-insensitive tag name); empty when missing.
std::string pgnHeaderValue(std::string_view key, std::string_view pgn);

}  // namespace HeaderFilter

}  // namespace velmora
