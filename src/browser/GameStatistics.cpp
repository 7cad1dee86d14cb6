#include "browser/GameStatistics.h"

#include <algorithm>
#include <unordered_map>

namespace velmora {

GameStatistics GameStatistics::ofGames(const std::vector<const ChessGame*>& games)
{
    GameStatistics s;
    s.totalGames = int64_t(games.size());
    __int128 ratingSum = 0;  // ratings are 64-bit: the sum is kept wider
    int64_t rated = 0;
    std::unordered_map<std::string, int64_t> openings;
    for (const ChessGame* g : games) {
        switch (g->result) {
        case GameResult::whiteWins: ++s.whiteWins; break;
        case GameResult::blackWins: ++s.blackWins; break;
        case GameResult::draw: ++s.draws; break;
        case GameResult::ongoing: break;
        }
        if (g->whiteElo && g->blackElo) {
            ratingSum += (__int128(*g->whiteElo) + __int128(*g->blackElo)) / 2;
            ++rated;
        }
        if (g->opening) ++openings[*g->opening];
    }
    s.averageElo = int64_t(ratingSum / std::max<int64_t>(rated, 1));
    s.mostCommonOpenings.assign(openings.begin(), openings.end());
    std::stable_sort(s.mostCommonOpenings.begin(), s.mostCommonOpenings.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (s.mostCommonOpenings.size() > 10) s.mostCommonOpenings.resize(10);
    return s;
}

}  // namespace velmora
