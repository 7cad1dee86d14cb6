#include <gtest/gtest.h>

#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/GameBodyCoder.h"
#include "lzfse/Lzfse.h"
#include "DbTestSupport.h"

namespace velmora {
namespace {

std::vector<uint8_t> compressed(const std::string& json) {
    return lzfse::encode(std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
}

TEST(GameBodyCoder, DocumentsAreStrictAboutTheirShape) {
    const std::string good =
        R"({"white":"A","black":"B","result":"1-0","date":"2019-04-12T00:00:00Z","pgn":"1. e4 1-0","moveCount":1})";
    struct Case {
        const char* name;
        std::string json;
        bool ok;
    };
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const Case cases[] = {
        {"required keys only", good, true},
        {"optional keys", with(R"("pgn")", R"("event":"E","whiteElo":2850,"eco":"C65","pgn")"), true},
        {"unknown result text kept", with(R"("1-0")", R"x("1-0 (forfeit)")x"), true},
        {"date without a time", with("2019-04-12T00:00:00Z", "2019-04-12"), false},
        {"date as seconds", with(R"("2019-04-12T00:00:00Z")", "576720000"), false},
        {"moveCount missing", with(R"(,"moveCount":1)", ""), false},
        {"pgn missing", with(R"("pgn":"1. e4 1-0",)", ""), false},
        {"Elo as text", with(R"("pgn")", R"("whiteElo":"2850","pgn")"), false},
        {"not JSON", "white: A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ok)
            EXPECT_NO_THROW(GameBodyCoder::decode(compressed(c.json)));
        else
            EXPECT_THROW(GameBodyCoder::decode(compressed(c.json)), DecodingError);
    }
    const CompactGameData d = GameBodyCoder::decode(compressed(good));
    EXPECT_EQ(d.date, makeUTCDate(2019, 4, 12));
    EXPECT_THROW(GameBodyCoder::decode(std::vector<uint8_t>{'{', '}'}), BodyDecompressionError);
}

TEST(GameBodyCoder, RoundTripsAGame) {
    ChessGame g = testing::sampleGame(3);
    g.pgn = "[Event \"\\u00e9\"]\n\n1. e4 {caf\u00e9 \"quoted\"} *";
    const CompactGameData back = GameBodyCoder::decode(GameBodyCoder::encode(CompactGameData(g)));
    EXPECT_EQ(back.pgn, g.pgn);
    EXPECT_EQ(back.white, g.white);
    EXPECT_EQ(back.event, g.event);
    EXPECT_EQ(back.moveCount, *g.cachedPlyCount);
}

}  // namespace
}  // namespace velmora
