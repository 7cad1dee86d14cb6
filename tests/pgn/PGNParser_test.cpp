#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Small rings force tokens to wrap and to be gathered across refills.
const std::vector<int64_t> kCapacities{3, 4, 7, 16, 64, 131072};

struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> games; // callback logs, one per game
    bool nested = false;
    int64_t minCapacity = 0; // rings smaller than a tag name cannot look ahead at it
};

std::vector<Case> permissiveCases()
{
    return {
        {"empty", "", {}},
        {"only white space", " \n\t\r\n ", {}},
        {"bom before tags", "\xEF\xBB\xBF[Event \"E\"]\n\n1. e4 *", {"tag Event=E; |; san e4; outcome *"}},
        {"tag escapes", "[A \"A\\\"B\\\"\"]\n[B \"x\\\\y\"]\n[C \"a\\nb\"]", {"tag A=A\"B\"; tag B=x\\y; tag C=anb; |"}},
        {"blank after bracket drops tag", "[ White \"x\"]\n[Black \"y\"]\n*", {"tag Black=y; |; outcome *"}},
        {"empty tag name", "[\"v\"]\n*", {"tag =v; |; outcome *"}},
        {"eof after closing quote", "[White \"x\"", {"tag White=x; |"}},
        {"eof inside value", "[White \"Kali", {"|"}},
        {"eof after name", "[White   ", {"|"}},
        {"missing close bracket swallows next tag",
         "[White \"a\"\n[Black \"b\"]\n[Site \"s\"]\n*",
         {"tag White=a; tag Site=s; |; outcome *"}},
        {"tags-only games follow each other",
         "[Event \"a\"]\n[Round \"1\"]\n\n[Event \"b\"]\r\n\r\n[Event \"c\"]\n",
         {"tag Event=a; tag Round=1; |", "tag Event=b; |", "tag Event=c; |"}, false, 8},
        {"blank line inside one tag section", "[Event \"a\"]\n\n[Date \"d\"]\n\n1. e4 *", {"tag Event=a; tag Date=d; |; san e4; outcome *"}},
        {"repeated tag without blank line", "[Event \"a\"]\n[Event \"b\"]\n*", {"tag Event=a; tag Event=b; |; outcome *"}},
        {"whitespace around tag parts", "[Date   \"d\"   ][Round \"r\"]\n*", {"tag Date=d; tag Round=r; |; outcome *"}},
        {"line break inside value", "[Annotator \"a\nb\"]\n*", {"tag Annotator=a\nb; |; outcome *"}},
        {"movetext tokens",
         "1.e4 e5 2.Nf3 {best [%clk 0:05:00]} Nc6 [%eval 0.3] 1-0",
         {"|; san e4; san e5; san Nf3; comment best [%clk 0:05:00]; san Nc6; comment [%eval 0.3]; outcome 1-0"}},
        {"move numbers", "12...Nf6 12 ... Nf6 12. ... Nf6", {"|; san Nf6; san Nf6; san ...; san Nf6"}},
        {"digits glued to next word", "12 e4", {"|; san 12e4"}},
        {"number alone on its line", "12\ne4", {"|; san 12; san e4"}},
        {"number at end of input", "e4 12", {"|; san e4; san 12"}},
        {"nags", "e4 $ e5 $14 $", {"|; san e4; nag ; san e5; nag 14; nag "}},
        {"dollar followed by a word", "$x", {"|; nag ; san x"}},
        {"unbalanced close paren", ") e4", {"|; ); san e4"}},
        {"bracketed text inside a variation", "e4 ([Note] d4) e5", {"|; san e4; (; comment [Note]; san d4; ); san e5"}},
        {"bracket at depth zero starts a game", "e4 [Note] e5", {"|; san e4", "|; san e5"}},
        {"unclosed variation swallows next game",
         "[White \"a\"]\n1. e4 (1. d4 *\n\n[White \"b\"]\n1. c4 *",
         {"tag White=a; |; san e4; (; san d4; outcome *; comment [White \"b\"]; san c4; outcome *"}},
        {"flat comments", "{a {b} c}", {"|; comment a {b; san c"}},
        {"comment cut by end of input", "e4 {unfinished", {"|; san e4; comment unfinished"}},
        {"line comment crlf", "e4 ;note here\r\ne5 ;x\re6 ;y", {"|; san e4; comment note here; san e5; comment x; san e6; comment y"}},
        {"line comment directly before a token", ";c\n(e4)", {"|; comment c; (; san e4; )"}},
        {"result inside a variation", "e4 (1-0) e5 1-0x", {"|; san e4; (; outcome 1-0; ); san e5; san 1-0x"}},
        {"castling with zeros", "0-0 0-0-0 1/2-1/2", {"|; san 0-0; san 0-0-0; outcome 1/2-1/2"}},
        {"star glued to a word", "*e4", {"|; outcome *; san e4"}},
        {"stray closers are skipped", "e4 } e5 ] e6", {"|; san e4; san e5; san e6"}},
        {"annotation marks stay attached", "e4! ?! Nf3!?", {"|; san e4!; san ?!; san Nf3!?"}},
        {"two games without tags read as one", "1. e4 1-0\n\n1. d4 0-1", {"|; san e4; outcome 1-0; san d4; outcome 0-1"}},
        // "%" in the first column: the whole line is skipped, in the tags and in the movetext
        {"escape line after tags", "[A \"1\"]\n% escaped line\n*", {"tag A=1; |; outcome *"}},
        {"escape line between tags", "[A \"1\"]\n% x [B \"3\"]\n[B \"2\"]\n*", {"tag A=1; tag B=2; |; outcome *"}},
        {"escape line before the first tag", "% x\n[A \"1\"]\n*", {"tag A=1; |; outcome *"}},
        {"escape line after a bom", "\xEF\xBB\xBF% x\n[A \"1\"]\n*", {"tag A=1; |; outcome *"}},
        {"escape lines only", "% a\r\n%b\n\n", {}},
        {"escape line in movetext", "1. e4\n% Nf3 {x (y\ne5 *", {"|; san e4; san e5; outcome *"}},
        {"escape line after a line comment", "e4 ;c\n% x\ne5", {"|; san e4; comment c; san e5"}},
        {"escape line with crlf", "[A \"1\"]\r\n% x\r\n1. e4 *", {"tag A=1; |; san e4; outcome *"}},
        {"escape line at end of input", "e4\n% x", {"|; san e4"}},
        {"escape line between games", "[A \"1\"]\n*\n% x\n[A \"2\"]\n*", {"tag A=1; |; outcome *", "tag A=2; |; outcome *"}},
        {"percent inside a line is a word", "e4 %x\n %y", {"|; san e4; san %x; san %y"}},
        {"percent after a comment on its line", "{c}%x", {"|; comment c; san %x"}},
        // an escape line is no blank line: the repeated tag stays in its game
        {"escape line is not a blank line", "[Event \"a\"]\n% x\n[Event \"b\"]\n", {"tag Event=a; tag Event=b; |"}, false, 8},
        {"blank line before an escape line", "[Event \"a\"]\n\n% x\n[Event \"b\"]\n", {"tag Event=a; |", "tag Event=b; |"}, false, 8},
        {"bom before every game",
         "\xEF\xBB\xBF[A \"1\"]\n*\n\xEF\xBB\xBF[A \"2\"]\n*\n",
         {"tag A=1; |; outcome *", "tag A=2; |; outcome *"}},
        {"long word", "e4 " + std::string(40, 'x') + " e5", {"|; san e4; san " + std::string(40, 'x') + "; san e5"}},
        {"long comment", "{" + std::string(50, 'c') + "} e4", {"|; comment " + std::string(50, 'c') + "; san e4"}},
        {"long tag value", "[A \"" + std::string(30, 'v') + "\"]", {"tag A=" + std::string(30, 'v') + "; |"}},
        {"nested comments", "{a {b} c} e4 {x {y {z}} w}", {"|; comment a b c; san e4; comment x y z w"}, true},
        {"nested comment cut off", "{a {b", {"|; comment a b"}, true},
        {"nested flag, plain comment", "{" + std::string(20, 'q') + "}", {"|; comment " + std::string(20, 'q')}, true},
    };
}

} // namespace

