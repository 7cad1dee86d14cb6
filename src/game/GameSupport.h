#pragma once
// Small helpers shared by the game model's source files.
#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessBoard.h"
#include "chess/ChessGame.h"
#include "annotations/Annotations.h"
#include "chess/ChessPosition.h"

namespace velmora::gamesupport {

inline ChessColor otherColor(ChessColor c) { return c == ChessColor::white ? ChessColor::black : ChessColor::white; }

// A position over a copy of the board without its move history (the history can be hundreds of
// moves; the rules never look at it).
inline ChessPosition positionOf(const ChessBoard& board) { return ChessPosition(std::make_shared<ChessBoard>(board.copy())); }

// A FEN with blanks and line breaks around it removed: stored texts keep them, readers do not.
inline std::string_view trimmedFEN(std::string_view fen) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!fen.empty() && blank(fen.front())) fen.remove_prefix(1);
    while (!fen.empty() && blank(fen.back())) fen.remove_suffix(1);
    return fen;
}

// A copy of the game with an edited text; the ply count must be read again from it.
inline ChessGame rebuiltGame(const ChessGame& game, std::string pgn) {
    ChessGame out = game;
    out.pgn = std::move(pgn);
    out.cachedPlyCount.reset();
    return out;
}

// Runs the function on the application's thread (work done in the background hands its result
// back this way); the function checks for itself that its model still lives.
template <class F>
void postToModelThread(F f) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

// Icons on one square are shown and written in this order of kinds.
inline int iconKindOrder(SquareIconAnnotation::Kind kind) {
    switch (kind) {
        case SquareIconAnnotation::Kind::key: return 0;
        case SquareIconAnnotation::Kind::numbers: return 1;
        case SquareIconAnnotation::Kind::letters: return 2;
        case SquareIconAnnotation::Kind::circle: return 3;
    }
    return 4;
}

// The game's text with exactly these mainline moves: the common prefix with its comments and
// lines stays, what follows it goes, the new moves are appended (headers and result kept).
std::string textWithMainline(const ChessGame& game, const std::vector<std::string>& sans);

// The text with a blank after every move number glued to its move ("12.Nf3" becomes "12. Nf3"),
// outside comments; the NAG writer counts only moves that stand apart from their numbers.
std::string separateGluedMoveNumbers(const std::string& pgn);

inline const char* colorName(ChessColor c) { return c == ChessColor::white ? "White" : "Black"; }
inline char colorLetter(ChessColor c) { return c == ChessColor::white ? 'w' : 'b'; }

}  // namespace velmora::gamesupport
