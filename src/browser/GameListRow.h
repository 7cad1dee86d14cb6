#pragma once
// One row of a game list as the list model holds it: the row id, the game's number and a shared,
// immutable handle on the game. Lists (all rows, the filtered rows, a sort's result) share the
// games instead of copying them; a changed game is a new handle.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "chess/ChessGame.h"
#include "database/ChessDatabase.h"
#include "database/DatabaseService.h"

namespace velmora {

struct GameRowData {
    explicit GameRowData(ChessGame g) : game(std::move(g)) {}
    ChessGame game;
    // Main-line moves replayed from the PGN text, counted once when a sort first needs them.
    mutable std::atomic<int32_t> replayedMoveCount{-1};
};

struct GameListRow {
    int64_t id = 0;
    int64_t sequenceNumber = 0;
    std::shared_ptr<const GameRowData> data;

    const ChessGame& game() const { return data->game; }
    DatabaseGameRow record() const { return DatabaseGameRow{id, data->game, sequenceNumber}; }

    // The row id of a game: the process's stable hash of its id's text (as the service uses).
    static int64_t rowId(const Uuid& gameId) { return DatabaseService::stableId(gameId); }
    static GameListRow make(ChessGame game, int64_t sequenceNumber)
    {
        GameListRow r;
        r.id = rowId(game.id);
        r.sequenceNumber = sequenceNumber;
        r.data = std::make_shared<const GameRowData>(std::move(game));
        return r;
    }
    // The same row with another game (row id and number kept).
    GameListRow withGame(ChessGame game) const
    {
        GameListRow r = *this;
        r.data = std::make_shared<const GameRowData>(std::move(game));
        return r;
    }
    GameListRow withNumber(int64_t number) const
    {
        GameListRow r = *this;
        r.sequenceNumber = number;
        return r;
    }
};

using GameListRows = std::vector<GameListRow>;

}  // namespace velmora