TEST(PGNParser, PermissiveCasesAtEveryCapacity)
{
    for (const auto& c : permissiveCases()) {
        for (int64_t cap : kCapacities) {
            if (cap < c.minCapacity) continue;
            EXPECT_EQ(parseAll(c.input, cap, PGNParser::Mode::permissive, c.nested), c.games)
                << c.name << " (capacity " << cap << ")";
        }
    }
}

TEST(PGNParser, StrictHeaderErrors)
{
    struct StrictCase {
        const char* name;
        std::string input;
        PGNError error;
        std::vector<std::string> tagsBefore;
    };
    const std::vector<StrictCase> cases{
        {"blank after bracket", "[A \"1\"]\n[ White \"x\"]", PGNError::missingQuoteInHeader, {"tag A=1"}},
        {"eof after closing quote", "[White \"x\"", PGNError::unexpectedEOFInHeader, {}},
        {"eof after name", "[White", PGNError::unexpectedEOFInHeader, {}},
        {"eof inside value", "[White \"Kali", PGNError::unterminatedQuoteInHeader, {}},
        {"eof after backslash", "[White \"a\\", PGNError::unterminatedQuoteInHeader, {}},
        {"missing close bracket", "[White \"a\" x]", PGNError::missingCloseBracketInHeader, {}},
    };
    for (const auto& c : cases) {
        for (int64_t cap : kCapacities) {
            PGNParser p = PGNParser::fromMemory(c.input, cap, PGNParser::Mode::strict);
            RecordingVisitor v;
            try {
                p.readGame(v);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const PGNParseError& e) {
                EXPECT_EQ(e.error, c.error) << c.name;
                EXPECT_EQ(v.events, c.tagsBefore) << c.name;
            }
        }
    }
    // Strict mode reads a well-formed file like permissive mode.
    EXPECT_EQ(parseAll("[A \"1\"]\n1. e4 *", 8, PGNParser::Mode::strict), parseAll("[A \"1\"]\n1. e4 *", 8));
}

