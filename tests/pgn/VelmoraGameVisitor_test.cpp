#include "TestSupport.h"
#include "pgn/VelmoraGameVisitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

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
    // Escapes are resolved once: the escaped backslash stays a backslash.
    EXPECT_EQ(first->headers, (std::map<std::string, std::string>{{"White", "b"}, {"Event", "x\\ny"}}));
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

// The parser resolves tag escapes; the visitor keeps the value as it comes.
TEST(VelmoraGameVisitor, TagEscapesResolvedOnce)
{
    struct Case {
        const char* tag;
        const char* value;
    };
    const std::vector<Case> cases{
        {R"([Site "C:\\games\\new"])", R"(C:\games\new)"},
        {R"([Event "the \"Open\""])", R"(the "Open")"},
        {R"([Annotator "ends in \\"])", R"(ends in \)"},
        {R"([Round "\\\"\\"])", R"(\"\)"},
        {R"([White "a\nb"])", "anb"},
    };
    for (const auto& c : cases) {
        const PartialGame g = readOne(std::string(c.tag) + "\n\n*");
        ASSERT_EQ(g.headers.size(), 1u) << c.tag;
        EXPECT_EQ(g.headers.begin()->second, c.value) << c.tag;
    }
}

// "%" escape lines among the tags do not cut the game in three.
TEST(VelmoraGameVisitor, EscapeLinesKeepTheGameWhole)
{
    PGNParser p(testdata("pgn/tricky/rbitr/comments_and_escapes.pgn"));
    VelmoraGameVisitor v;
    auto g = p.readGame(v);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->headers, (std::map<std::string, std::string>{{"Event", "Casual Game"},
                                                               {"Site", "221B Baker Street"},
                                                               {"Date", "1887.04.01"},
                                                               {"White", "Sherlock Holmes"},
                                                               {"Black", "John H. Watson"},
                                                               {"Result", "1-0"}}));
    EXPECT_EQ(g->mainlineMoves, (Strings{"e4", "g5", "Nc3", "f5", "Qh5#"}));
    EXPECT_EQ(g->result, "1-0");
    EXPECT_FALSE(g->skipReason);
    EXPECT_FALSE(p.readGame(v));
}

namespace {

// One game whose movetext is a single line of `bytes` bytes, made as it is read (a 100 MB line
// without a 100 MB fixture).
class EndlessLine final : public ByteSource {
public:
    EndlessLine(std::string head, std::string unit, int64_t bytes, std::string tail)
        : head_(std::move(head)), unit_(std::move(unit)), bytes_(bytes), tail_(std::move(tail))
    {
    }
    int64_t read(uint8_t* dst, int64_t n) override
    {
        const int64_t headEnd = int64_t(head_.size()), bodyEnd = headEnd + bytes_;
        const int64_t end = bodyEnd + int64_t(tail_.size());
        int64_t done = 0;
        while (done < n && pos_ < end) {
            const char* from;
            int64_t run;
            if (pos_ < headEnd) {
                from = head_.data() + pos_;
                run = headEnd - pos_;
            } else if (pos_ < bodyEnd) {
                const int64_t at = (pos_ - headEnd) % int64_t(unit_.size());
                from = unit_.data() + at;
                run = std::min(int64_t(unit_.size()) - at, bodyEnd - pos_);
            } else {
                from = tail_.data() + (pos_ - bodyEnd);
                run = end - pos_;
            }
            run = std::min(run, n - done);
            std::memcpy(dst + done, from, size_t(run));
            done += run;
            pos_ += run;
        }
        return done;
    }
    void seek(int64_t offset) override { pos_ = offset; }

private:
    std::string head_, unit_;
    int64_t bytes_;
    std::string tail_;
    int64_t pos_ = 0;
};

int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

// The game visitor, watching the resident memory while tokens stream in.
struct WatchingVisitor : VelmoraGameVisitor {
    int64_t baseline = residentBytes();
    int64_t peakGrowth = 0;
    int64_t tokens = 0;
    void watch()
    {
        if (++tokens % 65536 == 0) peakGrowth = std::max(peakGrowth, residentBytes() - baseline);
    }
    void sanToken(ByteSlice t)
    {
        watch();
        VelmoraGameVisitor::sanToken(t);
    }
    void commentToken(ByteSlice t)
    {
        watch();
        VelmoraGameVisitor::commentToken(t);
    }
};
static_assert(PGNVisitor<WatchingVisitor>);

} // namespace

