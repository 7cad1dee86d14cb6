#include "pgn/PGNNumbering.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct NumberingCase {
    const char* name;
    const char* input;
    const char* expected;
};

class Numbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(Numbering, RebuildsMovetext) {
    const NumberingCase& c = GetParam();
    EXPECT_EQ(PGNNumbering::ensureMoveNumbers(c.input), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Numbering,
    ::testing::Values(
        NumberingCase{"plain", "[Event \"x\"]\n[Result \"1-0\"]\n\ne4 e5 Nf3 1-0",
                      "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0"},
        NumberingCase{"old numbers replaced", "[Result \"*\"]\n\n1.e4 1... e5 7. Nf3 *", "[Result \"*\"]\n\n1. e4 e5 2. Nf3 *"},
        NumberingCase{"black to move", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 23\"]\n\nKd7 Kd2 Ke6",
                      "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 23\"]\n\n23... Kd7 24. Kd2 Ke6"},
        NumberingCase{"white to move at 40", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 3 40\"]\n\nKd2 Kd7 Ke3",
                      "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 3 40\"]\n\n40. Kd2 Kd7 41. Ke3"},
        NumberingCase{"short fen", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b\"]\n\nKd7 Kd2", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b\"]\n\n1... Kd7 2. Kd2"},
        NumberingCase{"zero move number", "[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 0\"]\n\nKa2", "[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 0\"]\n\n1. Ka2"},
        NumberingCase{"negative move number", "[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 -4\"]\n\nKa2", "[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 -4\"]\n\n1. Ka2"},
        NumberingCase{"text move number", "[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 x\"]\n\nKa2", "[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 x\"]\n\n1. Ka2"},
        NumberingCase{"nag after comment dropped", "[Event \"x\"]\n\ne4 {good} $1 e5", "[Event \"x\"]\n\n1. e4 {good} e5"},
        NumberingCase{"nags after move kept", "[Event \"x\"]\n\ne4 $1 $14 e5", "[Event \"x\"]\n\n1. e4 $1 $14 e5"},
        NumberingCase{"variations unnumbered", "[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 $2) 2. Nf3",
                      "[Event \"x\"]\n\n1. e4 e5 ( c5 Nf3 $2 ) 2. Nf3"},
        NumberingCase{"result appended", "[Result \"1-0\"]\n\ne4 e5 *", "[Result \"1-0\"]\n\n1. e4 e5 * 1-0"},
        NumberingCase{"check and glyphs counted", "[Event \"x\"]\n\nO-O+ e5 e4! $1 Nf3?! d5 O-O-O# exd8=Q+",
                      "[Event \"x\"]\n\n1. O-O+ e5 2. e4! $1 Nf3?! 3. d5 O-O-O# 4. exd8=Q+"},
        NumberingCase{"no blank line after tags", "[Event \"x\"]\n[Site \"y\"]\n1. e4 e5 *",
                      "[Event \"x\"]\n[Site \"y\"]\n\n1. e4 e5 *"},
        NumberingCase{"crlf without blank line", "[Event \"x\"]\r\n1. e4 e5 *", "[Event \"x\"]\n\n1. e4 e5 *"},
        NumberingCase{"blank line inside tags", "[Event \"x\"]\n\n[Site \"y\"]\n\n1. e4 *",
                      "[Event \"x\"]\n\n[Site \"y\"]\n\n1. e4 *"},
        NumberingCase{"movetext only", "e4 e5 {a\n\nb} Nf3 *", "1. e4 e5 {a\n\nb} 2. Nf3 *"},
        NumberingCase{"no movetext tokens", "[Event \"x\"]\n[Result \"*\"]\n\n", "[Event \"x\"]\n[Result \"*\"]\n\n"},
        NumberingCase{"empty", "", ""}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PGNNumbering, WrapsAtSixtyCharacters) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 19; ++i) tokens.push_back("abc");  // 19*3 + 18 = 75 > 60
    EXPECT_EQ(PGNNumbering::wrapLogically(tokens),
              "abc abc abc abc abc abc abc abc abc abc abc abc abc abc abc\nabc abc abc abc");
    // Exactly 60 fits.
    std::vector<std::string> exact{std::string(29, 'a'), std::string(30, 'b')};
    EXPECT_EQ(PGNNumbering::wrapLogically(exact), exact[0] + " " + exact[1]);
    std::vector<std::string> over{std::string(29, 'a'), std::string(31, 'b')};
    EXPECT_EQ(PGNNumbering::wrapLogically(over), over[0] + "\n" + over[1]);
}

TEST(PGNNumbering, MoveNumberTravelsWithItsMove) {
    std::vector<std::string> tokens{std::string(53, 'x'), "12.", "Nf3"};  // 53 + 1 + 3 = 57, + 4 = 61
    EXPECT_EQ(PGNNumbering::wrapLogically(tokens), std::string(53, 'x') + "\n12. Nf3");
    std::vector<std::string> alone{"12.", std::string(70, 'c')};
    EXPECT_EQ(PGNNumbering::wrapLogically(alone), "12. " + std::string(70, 'c'));
    std::vector<std::string> longComment{"1.", "e4", "{" + std::string(78, 'c') + "}", "e5"};
    EXPECT_EQ(PGNNumbering::wrapLogically(longComment), "1. e4\n{" + std::string(78, 'c') + "}\ne5");
}

TEST(PGNNumbering, CountsCharactersNotBytes) {
    // 20 accented letters are 40 bytes but 20 characters.
    std::string accented;
    for (int i = 0; i < 20; ++i) accented += "é";
    std::vector<std::string> tokens{accented, std::string(39, 'a')};
    EXPECT_EQ(PGNNumbering::wrapLogically(tokens), accented + " " + std::string(39, 'a'));
    EXPECT_EQ(PGNNumbering::wrapLogically({}), "");
}

}  // namespace
}  // namespace velmora
