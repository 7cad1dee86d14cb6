#include <gtest/gtest.h>

#include <unordered_set>

#include "dbformat/GameLocator.h"

namespace velmora {
namespace {

const GameLocator kBare{GameLocatorKind::binary, "/db/games.vmrdb", 64, 120, std::nullopt, std::nullopt};

TEST(GameLocator, OptionalsAreWrittenOnlyWhenPresent) {
    const JSON bare = kBare.toJSON();
    EXPECT_EQ(bare.dump(), R"({"kind":"binary","filePath":"/db/games.vmrdb","offset":64,"length":120})");
    EXPECT_EQ(GameLocator::fromJSON(bare), kBare);

    GameLocator zeros = kBare;
    zeros.index = 0;
    zeros.fingerprint = 0;
    EXPECT_NE(zeros, kBare);
    EXPECT_NE(zeros.toJSON().dump(), bare.dump());
    EXPECT_EQ(GameLocator::fromJSON(zeros.toJSON()), zeros);
}

TEST(GameLocator, ReadsTheSerialisedForm) {
    struct Case {
        const char* name;
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {"offset above 2^32", R"({"kind":"pgn","filePath":"/a.pgn","offset":8589934593,"length":4294967295})", true},
        {"null optionals", R"({"kind":"binary","filePath":"/a","offset":0,"length":0,"index":null,"fingerprint":null})", true},
        {"unknown keys ignored", R"({"extra":[1],"kind":"binary","filePath":"/a","offset":1,"length":2})", true},
        {"negative fingerprint", R"({"kind":"binary","filePath":"/a","offset":1,"length":2,"fingerprint":-1})", true},
        {"kind in upper case", R"({"kind":"PGN","filePath":"/a","offset":0,"length":0})", false},
        {"kind missing", R"({"filePath":"/a","offset":0,"length":0})", false},
        {"length missing", R"({"kind":"pgn","filePath":"/a","offset":0})", false},
        {"length above 32 bits", R"({"kind":"pgn","filePath":"/a","offset":0,"length":4294967296})", false},
        {"negative offset", R"({"kind":"pgn","filePath":"/a","offset":-1,"length":0})", false},
        {"offset as text", R"({"kind":"pgn","filePath":"/a","offset":"1","length":0})", false},
        {"index as text", R"({"kind":"pgn","filePath":"/a","offset":1,"length":0,"index":"2"})", false},
        {"not an object", R"([1,2])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JSON j = JSON::parse(c.json);
        if (c.ok)
            EXPECT_NO_THROW(GameLocator::fromJSON(j));
        else
            EXPECT_THROW(GameLocator::fromJSON(j), DecodingError);
    }
    const GameLocator big = GameLocator::fromJSON(JSON::parse(cases[0].json));
    EXPECT_EQ(big.offset, 8589934593ull);
    EXPECT_EQ(big.kind, GameLocatorKind::pgn);
    EXPECT_EQ(GameLocator::fromJSON(big.toJSON()), big);
}

TEST(GameLocator, EqualLocatorsHashAlike) {
    GameLocator a = kBare, b = kBare;
    a.index = 3;
    b.index = 3;
    EXPECT_EQ(std::hash<GameLocator>{}(a), std::hash<GameLocator>{}(b));
    std::unordered_set<GameLocator> set{a, kBare};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(b));
}

}  // namespace
}  // namespace velmora
