#pragma once
// Ordering of a game list by one of its twelve columns. The text columns compare like a file
// browser does (case-insensitive, accents kept, digit runs by value) through ICU collation keys,
// computed once per row and sort rather than per comparison.
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/GameListRow.h"

namespace velmora {

enum class SortColumn { gameNumber, white, whiteElo, black, blackElo, result, date, event, site, round, opening, moves };
enum class DatabaseSortOrder { ascending, descending };

inline constexpr SortColumn kAllSortColumns[] = {
    SortColumn::gameNumber, SortColumn::white, SortColumn::whiteElo, SortColumn::black,
    SortColumn::blackElo,   SortColumn::result, SortColumn::date,    SortColumn::event,
    SortColumn::site,       SortColumn::round, SortColumn::opening, SortColumn::moves};

// "Game #", "White", "White Elo", "Black", "Black Elo", "Result", "Date", "Event", "Site",
// "Round", "ECO", "Moves".
QString rawValue(SortColumn column);
std::optional<SortColumn> sortColumnFromRawValue(const QString& raw);  // exact match only

// What one row contributes to a comparison, for the chosen column.
struct SortPayload {
    int64_t id = 0;
    int64_t sequenceNumber = 0;
    int64_t primary = 0;
    int64_t secondary = 0;
    double real = 0;
    std::string text;
};

namespace GameSorting {

// One payload per row, in row order; off the GUI thread (uses every core for large lists).
// Stops early and returns nothing when `cancelled` becomes true.
std::optional<std::vector<SortPayload>> payloads(const GameListRows& rows, SortColumn column, bool ascending,
                                                 const std::atomic<bool>* cancelled = nullptr);
SortPayload sortPayload(const GameListRow& row, SortColumn column, bool ascending);
// The row ids in sorted order: a stable sort by the column's key in the given direction, ties by
// game number, then row id, both ascending.
std::vector<int64_t> sortedIds(std::vector<SortPayload> payloads, SortColumn column, bool ascending);
// The same order as positions in `payloads`.
std::vector<uint32_t> sortedPositions(const std::vector<SortPayload>& payloads, SortColumn column, bool ascending);
// Convenience for tests and the renumbering: payloads and sortedIds in one.
std::vector<int64_t> sortedRowIds(const GameListRows& rows, SortColumn column, bool ascending);

std::pair<double, std::string> roundSortKey(std::string_view round);
std::pair<int64_t, int64_t> ecoSortKey(const std::optional<std::string>& eco);
// White 1, draw 2, Black 3, unfinished 4.
int64_t resultValue(GameResult result);
// Moves of a game for the "Moves" column: its parsed moves, else its known ply count, else the
// moves replayed from its PGN text.
int64_t moveCount(const GameRowData& data);

}  // namespace GameSorting

}  // namespace velmora
