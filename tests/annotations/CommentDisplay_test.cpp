#include "annotations/NAGCatalog.h"
#include "annotations/RenderableCommentSegmenter.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    EXPECT_EQ(c.lookup(8), std::make_pair(std::string("??"), std::string("Worst move")));
    EXPECT_EQ(c.lookup(0), std::make_pair(std::string(), std::string("Null annotation")));
    EXPECT_EQ(c.lookup(7)->first, "\u25A1");
    EXPECT_FALSE(c.lookup(21));
    EXPECT_FALSE(c.lookup(148));
    EXPECT_EQ(NAGCatalog::builtInTable().size(), 33u);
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
    NAGCatalog c({{std::filesystem::path(VELMORA_DATA)}, std::nullopt});
    for (const auto& row : NAGCatalog::builtInTable()) {
        auto got = c.lookup(row.id);
        ASSERT_TRUE(got) << row.id;
        EXPECT_EQ(got->first, row.symbol);
        EXPECT_EQ(got->second, row.description);
    }
    EXPECT_FALSE(c.lookup(21));
}

TEST(NAGCatalogTest, EntryCodingKeepsTheThreeKeys) {
    nlohmann::ordered_json j = NAGEntry{7, "\u25A1", "Only move (no reasonable alternative)"};
    EXPECT_EQ(j.dump(), "{\"id\":7,\"symbol\":\"\u25A1\",\"description\":\"Only move (no reasonable alternative)\"}");
    EXPECT_EQ(j.get<NAGEntry>(), (NAGEntry{7, "\u25A1", "Only move (no reasonable alternative)"}));
    EXPECT_THROW(nlohmann::json::parse(R"({"id": 1, "symbol": "!"})").get<NAGEntry>(), nlohmann::json::exception);
}
