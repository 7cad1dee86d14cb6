#include "annotations/NAGCatalog.h"
#include "annotations/RenderableCommentSegmenter.h"
#include "pgn/PGNParser.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace velmora;
using S = RenderableCommentSegmenter;

TEST(CommentSegments, Split) {
    using V = std::vector<std::string>;
    EXPECT_EQ(S::split("Good move. [%analysis] eval:+0.3 [%ai] Strong centre"),
              (V{"Good move.", "[%analysis] eval:+0.3", "[%ai] Strong centre"}));
    EXPECT_EQ(S::split("[%summary] A game"), (V{"[%summary] A game"}));
    EXPECT_EQ(S::split("  plain text \n"), (V{"plain text"}));
    EXPECT_EQ(S::split(" \n\t "), V{});
    EXPECT_EQ(S::split("x [%AIERROR] failed [% ai ] y [%ainarration] z"),
              (V{"x", "[%AIERROR] failed", "[% ai ] y", "[%ainarration] z"}));
    EXPECT_EQ(S::split("[%ai]"), (V{"[%ai]"}));
    EXPECT_EQ(S::split("a [%aix] b"), (V{"a [%aix] b"}));
}

TEST(CommentSegments, CollapseForDisplay) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"line one\nline two", "line one line two"},
        {"para\n   \n\nnext", "para\n\nnext"},
        {"a     b", "a  b"},
        {"Intro --- Details", "Intro\n--- Details"},
        {"Intro ---", "Intro\n---"},
        {"word---more", "word---more"},
        {"a\r\nb\rc", "a b c"},
        {"  keep edges  ", "  keep edges  "},
    };
    for (const auto& c : cases) EXPECT_EQ(S::collapseForDisplay(c.in), c.out) << c.in;
}

namespace {
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/nagcatalogXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path write(const std::string& sub, const std::string& body) {
        auto dir = path / sub / "nags";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "NAGs.json") << body;
        return path / sub;
    }
};
} // namespace

TEST(NAGCatalogTest, BuiltInTableWhenNothingIsFound) {
    TempDir d;
    NAGCatalog c({{d.path / "missing"}, std::nullopt});
    EXPECT_EQ(c.lookup(4), std::make_pair(std::string("??"), std::string("Blunder")));
    EXPECT_EQ(c.lookup(0), std::make_pair(std::string(), std::string("Null annotation")));
    EXPECT_FALSE(c.lookup(48));
    EXPECT_FALSE(c.lookup(129));
    EXPECT_FALSE(c.lookup(140));
    EXPECT_FALSE(c.lookup(148));
    EXPECT_EQ(NAGCatalog::builtInTable().size(), 62u);
}

// Every meaning sits at its number in the PGN standard, where other programs write and read it.
TEST(NAGCatalogTest, StandardNumbers) {
    TempDir d;
    NAGCatalog c({{d.path / "missing"}, std::nullopt});
    const std::pair<std::int64_t, std::pair<std::string, std::string>> rows[] = {
        {7, {"\u25A1", "Forced move (all others lose quickly)"}},
        {8, {"\u25A1", "Only move (no reasonable alternative)"}},
        {9, {"??", "Worst move"}},
        {10, {"=", "Drawish position"}},
        {11, {"=", "Equal chances, quiet position"}},
        {12, {"=", "Equal chances, active position"}},
        {13, {"\u221E", "Unclear position"}},
        {14, {"\u2A72", "White slightly better"}},
        {15, {"\u2A71", "Black slightly better"}},
        {16, {"\u00B1", "White better"}},
        {17, {"\u2213", "Black better"}},
        {18, {"+-", "White has decisive advantage"}},
        {19, {"-+", "Black has decisive advantage"}},
        {20, {"+--", "White has crushing advantage"}},
        {21, {"--+", "Black has crushing advantage"}},
        {22, {"Zugzwang", "Zugzwang (White to move)"}},
        {23, {"Zugzwang", "Zugzwang (Black to move)"}},
        {26, {"\u25CB", "White has a moderate space advantage"}},
        {35, {"\u2191\u2191", "Black has a decisive development advantage"}},
        {36, {"\u2191", "White has initiative"}},
        {37, {"\u2191", "Black has initiative"}},
        {40, {"\u2192", "White has the attack"}},
        {41, {"\u2192", "Black has the attack"}},
        {44, {"=\u221E", "White has compensation for the material"}},
        {132, {"\u21C6", "White has counterplay"}},
        {139, {"\u23F3", "Black is in severe time pressure"}},
    };
    for (const auto& [nag, expected] : rows) EXPECT_EQ(c.lookup(nag), expected) << nag;
}

