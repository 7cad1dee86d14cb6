#pragma once
// The records and PGN texts of the games the store builds for the board: the position key of a
// FEN, the scratch template, the preserved PGN (an existing annotated text extended by a line
// that continues its mainline), the fresh scratch PGN, and the ECO code and opening name resolved
// from a game's moves. Pure functions: no store state, callable from any thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "chess/ChessGame.h"
#include "chess/ChessMove.h"

namespace velmora {

// Which sources name a game's opening.
enum class OpeningLookupMode { classifierOnly, ecoDatabaseFirst };

namespace scratchpgn {

inline constexpr char kStandardStartFEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The first four fields of a FEN (placement, side, castling, en passant) joined by single
// blanks, so that the move counters never decide whether two positions are the same.
std::string fenKey(std::string_view fen);

// A code, once upper-cased, that is not empty, begins with one of A to E and has only numeric
// characters (Unicode numeric property) after that letter.
bool isValidECOCode(const QString& code);

// The scratch game's record for a start position and a line: the scratch game's identity, the
// source's header fields (or "Player 1" / "Player 2" and now), result "*", no ECO, no opening,
// no text, no moves.
ChessGame templateGame(const ChessGame& currentScratch, const std::optional<ChessGame>& source);

// The text of an existing game (the scratch game first, then the preferred source) that starts
// from the same position and whose mainline the line continues, extended by the further moves
// and its header brought in step with the template; none when no game fits.
std::optional<std::string> preservedPGN(const ChessGame& currentScratch, const std::string& startFEN,
                                        const std::vector<ChessMove>& moves, const ChessGame& templ,
                                        const std::optional<ChessGame>& preferredSource);

// A whole text: the fixed header (Event, Site, Date, Round, White, Black, Result, WhiteElo,
// BlackElo, ECO, Opening, TimeControl, SetUp and FEN for a start other than the standard one),
// an empty line, the moves and the result, with move numbers.
std::string freshPGN(const ChessGame& templ, const std::string& startFEN, const std::vector<ChessMove>& moves,
                     const std::optional<std::string>& eco, const std::optional<std::string>& opening);

// Where a game's opening is looked up: each source gives (code, name) for a SAN list or nothing.
struct OpeningSources {
    using Lookup = std::function<std::optional<std::pair<std::string, std::string>>(const std::vector<std::string>&)>;
    Lookup database;
    Lookup classifier;
    // The shipped opening lists and the built-in classifier.
    static const OpeningSources& standard();
};

// The game with a validated ECO code and opening name from its moves, its header tags brought in
// step; the game unchanged (byte for byte) when a valid code stays or nothing valid is found.
ChessGame gameWithResolvedECO(const ChessGame& game, bool forceRefresh, OpeningLookupMode mode,
                              const OpeningSources& sources = OpeningSources::standard());

}  // namespace scratchpgn
}  // namespace velmora
