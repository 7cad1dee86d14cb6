#include "pgn/PGNExporter.h"

#include "chess/PGNDate.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

ChessGame record() {
    ChessGame g;
    g.date = makeUTCDate(2024, 3, 5);
    g.white = "White";
    g.black = "Black";
    return g;
}

std::vector<ChessMove> movesOf(std::initializer_list<const char*> sans) {
    std::vector<ChessMove> out;
    for (const char* s : sans) {
        ChessMove m;
        m.notation = s;
        out.push_back(m);
    }
    return out;
}

TEST(PGNExporter, FreshTextFromFields) {
    ChessGame g;
    g.date = makeUTCDate(2024, 3, 5);
    EXPECT_EQ(PGNExporter::exportGame(g, false),
              "[Event \"Casual Game\"]\n[Site \"Velmora\"]\n[Date \"2024.03.05\"]\n[Round \"1\"]\n"
              "[White \"\"]\n[Black \"\"]\n[Result \"*\"]\n\n*");

    ChessGame full = record();
    full.white = "O\"Neil \\ Jr";
    full.whiteElo = -5;
    full.eco = "";
    full.timeControl = "300";
    full.result = GameResult::draw;
    full.moves = movesOf({"e4", "e5", "Nf3"});
    EXPECT_EQ(PGNExporter::exportGame(full, false),
              "[Event \"Casual Game\"]\n[Site \"Velmora\"]\n[Date \"2024.03.05\"]\n[Round \"1\"]\n"
              "[White \"O\\\"Neil \\\\ Jr\"]\n[Black \"Black\"]\n[Result \"1/2-1/2\"]\n[WhiteElo \"-5\"]\n[ECO \"\"]\n"
              "[TimeControl \"300\"]\n\n1. e4 e5 2. Nf3 1/2-1/2");
}

TEST(PGNExporter, HeaderSync) {
    struct Case {
        const char* name;
        const char* stored;
        void (*edit)(ChessGame&);
        const char* expected;
    };
    const char* tail = "[Date \"2024.03.05\"]\n[Round \"?\"]";
    (void)tail;
    const Case cases[] = {
        {"lower-case event keeps its place", "[event \"old\"]\n[Site \"s\"]\n\n1. e4 *",
         [](ChessGame& g) { g.event = "New"; },
         "[Event \"New\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n"
         "[Result \"*\"]\n\n1. e4 *"},
        {"duplicate names merge at the first", "[White \"a\"]\n[Annotator \"me\"]\n[white \"b\"]\n[PlyCount \"1\"]\n\n1. e4 *",
         [](ChessGame&) {},
         "[White \"White\"]\n[Annotator \"me\"]\n[PlyCount \"1\"]\n[Event \"?\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n"
         "[Round \"?\"]\n[Black \"Black\"]\n[Result \"*\"]\n\n1. e4 *"},
        {"stray line dropped, escapes kept", "[Event \"a \\\"b\\\"\"]\nstray text\n[Foo   \"x\"]\n\n1. e4 *",
         [](ChessGame& g) { g.event.reset(); },
         "[Event \"?\"]\n[Foo \"x\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n"
         "[Black \"Black\"]\n[Result \"*\"]\n\n1. e4 *"},
        {"ratings and empty names removed", "[White \"a\"]\n[WhiteElo \"2000\"]\n[BlackElo \"1\"]\n\n1. e4 *",
         [](ChessGame& g) { g.white = ""; g.blackElo = 2100; },
         "[BlackElo \"2100\"]\n[Event \"?\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[Black \"Black\"]\n"
         "[Result \"*\"]\n\n1. e4 *"},
        {"date always rewritten, crlf", "[Date \"????.??.??\"]\r\n[Site \"x\"]\r\n\r\n1. e4\r\ne5 *",
         [](ChessGame& g) { g.site = "x"; g.eco = "C20"; g.opening = ""; },
         "[Date \"2024.03.05\"]\n[Site \"x\"]\n[Event \"?\"]\n[Round \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n"
         "[Result \"*\"]\n[ECO \"C20\"]\n\n1. e4\ne5 *"},
        {"no blank line", "[Event \"e\"]\n[Site \"s\"]\n1. e4 *", [](ChessGame& g) { g.event = "e"; g.site = "s"; },
         "[Event \"e\"]\n[Site \"s\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n"
         "[Result \"*\"]\n\n1. e4 *"},
        {"no tags in the first paragraph", "1. e4 {a}\n\n{b} e5 *", [](ChessGame&) {},
         "[Event \"?\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n"
         "[Result \"*\"]\n\n1. e4 {a}\n\n{b} e5 *"},
        {"movetext right after the tags", "[Event \"e\"]\n1. e4 {a}\n\n{b} e5 *", [](ChessGame& g) { g.event = "e"; },
         "[Event \"e\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n"
         "[Result \"*\"]\n\n1. e4 {a}\n\n{b} e5 *"},
        {"blank line inside the tags", "[Event \"e\"]\n\n[Board \"1\"]\n[Site \"s\"]\n\n1. e4 *",
         [](ChessGame& g) { g.event = "e"; g.site = "s"; },
         "[Event \"e\"]\n[Board \"1\"]\n[Site \"s\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n"
         "[Black \"Black\"]\n[Result \"*\"]\n\n1. e4 *"},
        {"tags only", "[Event \"e\"]\n", [](ChessGame& g) { g.event = "e"; },
         "[Event \"e\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n[Black \"Black\"]\n"
         "[Result \"*\"]"},
    };
    for (const Case& c : cases) {
        ChessGame g = record();
        c.edit(g);
        g.pgn = c.stored;
        EXPECT_EQ(PGNExporter::withSyncedCoreHeaders(g).pgn, c.expected) << c.name;
        EXPECT_EQ(PGNExporter::withSyncedCoreHeaders(g).id, g.id);
    }
    ChessGame blank = record();
    blank.pgn = "  \n";
    EXPECT_EQ(PGNExporter::withSyncedCoreHeaders(blank).pgn, "  \n");
}