TEST(PGNParser, OffsetsAndSeek)
{
    const std::string text = "[G \"1\"]\n1. e4 *\n\n  [G \"2\"]\n1. d4 *\n";
    PGNParser p = PGNParser::fromMemory(text, 8);
    RecordingVisitor v;
    ASSERT_TRUE(p.readGame(v));
    const int64_t second = p.currentOffset();
    EXPECT_EQ(text[size_t(second)], '[');
    EXPECT_EQ(second, int64_t(text.find("[G \"2\"]")));
    auto g2 = p.readGame(v);
    ASSERT_TRUE(g2);
    EXPECT_FALSE(p.readGame(v));
    EXPECT_EQ(p.bytesRead(), int64_t(text.size()));
    p.seek(second);
    auto again = p.readGame(v);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *g2);
}

TEST(PGNParser, ReadsFromFile)
{
    TempDir dir;
    const auto path = dir.write("g.pgn", "[White \"a\"]\n\n1. e4 e5 *\n");
    PGNParser p(path, 64);
    RecordingVisitor v;
    auto g = p.readGame(v);
    ASSERT_TRUE(g);
    EXPECT_EQ(join(*g), "tag White=a; |; san e4; san e5; outcome *");
    EXPECT_THROW(PGNParser("/nonexistent/dir/x.pgn"), std::system_error);
}

