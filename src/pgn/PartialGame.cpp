#include "pgn/PartialGame.h"

namespace velmora {

std::string PartialGame::movetext() const
{
    std::string out;
    for (size_t i = 0; i < movetextTokens.size(); ++i) {
        if (i) out.push_back(' ');
        out += movetextTokens[i];
    }
    return out;
}

std::string PartialGame::tooManyPliesReason() { return "More than " + std::to_string(kMaxPlies) + " plies"; }

} // namespace velmora
