#include "pgn/GameFingerprinter.h"

#include "chess/PGNDate.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

ChessGame workedExample() {
    ChessGame g;
    g.white = "Player One";
    g.black = "Player  Two ";
    g.event = "Club Match";
    g.round = "";
    g.date = makeUTCDate(2024, 3, 5);
    g.result = GameResult::whiteWins;
    g.eco = "C20";
    g.pgn = "[Event \"Club Match\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0";
    return g;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    out.push_back(text.substr(start));
    return out;
}

// Golden values: the keys are sha256sum of the canonical texts below.
TEST(GameFingerprinter, GoldenKeys) {
    const GameFingerprint fp = GameFingerprinter::stableKey(workedExample());
    EXPECT_EQ(fp.version, 1);
    EXPECT_EQ(lines(fp.canonicalText), (std::vector<std::string>{
                                           "gfp:v1",
                                           "headers:",
                                           "  black: Player Two",
                                           "  date: 2024.03.05",
                                           "  eco: C20",
                                           "  event: Club Match",
                                           "  result: 1-0",
                                           "  white: Player One",
                                           "startFEN:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                           "moves:",
                                           "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7",
                                       }));
    EXPECT_EQ(fp.key, "gfp_v1_5a9cec282d828b0f2843a96b8bc5284f8294780d7c7f88d8ae02f54deb65b9d5");
    EXPECT_EQ(fp.key.size(), 71u);

    ChessGame empty;
    empty.white = "";
    empty.date = makeUTCDate(2024, 3, 5);
    EXPECT_EQ(GameFingerprinter::stableKey(empty).key,
              "gfp_v1_425912908a685896c568fc4b8884dd5de6ae6c53a5d340397a16e1e69a57dcbf");

    ChessGame setUp;
    setUp.date = makeUTCDate(2024, 3, 5);
    setUp.site = "?";
    setUp.pgn = "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n[SetUp \"1\"]\n\n1. e4 Kd7 *";
    const GameFingerprint fen = GameFingerprinter::stableKey(setUp);
    EXPECT_EQ(lines(fen.canonicalText), (std::vector<std::string>{
                                            "gfp:v1",
                                            "headers:",
                                            "  date: 2024.03.05",
                                            "  fen: 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
                                            "  result: *",
                                            "  setup: 1",
                                            "  site: ?",
                                            "startFEN:4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
                                            "moves:",
                                            "e2e4 e8d7",
                                        }));
    EXPECT_EQ(fen.key, "gfp_v1_d7c3075e709d4591fa0e727d563e15e784986269939e4661a7a1e619a841b6f0");
}

TEST(GameFingerprinter, WhatCountsAndWhatDoesNot) {
    const std::string base = GameFingerprinter::stableKey(workedExample()).key;
    struct Case {
        const char* name;
        void (*change)(ChessGame&);
        bool sameKey;
    };
    const Case cases[] = {
        {"blanks around and inside the name", [](ChessGame& g) { g.white = "  Player   One "; }, true},
        {"letter case", [](ChessGame& g) { g.white = "player one"; }, false},
        {"ratings", [](ChessGame& g) { g.whiteElo = 2400; g.blackElo = 2300; }, true},
        {"time control", [](ChessGame& g) { g.timeControl = "300+2"; }, true},
        {"record id", [](ChessGame& g) { g.id = Uuid::random(); }, true},
        {"move list", [](ChessGame& g) { g.moves.push_back(ChessMove(ChessSquare(4, 1), ChessSquare(4, 3), PieceType::pawn)); }, true},
        {"comments, NAGs and variations",
         [](ChessGame& g) { g.pgn = "[Event \"x\"]\n\n1. e4 {hi} e5 $1 (1... c5) 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0"; }, true},
        {"other tags", [](ChessGame& g) { g.pgn = "[Event \"Other\"]\n[White \"Z\"]\n\n" + g.pgn.substr(g.pgn.find("1.")); }, true},
        {"blank site", [](ChessGame& g) { g.site = "   "; }, true},
        {"question-mark site", [](ChessGame& g) { g.site = "?"; }, false},
        {"empty round is no round", [](ChessGame& g) { g.round.reset(); }, true},
        {"one day later", [](ChessGame& g) { g.date = makeUTCDate(2024, 3, 6); }, false},
        {"start FEN tag", [](ChessGame& g) {
             g.pgn = "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#";
         }, true},
        {"start FEN with other counters", [](ChessGame& g) {
             g.pgn = "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#";
         }, false},
        {"a move less", [](ChessGame& g) { g.pgn = "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6"; }, false},
    };
    for (const Case& c : cases) {
        ChessGame g = workedExample();
        c.change(g);
        EXPECT_EQ(GameFingerprinter::stableKey(g).key == base, c.sameKey) << c.name;
    }
    ChessGame absentEvent = workedExample();
    absentEvent.event.reset();
    ChessGame emptyEvent = workedExample();
    emptyEvent.event = "";
    EXPECT_EQ(GameFingerprinter::stableKey(absentEvent).key, GameFingerprinter::stableKey(emptyEvent).key);
}

TEST(GameFingerprinter, EmptyFENTagIsASetUpPosition) {
    ChessGame g;
    g.date = makeUTCDate(2024, 3, 5);
    g.pgn = "[FEN \"\"]\n\n*";
    EXPECT_EQ(lines(GameFingerprinter::stableKey(g).canonicalText),
              (std::vector<std::string>{"gfp:v1", "headers:", "  date: 2024.03.05", "  fen: ", "  result: *", "  setup: 1",
                                        "startFEN:"}));
}

}  // namespace
}  // namespace velmora
