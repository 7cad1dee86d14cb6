#include <gtest/gtest.h>

#include <unordered_set>

#include "chess/ChessGame.h"
#include "chess/CompactGameData.h"
#include "chess/GameMetadata.h"
#include "chess/PGNDate.h"

using namespace velmora;

namespace {
ChessGame sampleGame() {
    ChessGame g;
    g.white = "Carlsen, Magnus";
    g.black = "Nepomniachtchi, Ian";
    g.result = GameResult::draw;
    g.date = *parsePGNDate("2021.12.03");
    g.event = "World Championship";
    g.round = "6";
    g.whiteElo = 2855;
    g.timeControl = "40/7200:3600";
    g.eco = "D02";
    g.pgn = "[Event \"World Championship\"]\n\n1.d4 Nf6 2.Nf3 d5 1/2-1/2";
    return g;
}
}  // namespace

TEST(GameResult, RawTexts) {
    EXPECT_EQ(parseGameResult("1-0"), GameResult::whiteWins);
    EXPECT_EQ(parseGameResult("0-1"), GameResult::blackWins);
    EXPECT_EQ(parseGameResult("1/2-1/2"), GameResult::draw);
    EXPECT_EQ(parseGameResult("*"), GameResult::ongoing);
    for (const char* bad : {"1/2", "\xC2\xBD-\xC2\xBD", " 1-0", "1-0 ", ""}) EXPECT_EQ(parseGameResult(bad), std::nullopt) << bad;
}

TEST(ChessGame, SummaryFillsAbsentTexts) {
    ChessGame g = sampleGame();
    g.event.reset();
    g.round.reset();
    g.opening = "Queen's Pawn";
    GameInfo info = g.gameInfo();
    EXPECT_EQ(info.event, "");
    EXPECT_EQ(info.round, "");
    EXPECT_EQ(info.variation, std::nullopt);
    EXPECT_EQ(info.opening, "Queen's Pawn");
    EXPECT_EQ(info.result, "1/2-1/2");
    EXPECT_EQ(info.date, "2021.12.03");
    EXPECT_EQ(info.whiteElo, 2855);
}

TEST(ChessGame, JsonRoundTripAndStrictness) {
    ChessGame g = sampleGame();
    g.moves.push_back(ChessMove(ChessSquare(3, 1), ChessSquare(3, 3), PieceType::pawn));
    for (DateCoding coding : {DateCoding::secondsSinceReferenceDate, DateCoding::iso8601}) {
        ChessGame back = ChessGame::fromJSON(g.toJSON(coding), coding);
        EXPECT_EQ(back.id, g.id);
        EXPECT_EQ(back.date, g.date);
        EXPECT_EQ(back.event, g.event);
        EXPECT_EQ(back.site, std::nullopt);
        EXPECT_EQ(back.whiteElo, 2855);
        EXPECT_EQ(back.blackElo, std::nullopt);
        EXPECT_EQ(back.cachedPlyCount, std::nullopt);
        ASSERT_EQ(back.moves.size(), 1u);
        // Whole seconds in ISO-8601 drop the move's sub-second time stamp.
        if (coding == DateCoding::secondsSinceReferenceDate) {
            EXPECT_TRUE(back.moves[0] == g.moves[0]);
            EXPECT_EQ(back.toJSON(coding), g.toJSON(coding));
        }
    }
    JSON j = g.toJSON();
    EXPECT_FALSE(j.contains("site"));
    JSON half = j;
    half["result"] = "1/2";
    EXPECT_THROW(ChessGame::fromJSON(half), DecodingError);
    JSON nullEvent = j;
    nullEvent["event"] = nullptr;
    EXPECT_EQ(ChessGame::fromJSON(nullEvent).event, std::nullopt);
    for (const char* key : {"id", "white", "black", "result", "date", "pgn", "moves"}) {
        JSON missing = j;
        missing.erase(key);
        EXPECT_THROW(ChessGame::fromJSON(missing), DecodingError) << key;
    }
    JSON extra = j;
    extra["unknown"] = 1;
    EXPECT_NO_THROW(ChessGame::fromJSON(extra));
}

