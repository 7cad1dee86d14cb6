#pragma once
// The texts the notation pane's exports and printout are made of: default file names, player
// labels, document titles and metadata lines, the printed header, page slices, print colours and
// the comment headings of PDF bodies.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/ChessGame.h"
#include "notation/NotationText.h"

namespace velmora::notation {

inline constexpr const char* kStandardStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Trimmed; runs of white space to "_"; every character outside [A-Za-z0-9._-] to "_"; "Game" when empty.
std::string sanitizedFileNameComponent(std::string_view text);
// "<White>_vs_<Black>" sanitized, or "Game", with the extension (".pdf", ".html").
std::string suggestedExportFileName(const std::optional<ChessGame>& game, std::string_view extension);
std::string suggestedCompleteReviewPDFFileName(const std::optional<ChessGame>& game);
// "W_vs_B.pgn" or "W_vs_B_yyyy-MM-dd.pgn": blanks to "_", empty names "White"/"Black"; commas
// stay, but "/", NUL and control characters become "_" so the name stays one file-name component.
std::string suggestedPGNFileName(const ChessGame& game, bool withDate);

// The name trimmed, or the fallback as given when that is empty.
std::string displayName(std::string_view name, std::string_view fallback);
// Given names first, surname last ("Surname, Given Names").
std::vector<std::string> formatPlayerName(std::string_view name);
std::string resultToken(GameResult result);

// "White vs Black", and two blanks and the result token when the game is decided.
std::string exportTitle(const ChessGame& game);
// Metadata line 1: date, event and "n moves" joined by " • ".
std::string exportDateEventMovesLine(const ChessGame& game, int plies);
// Metadata line 3: the players with their ratings.
std::string exportPlayersLine(const ChessGame& game);
// The FEN tag's value unless it is the standard start.
std::optional<std::string> exportFEN(std::string_view pgn);

// The printout's header: the title line and the detail lines that are not empty.
struct PrintHeader {
    std::string title;
    std::vector<std::string> details;
};
PrintHeader printHeader(const ChessGame& game);
// Page slices of a view `viewHeight` high, top first: (y from the bottom, height).
std::vector<std::pair<double, double>> printPageRects(double viewHeight, double pageHeight);

// Body colours for print: greys to ink or grey, saturated hues to one of four inks.
RGBA printBodyColor(const std::optional<RGBA>& color);
// The heading labels of report bodies, in the order they are tried.
const std::vector<std::string>& commentHeadingLabels();
// The label at the start of a paragraph (after white space, any case): (byte offset, length).
std::optional<std::pair<std::size_t, std::size_t>> commentHeadingRange(std::string_view paragraph);
// A line that heads the paragraph after it: not blank, at most 80 characters, ends with ":" and has no ".".
bool isHeadingLine(std::string_view paragraph);

// The comment editor's title.
std::string commentEditorTitle(bool intro, bool preceding, bool replaceExisting);

}  // namespace velmora::notation
