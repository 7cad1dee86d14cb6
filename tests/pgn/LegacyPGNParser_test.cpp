#include "TestSupport.h"
#include "chess/PGNDate.h"
#include "pgn/LegacyPGNParser.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

using Strings = std::vector<std::string>;

Strings notations(const std::vector<ChessMove>& moves)
{
    Strings out;
    for (const auto& m : moves) out.push_back(m.notation);
    return out;
}

std::string game(const std::string& extraTags, const std::string& movetext, const std::string& result = "1-0")
{
    return "[Event \"E\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"" + result + "\"]\n" + extraTags + "\n" + movetext + "\n";
}

} // namespace

TEST(LegacyPGNParser, SplitsGames)
{
    struct Case {
        const char* name;
        std::string text;
        size_t games;
    };
    const std::vector<Case> cases{
        {"two event tags", game("", "1. e4 e5 1-0") + "\n" + game("", "1. d4 d5 1-0"), 2},
        {"no event tags, blank line before tags",
         "[White \"a\"]\n[Black \"b\"]\n[Result \"*\"]\n\n1. e4 *\n\n[White \"c\"]\n[Black \"d\"]\n[Result \"*\"]\n\n1. d4 *", 2},
        {"missing result", "[Event \"E\"]\n[White \"W\"]\n[Black \"B\"]\n\n1. e4", 0},
        {"result 2-0", game("", "1. e4", "2-0"), 0},
        {"empty text", "", 0},
        {"real file", readFile(testdata("pgn/tricky/rbitr/export_format.pgn")), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(LegacyPGNParser::parseGames(c.text).size(), c.games) << c.name;
}

TEST(LegacyPGNParser, Fields)
{
    const auto games = LegacyPGNParser::parseGames(
        game("[Date \"1997.05.11\"]\n[WhiteElo \"2785\"]\n[BlackElo \"x\"]\n[Opening \"Caro \"Kann\" x\"]", "1. e4 c6 1-0"));
    ASSERT_EQ(games.size(), 1u);
    const ChessGame& g = games[0];
    EXPECT_EQ(g.white, "W");
    EXPECT_EQ(g.result, GameResult::whiteWins);
    EXPECT_EQ(g.event, "E");
    EXPECT_EQ(g.whiteElo, 2785);
    EXPECT_FALSE(g.blackElo);
    EXPECT_EQ(g.date, makeUTCDate(1997, 5, 11));
    // Values are cut at a blank followed by a quote; escapes stay.
    EXPECT_EQ(g.opening, "Car");
    EXPECT_FALSE(g.site);
    EXPECT_FALSE(g.cachedPlyCount);
    EXPECT_EQ(notations(g.moves), (Strings{"e4", "c6"}));

    const auto unknownDate = LegacyPGNParser::parseGames(game("[Date \"????.??.??\"]", "1. e4 1-0"));
    ASSERT_EQ(unknownDate.size(), 1u);
    EXPECT_GT(unknownDate[0].date, makeUTCDate(2020, 1, 1)); // now
}

TEST(LegacyPGNParser, Moves)
{
    struct Case {
        const char* name;
        std::string movetext;
        Strings notations;
    };
    const std::vector<Case> cases{
        {"glued move number drops the move, e5 then fails for White", "1.e4 e5 2. Nf3", {"Nf3"}},
        {"castling forms", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O+ 0-0", {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O"}},
        {"check mark kept on ordinary moves", "1. e4 e5 2. Qh5 Nc6 3. Qxf7+", {"e4", "e5", "Qh5", "Nc6", "Qxf7+"}},
        {"promotion never resolves", "1. e4 e5 2. e8=Q", {"e4", "e5"}},
        {"nested variation leaves its tail", "1. e4 e5 (1... e5 (1... c5) 2. Nf3) 2. Nc3", {"e4", "e5", "Nc3"}},
        {"comments and nags removed", "1. e4 {best} $1 e5", {"e4", "e5"}},
    };
    for (const auto& c : cases) EXPECT_EQ(notations(LegacyPGNParser::parseMoves(c.movetext)), c.notations) << c.name;

    const auto checks = LegacyPGNParser::parseMoves("1. e4 e5 2. Qh5 Nc6 3. Qxf7+");
    EXPECT_TRUE(checks.back().isCheck);
    const auto castle = LegacyPGNParser::parseMoves("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O+");
    EXPECT_FALSE(castle.back().isCheck);
}

TEST(LegacyPGNParser, FirstPieceFoundWins)
{
    // Disambiguation plays no part: Nbd7 takes the knight found first from rank 1.
    const auto m = LegacyPGNParser::parseMove("Nbd7", ChessBoard("rnbqkb1r/ppp2ppp/5n2/3pp3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->from.notation(), "f6");
}
