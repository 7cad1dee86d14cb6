#pragma once

#include "chess/ChessBoard.h"
#include "chess/ChessGame.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The older whole-text PGN reader, kept as the last fallback of mainline
// replay. Lenient: unreadable games and tokens are left out.
class LegacyPGNParser {
public:
    static std::vector<ChessGame> parseGames(std::string_view text);

    static std::optional<ChessGame> parseGame(std::string_view chunk);
    static std::vector<ChessMove> parseMoves(std::string_view movetext);
    static std::optional<ChessMove> parseMove(std::string_view token, const ChessBoard& board);
    static void applyMove(const ChessMove& move, ChessBoard& board);
};

} // namespace velmora
