#include "gamelist/GameRowStyle.h"

#include "pgn/PGNPlayback.h"

namespace velmora {

RowBackground rowBackground(bool selected, const std::optional<Uuid>& activeGameId, const Uuid& gameId,
                            int64_t sequenceNumber)
{
    if (selected) return RowBackground::tableBackground;
    if (activeGameId && *activeGameId == gameId) return RowBackground::activeGameTint;
    // A negative number counts as even.
    return sequenceNumber % 2 == 1 ? RowBackground::rowOdd : RowBackground::rowEven;
}

QString colorRole(RowBackground background)
{
    switch (background) {
    case RowBackground::tableBackground: return QStringLiteral("databaseTableBackground");
    case RowBackground::activeGameTint: return QString();
    case RowBackground::rowOdd: return QStringLiteral("databaseRowOdd");
    case RowBackground::rowEven: return QStringLiteral("databaseRowEven");
    }
    return QString();
}

QString rowTextRole(bool selected)
{
    return selected ? QStringLiteral("selectionText") : QStringLiteral("databaseRowText");
}

ResultColor resultColor(GameResult result)
{
    switch (result) {
    case GameResult::whiteWins: return ResultColor::green;
    case GameResult::blackWins: return ResultColor::red;
    case GameResult::draw: return ResultColor::blue;
    case GameResult::ongoing: return ResultColor::orange;
    }
    return ResultColor::orange;
}

std::optional<int64_t> knownWhiteMoveCount(const ChessGame& game)
{
    if (game.cachedPlyCount && *game.cachedPlyCount > 0) return whiteMoveCount(*game.cachedPlyCount);
    if (!game.moves.empty()) return whiteMoveCount(int64_t(game.moves.size()));
    if (game.pgn.empty()) return 0;
    return std::nullopt;
}

int64_t whiteMoveCount(const ChessGame& game)
{
    if (const auto known = knownWhiteMoveCount(game)) return *known;
    return whiteMoveCount(int64_t(PGNPlayback::mainlineSAN(game.pgn).size()));
}

}  // namespace velmora