TEST(CompactGameData, PlyCountRules) {
    ChessGame g = sampleGame();
    for (int i = 0; i < 10; ++i) g.moves.push_back(ChessMove(ChessSquare(0, 1), ChessSquare(0, 2), PieceType::pawn));
    g.cachedPlyCount = 57;
    EXPECT_EQ(CompactGameData(g).moveCount, 57);
    g.cachedPlyCount = 0;
    EXPECT_EQ(CompactGameData(g).moveCount, 10);
    g.cachedPlyCount.reset();
    EXPECT_EQ(CompactGameData(g).moveCount, 10);

    const std::string tags = "[Event \"x\"]\n[Site \"y\"]\n\n";
    struct Case {
        std::string pgn;
        int64_t plies;
    } cases[] = {
        {tags + "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 1-0", 6},
        {tags + "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.O-O exd5 5.e8=Q+ Nbd7 1-0", 10},
        {"1.e4 e5 2.Nf3", 3},
        {"", 0},
        {tags + "1.e4 e5 2.Nf3 {[%clk 0:01:00]} Nc6 3.Bb5 a6 *", 3},
        {tags + "1.e4 (1.d4 d5) e5 {a good reply to e4} *", 5},
        {tags + "1.0-0-0 $1 1-0", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CompactGameData::countSANTokens(c.pgn), c.plies) << c.pgn;
}

TEST(CompactGameData, BackToAGame) {
    ChessGame g = sampleGame();
    CompactGameData c(g);
    EXPECT_EQ(c.result, "1/2-1/2");
    c.result = "1/2";
    c.moveCount = 0;
    ChessGame a = c.asChessGame(), b = c.asChessGame();
    EXPECT_EQ(a.result, GameResult::ongoing);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.id, g.id);
    EXPECT_EQ(a.timeControl, std::nullopt);
    EXPECT_EQ(a.cachedPlyCount, 0);
    EXPECT_TRUE(a.moves.empty());
    EXPECT_EQ(a.pgn, g.pgn);

    JSON j = CompactGameData(g).toJSON(DateCoding::iso8601);
    EXPECT_EQ(j["date"], "2021-12-03T00:00:00Z");
    JSON noEvent = j;
    noEvent.erase("event");
    EXPECT_EQ(CompactGameData::fromJSON(noEvent, DateCoding::iso8601).event, std::nullopt);
    JSON noCount = j;
    noCount.erase("moveCount");
    EXPECT_THROW(CompactGameData::fromJSON(noCount, DateCoding::iso8601), DecodingError);
    JSON anyResult = j;
    anyResult["result"] = "whatever";
    EXPECT_EQ(CompactGameData::fromJSON(anyResult, DateCoding::iso8601).result, "whatever");
}

TEST(GameMetadata, StubGamesAndIdentity) {
    ChessGame g = sampleGame();
    GameMetadata m(g, 40);
    Uuid id = Uuid::random();
    ChessGame stub = m.makeStubGame(id, "");
    EXPECT_EQ(stub.id, id);
    EXPECT_EQ(stub.cachedPlyCount, 40);
    EXPECT_EQ(stub.timeControl, "40/7200:3600");
    EXPECT_EQ(stub.result, GameResult::draw);
    EXPECT_TRUE(stub.pgn.empty());
    GameMetadata none(g, 0);
    EXPECT_EQ(none.makeStubGame(id, "x").cachedPlyCount, std::nullopt);

    GameMetadata same(g, 40);
    EXPECT_EQ(m, same);
    std::unordered_set<GameMetadata> set{m, same};
    EXPECT_EQ(set.size(), 1u);
    same.site = "";
    EXPECT_FALSE(m == same);  // an empty site is not an absent one

    JSON j = m.toJSON(DateCoding::iso8601);
    EXPECT_EQ(GameMetadata::fromJSON(j, DateCoding::iso8601), m);
    JSON badResult = j;
    badResult["result"] = "1/2";
    EXPECT_THROW(GameMetadata::fromJSON(badResult, DateCoding::iso8601), DecodingError);
}