TEST(PGNExporter, ExtendsTheStoredMainline) {
    ChessGame g = record();
    g.result = GameResult::whiteWins;
    g.pgn = "[Event \"x\"]\n\n1. e4 e5 1-0";
    EXPECT_EQ(PGNExporter::exportGameWithNewMoves(g, {"e4", "e5", "Nf3"}), "[Event \"x\"]\n\n1. e4 e5 2. Nf3 1-0");
    EXPECT_EQ(PGNExporter::exportGameWithNewMoves(g, {"e4", "e5", "Nf3", "Nc6"}),
              "[Event \"x\"]\n\n1. e4 e5 2. Nf3 2... Nc6 1-0");
    EXPECT_EQ(PGNExporter::exportGameWithNewMoves(g, {"e4", "e5"}), "[Event \"x\"]\n\n1. e4 e5 1-0");
    EXPECT_EQ(PGNExporter::exportGameWithNewMoves(g, {"d4", "e5", "Nf3"}), "[Event \"x\"]\n\n1. e4 e5 1-0");
    // An unresolvable SAN is written and the turn passes on.
    EXPECT_EQ(PGNExporter::exportGameWithNewMoves(g, {"e4", "e5", "Zz9", "Nc6", "Nf3"}),
              "[Event \"x\"]\n\n1. e4 e5 2. Zz9 2... Nc6 3. Nf3 1-0");

    ChessGame fen = record();
    fen.pgn = "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 23\"]\n\n*";
    EXPECT_EQ(PGNExporter::exportGameWithNewMoves(fen, {"Kd7"}), "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 23\"]\n\n23... Kd7 *");

    ChessGame fresh = record();
    EXPECT_EQ(PGNExporter::exportGameWithNewMoves(fresh, {"e4"}).substr(0, 22), "[Event \"Casual Game\"]\n");
}

TEST(PGNExporter, ExportGameRenumbersAndNormalises) {
    ChessGame g = record();
    g.result = GameResult::whiteWins;
    g.pgn = "[Event \"x\"]\n[Result \"1-0\"]\n\ne4 e5 (c5 {[%analysis] x}) (d5 exd5) Nf3 . BxNf6 1-0";
    EXPECT_EQ(PGNExporter::exportGame(g, false),
              "[Event \"?\"]\n[Result \"1-0\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n"
              "[Black \"Black\"]\n\n1. e4 e5  ( 1... d5 2. exd5 ) 2. Nf3  Bxf6\n1-0");
    EXPECT_EQ(PGNExporter::exportGame(g, true),
              "[Event \"?\"]\n[Result \"1-0\"]\n[Site \"?\"]\n[Date \"2024.03.05\"]\n[Round \"?\"]\n[White \"White\"]\n"
              "[Black \"Black\"]\n\n1. e4 e5 ( c5 {[%analysis] x} ) ( 1... d5 2. exd5 ) 2. Nf3  Bxf6\n1-0");

    // The record's longer move list extends the stored mainline; a shorter one never cuts it.
    ChessGame longer = record();
    longer.pgn = "[Event \"x\"]\n\n1. e4 e5 *";
    longer.moves = movesOf({"e4", "e5", "Nf3"});
    EXPECT_TRUE(PGNExporter::exportGame(longer, false).ends_with("\n\n1. e4 e5 2. Nf3 *"));
    longer.moves = movesOf({"e4"});
    EXPECT_TRUE(PGNExporter::exportGame(longer, false).ends_with("\n\n1. e4 e5 *"));
}

TEST(PGNExporter, ExportGamesJoinsWithABlankLine) {
    ChessGame a = record();
    ChessGame b = record();
    b.result = GameResult::blackWins;
    const std::string one = PGNExporter::exportGame(a, false);
    const std::string two = PGNExporter::exportGame(b, false);
    EXPECT_EQ(PGNExporter::exportGames({a, b}, false), one + "\n\n" + two);
    EXPECT_EQ(PGNExporter::exportGames({}, false), "");
}

}  // namespace
}  // namespace velmora
