#pragma once
// The summary of a listed set of games: counts by result, the average game rating and the most
// frequent opening names.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chess/ChessGame.h"

namespace velmora {

struct GameStatistics {
    int64_t totalGames = 0;
    int64_t whiteWins = 0;
    int64_t blackWins = 0;
    int64_t draws = 0;
    int64_t averageElo = 0;
    std::vector<std::pair<std::string, int64_t>> mostCommonOpenings;  // key: name, value: games

    // Games rated on both sides average (White + Black) / 2 each, truncated; their mean,
    // truncated; 0 when none. At most ten openings, most frequent first.
    template <class Games>
    static GameStatistics of(const Games& games);
    static GameStatistics ofGames(const std::vector<const ChessGame*>& games);
};

template <class Games>
GameStatistics GameStatistics::of(const Games& games)
{
    std::vector<const ChessGame*> list;
    list.reserve(games.size());
    for (const auto& g : games) list.push_back(&g.game());
    return ofGames(list);
}

}  // namespace velmora
