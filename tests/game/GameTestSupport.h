#pragma once
// Small helpers for the game model tests: squares by name and moves in coordinate text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameViewModel.h"

namespace velmora::gametest {

inline ChessSquare sq(std::string_view name) {
    auto s = ChessSquare::fromNotation(name);
    EXPECT_TRUE(s.has_value()) << name;
    return s.value_or(ChessSquare());
}

inline std::optional<PieceType> promotionOf(std::string_view uci) {
    if (uci.size() < 5) return std::nullopt;
    return parsePieceType(uci.substr(4, 1));
}

// Plays coordinate moves ("e2e4", "e7e8n") as a programmatic move each.
inline void play(GameViewModel& vm, const std::vector<std::string>& moves) {
    for (const auto& m : moves) vm.applyMoveProgrammatically(sq(m.substr(0, 2)), sq(m.substr(2, 2)), promotionOf(m));
}

// Plays coordinate moves through makeMove (no legality test, the prompt allowed).
inline void make(GameViewModel& vm, const std::string& m, std::optional<PieceType> choice = std::nullopt) {
    vm.makeMove(sq(m.substr(0, 2)), sq(m.substr(2, 2)), choice ? choice : promotionOf(m), true);
}

inline std::vector<std::string> squareNames(const std::vector<ChessSquare>& squares) {
    std::vector<std::string> out;
    for (const auto& s : squares) out.push_back(s.notation());
    return out;
}

inline std::vector<std::string> sans(const std::vector<ChessMove>& moves) {
    std::vector<std::string> out;
    for (const auto& m : moves) out.push_back(m.notation);
    return out;
}

// Runs the event loop until the condition holds or the time is up; whether it holds.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The text with runs of blanks as one (the comment editor leaves blanks where it took text out).
inline std::string squeezed(std::string s) {
    s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == ' ' && b == ' '; }), s.end());
    return s;
}

}  // namespace velmora::gametest
