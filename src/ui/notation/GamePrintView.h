#pragma once
// Printing a game: a header with the players and the game's details, a framed board image and
// the exported movetext in 11-point monospace, cut into page-high slices.
#include <QImage>
#include <QPrinter>

#include <optional>

#include "chess/ChessGame.h"

namespace velmora::notation {

// A plain drawing of a position (light and dark squares, piece glyphs), `size` pixels square.
QImage boardSnapshot(const std::string& fen, int size, bool coordinates);

// Prints the game to a configured printer (a PDF file in tests); the number of pages printed, 0
// when the printer could not be started.
int printGame(const ChessGame& game, const std::optional<QImage>& boardImage, QPrinter& printer);

}  // namespace velmora::notation
