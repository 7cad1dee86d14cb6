#pragma once

#include "chess/ChessBoard.h"
#include "chess/ChessMove.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Replays the mainline of one stored PGN game. Tolerant: tokens that do not
// resolve are skipped, an unreadable FEN tag falls back to the start position, and
// nothing throws or logs. Stateless; callable from any thread.
namespace PGNPlayback {

std::optional<std::string> initialFEN(std::string_view pgn);
bool startsWithBlack(std::string_view pgn);
std::vector<std::string> mainlineSAN(std::string_view pgn);
// The mainline as moves, each carrying the FEN after it. Empty when refusalReason() gives a reason.
std::vector<ChessMove> moves(std::string_view pgn);
// The same moves without the FEN after each, for callers that need only the moves.
std::vector<ChessMove> movesWithoutFEN(std::string_view pgn);
// Why the game is not replayed: its FEN tag reads as a position no game can be played from
// (PositionValidator::blockingProblems), or its mainline is longer than PartialGame::kMaxPlies.
// The texts are those of PartialGame::skipReason.
std::optional<std::string> refusalReason(std::string_view pgn);
// Resolves one SAN token against the board without changing it; a token that would take a king
// does not resolve.
std::optional<ChessMove> parseMove(std::string_view token, const ChessBoard& board);
// Plays a resolved move on the board in place (history untouched).
void applyMove(const ChessMove& move, ChessBoard& board);

// The steps of mainlineSAN, exposed for tests and for callers that already
// know which reader they want.
std::vector<std::string> textScanMainlineSAN(std::string_view pgn);
// The tokens of textScanMainlineSAN handed out in order without collecting them; returns how many.
size_t forEachTextScanToken(std::string_view pgn, const std::function<void(std::string_view)>& token);
std::vector<std::string> streamingMainlineSAN(std::string_view pgn);
// The clean-up chain every token goes through before it is resolved.
std::string sanitizeNotation(std::string_view token);
bool isResultToken(std::string_view token);

// Resolves and plays one token in place without building a move record: the
// bulk replay path. False when the token does not resolve (board unchanged).
bool playToken(std::string_view token, ChessBoard& board);

} // namespace PGNPlayback
} // namespace velmora