// A game past the size limits keeps its tags only and says why; memory stays flat while it is
// read, and the next game reads normally.
TEST(VelmoraGameVisitor, OverLongGamesAreRefused)
{
    struct Case {
        const char* name;
        std::string unit;
        int64_t repeats;
        std::string reason;
        int64_t maxGrowth; // of resident memory while reading; 0: not measured (the kept part is large by design)
    };
    const std::vector<Case> cases{
        {"one endless mainline", "1. e4 e5 ", 2 << 20, "More than 20000 plies", 32 << 20},
        {"variations only", "(e4) ", 1 << 20, "More than 1000000 movetext tokens", 0},
        {"comments only", "{c} ", 1200000, "More than 1000000 movetext tokens", 0},
        {"huge comments", "{" + std::string(1 << 20, 'x') + "} ", 65, "Movetext larger than 64 MiB", 0},
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<EndlessLine>("[White \"w\"]\n[Black \"b\"]\n\n", c.unit,
                                                    c.repeats * int64_t(c.unit.size()),
                                                    " *\n\n[White \"next\"]\n\n1. d4 *\n");
        PGNParser p(BufferedReader(source, 1 << 16));
        WatchingVisitor v;
        auto g = p.readGame(v);
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(g->skipReason, c.reason) << c.name;
        EXPECT_EQ(g->headers, (std::map<std::string, std::string>{{"White", "w"}, {"Black", "b"}})) << c.name;
        EXPECT_TRUE(g->sanMoves.empty() && g->mainlineMoves.empty() && g->movetextTokens.empty()) << c.name;
        if (c.maxGrowth) EXPECT_LT(v.peakGrowth, c.maxGrowth) << c.name;
        auto next = p.readGame(v);
        ASSERT_TRUE(next) << c.name;
        EXPECT_FALSE(next->skipReason) << c.name;
        EXPECT_EQ(next->mainlineMoves, Strings{"d4"}) << c.name;
    }
}

TEST(VelmoraGameVisitor, LimitsAreExact)
{
    std::string moves;
    for (size_t i = 0; i < PartialGame::kMaxPlies / 4; ++i) moves += "Nf3 Nf6 Ng1 Ng8 ";
    const PartialGame atLimit = readOne(moves + "*");
    EXPECT_FALSE(atLimit.skipReason);
    EXPECT_EQ(atLimit.mainlineMoves.size(), PartialGame::kMaxPlies);
    EXPECT_EQ(readOne(moves + "Nf3 *").skipReason, "More than 20000 plies");
    // Variations do not count as plies.
    EXPECT_FALSE(readOne(moves + "(Nf3) *").skipReason);
}

// A FEN tag that no game can be played from marks the game; its movetext is kept.
TEST(VelmoraGameVisitor, UnplayableStartPositions)
{
    struct Case {
        const char* fen;
        const char* reason; // nullptr: the game is fine
    };
    const std::vector<Case> cases{
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "Invalid start position: White must have exactly one king"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "Invalid start position: Black cannot be in check when White is to move"},
        {"8/8/8/3kK3/8/8/8/8 b - - 0 1",
         "Invalid start position: Both kings cannot be in check; Kings cannot stand on adjacent squares"},
        // soft problems and unreadable tags do not refuse the game
        {"r3k2r/8/8/8/8/8/8/4K3 w KQkq - 0 1", nullptr},
        {"not a fen", nullptr},
    };
    for (const auto& c : cases) {
        const PartialGame g = readOne(std::string("[FEN \"") + c.fen + "\"]\n\n1. Kd2 *");
        EXPECT_EQ(g.skipReason, c.reason ? std::optional<std::string>(c.reason) : std::nullopt) << c.fen;
        EXPECT_EQ(g.mainlineMoves, Strings{"Kd2"}) << c.fen;
    }
}