// Over-long tokens are cut so that memory stays bounded on hostile input.
TEST(PGNParser, HugeTokensAreBounded)
{
    const std::string huge(PGNParser::kMaxTokenBytes + 1000, 'x');
    for (const std::string& text : {huge + " e4", "{" + huge + "} e4", "[A \"" + huge + "\"] e4"}) {
        PGNParser p = PGNParser::fromMemory(text, 4096);
        struct Sizes {
            using Result = std::vector<int64_t>;
            std::vector<int64_t> sizes;
            void beginGame() {}
            void beginHeaders() {}
            void header(ByteSlice, ByteSlice v) { sizes.push_back(v.count); }
            void endHeaders() {}
            void sanToken(ByteSlice s) { sizes.push_back(s.count); }
            void nagToken(ByteSlice) {}
            void commentToken(ByteSlice s) { sizes.push_back(s.count); }
            void beginVariation() {}
            void endVariation() {}
            void outcomeToken(ByteSlice) {}
            Result endGame() { return sizes; }
        } v;
        auto g = p.readGame(v);
        ASSERT_TRUE(g);
        EXPECT_EQ(*g, (std::vector<int64_t>{PGNParser::kMaxTokenBytes, 2}));
    }
}

// Real files: every game is read, nothing crashes, the reading is the same
// at every ring size.
TEST(PGNParser, TrickyFilesAgreeAcrossCapacities)
{
    struct FileCase {
        const char* path;
        size_t games;
    };
    const std::vector<FileCase> files{
        {"pgn/tricky/rbitr/empty.pgn", 0},
        {"pgn/tricky/python-chess/utf8-bom.pgn", 2},
        {"pgn/tricky/rbitr/comments_and_escapes.pgn", 1},
        {"pgn/tricky/python-chess/chessbase-empty-line.pgn", 1},
        {"pgn/tricky/rbitr/pathological_spacing.pgn", 1},
        {"pgn/tricky/rbitr/import_format.pgn", 1},
        {"pgn/tricky/rbitr/no_moves_only_game_termination_marker.pgn", 5},
        {"pgn/tricky/scalachess/FWWRC.pgn", 605},
        {"pgn/tricky/tcec/TCEC_Tournament_4.pgn", 30},
        {"pgn/tricky/derived/truncated-mid-comment.pgn", 1},
        {"pgn/tricky/derived/truncated-mid-tag.pgn", 2},
        {"pgn/tricky/derived/truncated-mid-movetext.pgn", 3},
        {"pgn/tricky/pychess-lichess-studies/lichess_study_beautiful-chess-studies-1_by_thijscom_2018.03.05.pgn", 64},
    };
    for (const auto& f : files) {
        const std::string text = readFile(testdata(f.path));
        const auto reference = parseAll(text);
        EXPECT_EQ(reference.size(), f.games) << f.path;
        for (int64_t cap : {8, 37, 1024})
            EXPECT_EQ(parseAll(text, cap), reference) << f.path << " capacity " << cap;
    }
}

// Input that is not PGN at all: read to the end without a crash, the same at every ring size.
TEST(PGNParser, HostileInputAgreesAcrossCapacities)
{
    std::string utf16;
    for (char c : std::string("[Event \"x\"]\n\n1. e4 e5 *\n")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage.push_back(char(seed >> 16));
    }
    std::string noNewline;
    for (int i = 0; i < 5000; ++i) noNewline += std::to_string(i % 60 + 1) + ". e4 ";
    const std::vector<std::pair<const char*, std::string>> inputs{
        {"utf-16", "\xFF\xFE" + utf16},
        {"binary", garbage},
        {"no newline", noNewline},
        {"windows-1252", readFile(testdata("pgn/tricky/derived/FWWRC-first40-cp1252.pgn"))},
        {"unterminated everything", "[A \"x\n{ ( [%clk ;"},
    };
    for (const auto& [name, text] : inputs) {
        const auto reference = parseAll(text);
        for (int64_t cap : {8, 100})
            EXPECT_TRUE(parseAll(text, cap) == reference) << name << " capacity " << cap;
    }
    EXPECT_EQ(parseAll(readFile(testdata("pgn/tricky/derived/FWWRC-first40-cp1252.pgn"))).size(), 40u);
}

TEST(PGNParser, ReadFailureThrows)
{
    TempDir dir;
    // A directory opens but cannot be read.
    PGNParser p(dir.path, 64);
    RecordingVisitor v;
    EXPECT_THROW(p.readGame(v), std::system_error);
}
