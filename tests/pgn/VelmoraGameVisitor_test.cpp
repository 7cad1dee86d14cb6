#include "TestSupport.h"
#include "pgn/VelmoraGameVisitor.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

using Strings = std::vector<std::string>;

ByteSlice bytes(const std::string& s) { return ByteSlice(reinterpret_cast<const uint8_t*>(s.data()), int64_t(s.size())); }

PartialGame readOne(const std::string& text, bool skipComments = false, bool skipNAGs = false)
{
    PGNParser p = PGNParser::fromMemory(text);
    VelmoraGameVisitor v(skipComments, skipNAGs);
    auto g = p.readGame(v);
    EXPECT_TRUE(g);
    return g ? *g : PartialGame();
}

} // namespace

TEST(VelmoraGameVisitor, CallbackSequence)
{
    VelmoraGameVisitor v;
    v.beginGame();
    for (const char* t : {"1", "e4", "e5", "2", "Nf3"}) v.sanToken(bytes(t));
    v.beginVariation();
    v.sanToken(bytes("f4"));
    v.sanToken(bytes("exf4"));
    v.endVariation();
    v.sanToken(bytes("Nc6"));
    v.outcomeToken(bytes("1-0"));
    const PartialGame g = v.endGame();
    EXPECT_EQ(g.sanMoves, (Strings{"e4", "e5", "Nf3", "f4", "exf4", "Nc6"}));
    EXPECT_EQ(g.mainlineMoves, (Strings{"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_EQ(g.movetextTokens, (Strings{"e4", "e5", "Nf3", "(", "f4", "exf4", ")", "Nc6", "1-0"}));
    EXPECT_EQ(g.result, "1-0");
    EXPECT_EQ(g.movetext(), "e4 e5 Nf3 ( f4 exf4 ) Nc6 1-0");
}

TEST(VelmoraGameVisitor, TokenForms)
{
    struct Case {
        std::string movetext;
        bool skipComments, skipNAGs;
        Strings tokens;
    };
    const std::vector<Case> cases{
        {"e4 $14 $ e5", false, false, {"e4", "$14", "e5"}},
        {"e4 $14 e5", false, true, {"e4", "e5"}},
        {"e4 { two blanks } {} e5", false, false, {"e4", "{ two blanks }", "{}", "e5"}},
        {"e4 {c} e5", true, false, {"e4", "e5"}},
        {"12 e4 O-O", false, false, {"12e4", "O-O"}},
        {"e4\n12\ne5", false, false, {"e4", "e5"}},                  // digits-only tokens never stored
        {"e4 \xD9\xA1\xD9\xA2 e5", false, false, {"e4", "e5"}},      // Arabic-Indic digits are numeric too
        {"e4 \xC2\xBD e5", false, false, {"e4", "e5"}},              // so is the fraction one half
        {"e4 ) e5", false, false, {"e4", ")", "e5"}},
        {"Gy\xF6rgy", false, false, {"Gy\xEF\xBF\xBDrgy"}},
    };
    for (const auto& c : cases) {
        const PartialGame g = readOne(c.movetext, c.skipComments, c.skipNAGs);
        EXPECT_EQ(g.movetextTokens, c.tokens) << c.movetext;
    }
    // An unbalanced ")" leaves the depth at 0: what follows is mainline.
    EXPECT_EQ(readOne("e4 ) e5 (d5) c5").mainlineMoves, (Strings{"e4", "e5", "c5"}));
}

TEST(VelmoraGameVisitor, HeadersAndGames)
{
    const std::string text = "[White \"a\"]\n[White \"b\"]\n[Event \"x\\\\ny\"]\n\n*\n\n[Black \"c\"]\n\n1. d4 1/2-1/2\n";
    PGNParser p = PGNParser::fromMemory(text);
    VelmoraGameVisitor v;
    auto first = p.readGame(v);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->headers, (std::map<std::string, std::string>{{"White", "b"}, {"Event", "x\ny"}}));
    EXPECT_TRUE(first->sanMoves.empty());
    EXPECT_EQ(first->result, "*");
    auto second = p.readGame(v);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->headers, (std::map<std::string, std::string>{{"Black", "c"}}));
    EXPECT_EQ(second->mainlineMoves, Strings{"d4"});
    EXPECT_EQ(second->result, "1/2-1/2");
    // The first result is a copy, untouched by the second game.
    EXPECT_EQ(first->result, "*");

    const PartialGame empty = readOne("[White \"a\"]\n");
    EXPECT_TRUE(empty.movetextTokens.empty());
    EXPECT_FALSE(empty.result);
}

TEST(VelmoraGameVisitor, RealFileGameCounts)
{
    struct FileCase {
        const char* path;
        size_t games;
        size_t withoutMoves;
    };
    const std::vector<FileCase> files{
        {"pgn/tricky/python-chess/utf8-bom.pgn", 2, 2},
        {"pgn/tricky/rbitr/no_moves_only_game_termination_marker.pgn", 5, 4},
        {"pgn/tricky/scalachess/FWWRC.pgn", 605, 605},
        {"pgn/medium/lichess-user-3970.pgn", 3970, 0},
    };
    for (const auto& f : files) {
        PGNParser p(testdata(f.path));
        VelmoraGameVisitor v;
        size_t games = 0, withoutMoves = 0;
        while (auto g = p.readGame(v)) {
            ++games;
            if (g->mainlineMoves.empty()) ++withoutMoves;
            EXPECT_TRUE(g->headers.count("White")) << f.path << " game " << games;
        }
        EXPECT_EQ(games, f.games) << f.path;
        EXPECT_EQ(withoutMoves, f.withoutMoves) << f.path;
    }
}