TEST(NAGCatalogTest, SourcesInOrder) {
    TempDir d;
    auto onlyOne = d.write("one", R"([{"id": 1, "symbol": "!", "description": "Good"}])");
    auto broken = d.write("broken", R"([{"id": 1, "symbol": "!"}])");
    auto dupes = d.write("dupes", R"([{"id": 3, "symbol": "a", "description": "A"}, {"id": 3, "symbol": "b", "description": "B"}])");
    auto empty = d.write("empty", "[]");
    auto nested = d.write("nested", R"([{"id": 9, "symbol": "=", "description": "Nested"}])");

    NAGCatalog first({{onlyOne, dupes}, std::nullopt});
    EXPECT_EQ(first.lookup(1)->second, "Good");
    EXPECT_FALSE(first.lookup(4)); // no merging with the built-in table

    NAGCatalog skipBroken({{broken, dupes}, std::nullopt});
    EXPECT_EQ(skipBroken.lookup(3), std::make_pair(std::string("b"), std::string("B")));

    NAGCatalog emptyTable({{empty}, std::nullopt});
    EXPECT_FALSE(emptyTable.lookup(1));
    EXPECT_TRUE(emptyTable.loaded());

    NAGCatalog viaNested({{broken}, nested});
    EXPECT_EQ(viaNested.lookup(9)->second, "Nested");
}

TEST(NAGCatalogTest, ShippedTableMatchesTheBuiltInOne) {
    std::ifstream in(std::filesystem::path(VELMORA_DATA) / "nags" / "NAGs.json");
    const auto shipped = nlohmann::json::parse(in).get<std::vector<NAGEntry>>();
    EXPECT_EQ(shipped, NAGCatalog::builtInTable());
    NAGCatalog c({{std::filesystem::path(VELMORA_DATA)}, std::nullopt});
    for (const auto& row : NAGCatalog::builtInTable())
        EXPECT_EQ(c.lookup(row.id), std::make_pair(row.symbol, row.description)) << row.id;
}

// The NAGs of real Lichess studies read as their authors meant them.
TEST(NAGCatalogTest, LichessStudiesReadAsMeant) {
    // Each NAG of the studies, with the symbol and the side its meaning must name.
    const std::map<long long, std::pair<std::string, std::string>> expected{
        {7, {"\u25A1", "move"}},   // "Black's only move is a king retreat"
        {10, {"=", "Drawish"}},     // after the defence that holds the draw
        {18, {"+-", "White"}},      // 2... Kf4?? 3. Rh5 $18
        {19, {"-+", "Black"}},      // (4. Rh6+? Bg6 $19 { And black promotes next. })
        {22, {"Zugzwang", "Zugzwang"}},
    };
    NAGCatalog c({{std::filesystem::path(VELMORA_DATA)}, std::nullopt});
    std::set<long long> seen;
    const auto folder = std::filesystem::path(VELMORA_TESTDATA) / "pgn" / "tricky" / "pychess-lichess-studies";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        PGNParser parser(entry.path());
        struct Nags : PGNVisitorDefaults {
            using Result = int;
            std::set<long long>* seen = nullptr;
            void nagToken(ByteSlice digits) {
                if (!digits.empty()) seen->insert(std::stoll(digits.toString()));
            }
            Result endGame() { return 0; }
        } visitor;
        visitor.seen = &seen;
        while (parser.readGame(visitor)) {
        }
    }
    EXPECT_EQ(seen, (std::set<long long>{7, 10, 18, 19, 22}));
    for (long long nag : seen) {
        const auto got = c.lookup(nag);
        ASSERT_TRUE(got) << nag;
        EXPECT_EQ(got->first, expected.at(nag).first) << nag;
        EXPECT_NE(got->second.find(expected.at(nag).second), std::string::npos) << nag << ": " << got->second;
    }
    // Two more of the signs Lichess writes.
    EXPECT_EQ(c.lookup(14), std::make_pair(std::string("\u2A72"), std::string("White slightly better")));
    EXPECT_EQ(c.lookup(18), std::make_pair(std::string("+-"), std::string("White has decisive advantage")));
}

TEST(NAGCatalogTest, EntryCodingKeepsTheThreeKeys) {
    nlohmann::ordered_json j = NAGEntry{7, "\u25A1", "Only move (no reasonable alternative)"};
    EXPECT_EQ(j.dump(), "{\"id\":7,\"symbol\":\"\u25A1\",\"description\":\"Only move (no reasonable alternative)\"}");
    EXPECT_EQ(j.get<NAGEntry>(), (NAGEntry{7, "\u25A1", "Only move (no reasonable alternative)"}));
    EXPECT_THROW(nlohmann::json::parse(R"({"id": 1, "symbol": "!"})").get<NAGEntry>(), nlohmann::json::exception);
}
