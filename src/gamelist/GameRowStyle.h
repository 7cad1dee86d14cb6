#pragma once
// How a row of the game table is coloured and what its cells show, as roles and values; the
// widgets turn the roles into colours of the palette in force.
#include <QString>

#include <cstdint>
#include <optional>

#include "chess/ChessGame.h"

namespace velmora {

// The first that applies: a selected row, the active game, an odd game number, an even one.
// Stripes follow the game number, not the place on screen.
enum class RowBackground { tableBackground, activeGameTint, rowOdd, rowEven };
RowBackground rowBackground(bool selected, const std::optional<Uuid>& activeGameId, const Uuid& gameId,
                            int64_t sequenceNumber);
// The palette role of a background; the active game's tint is the accent colour at 12 % instead.
QString colorRole(RowBackground background);
inline constexpr double kActiveGameTintOpacity = 0.12;

// "selectionText" for a selected row, "databaseRowText" otherwise.
QString rowTextRole(bool selected);

// The system colours of the result texts; they hold for selected rows too.
enum class ResultColor { green, red, blue, orange };
ResultColor resultColor(GameResult result);

// The number shown in the "Moves" column: (plies + 1) / 2, so 41 plies show 21.
constexpr int64_t whiteMoveCount(int64_t plies) { return plies <= 0 ? 0 : (plies + 1) / 2; }
// The whole rule: the remembered ply count when above 0, else the parsed moves, else the moves
// read from the PGN text (which parses: not for the GUI thread over many rows).
int64_t whiteMoveCount(const ChessGame& game);
// The same from what the game already holds, without reading its PGN text; none when only the
// text could tell (the list model fills in the ply count in the background).
std::optional<int64_t> knownWhiteMoveCount(const ChessGame& game);

}  // namespace velmora
