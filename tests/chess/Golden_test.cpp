#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "chess/ChessBoard.h"
#include "chess/ChessGame.h"
#include "chess/CompactGameData.h"
#include "chess/GameMetadata.h"
#include "chess/PGNDate.h"

using namespace velmora;

// The coded forms are stored by other parts of the program; these files pin them byte for byte.
// Regenerate with VELMORA_UPDATE_GOLDEN=1 after a deliberate format change.
namespace {

const std::string kGoldenDir = std::string(VELMORA_SOURCE_DIR) + "/tests/chess/golden/";

void expectGolden(const std::string& name, const JSON& j) {
    const std::string path = kGoldenDir + name;
    const std::string text = j.dump(2) + "\n";
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        std::ofstream(path) << text;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing golden file " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(text, ss.str()) << name;
}

Uuid fixedId(int n) {
    auto u = Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E" + std::to_string(10 + n));
    return *u;
}

Instant fixedTime() {
    // 2024-05-12 10:30:15.25 UTC
    return *parsePGNDate("2024.05.12") + std::chrono::hours(10) + std::chrono::minutes(30) + std::chrono::milliseconds(15250);
}

ChessMove fixed(ChessMove m, int n) {
    m.id = fixedId(n);
    m.timestamp = fixedTime();
    return m;
}

ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }

ChessGame fixedGame() {
    ChessGame g;
    g.id = fixedId(0);
    g.white = "Anand, Viswanathan";
    g.black = "Kramnik, Vladimir";
    g.result = GameResult::whiteWins;
    g.date = *parsePGNDate("2008.10.14");
    g.event = "WCh 2008";
    g.site = "Bonn GER";
    g.round = "1";
    g.whiteElo = 2783;
    g.blackElo = 2772;
    g.timeControl = "40/7200";
    g.eco = "D14";
    g.opening = "Slav, exchange";
    g.pgn = "[Event \"WCh 2008\"]\n[Result \"1-0\"]\n\n1. d4 d5 2. c4 c6 1-0";
    g.moves.push_back(fixed(ChessMove(sq("d2"), sq("d4"), PieceType::pawn), 9));
    g.cachedPlyCount = 4;
    return g;
}

template <class T>
void expectRoundTrip(const JSON& j, DateCoding coding) {
    EXPECT_EQ(T::fromJSON(j, coding).toJSON(coding).dump(), j.dump());
}

}  // namespace

TEST(Golden, MovesOfEachKind) {
    using S = SpecialMoveType;
    ChessMove quiet = fixed(ChessMove(sq("g1"), sq("f3"), PieceType::knight), 1);
    quiet.metadata["engine_eval_cp"] = AnyCodable(35);
    quiet.metadata["variationId"] = AnyCodable("6F1C0D9E-8B1A-4C53-9E0B-3A1D2C4B5E6F");
    quiet.metadata["isVariationStart"] = AnyCodable(true);
    ChessMove castle = fixed(ChessMove(sq("e8"), sq("c8"), PieceType::king, std::nullopt, S::castling(CastlingSide::queenside)), 2);
    ChessMove ep = fixed(ChessMove(sq("e5"), sq("d6"), PieceType::pawn, PieceType::pawn, S::enPassant()), 3);
    ChessMove promo = fixed(ChessMove(sq("b7"), sq("a8"), PieceType::pawn, PieceType::rook, S::promotion(PieceType::queen),
                                      true, false, false, "bxa8=Q+", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 40"),
                            4);
    const std::pair<const char*, ChessMove*> cases[] = {
        {"move_quiet.json", &quiet}, {"move_castling.json", &castle}, {"move_en_passant.json", &ep}, {"move_promotion.json", &promo}};
    for (const auto& [file, m] : cases) {
        JSON j = m->toJSON();
        expectGolden(file, j);
        EXPECT_TRUE(ChessMove::fromJSON(j) == *m) << file;
        expectRoundTrip<ChessMove>(j, DateCoding::secondsSinceReferenceDate);
    }
}

TEST(Golden, Board) {
    ChessBoard b = ChessBoard().makeMove(ChessMove(sq("e2"), sq("e4"), PieceType::pawn));
    b.appendToHistory(fixed(ChessMove(sq("e2"), sq("e4"), PieceType::pawn), 5));
    expectGolden("board.json", b.toJSON());
    expectRoundTrip<ChessBoard>(b.toJSON(), DateCoding::secondsSinceReferenceDate);
}

TEST(Golden, Game) {
    ChessGame g = fixedGame();
    expectGolden("game.json", g.toJSON());
    expectRoundTrip<ChessGame>(g.toJSON(), DateCoding::secondsSinceReferenceDate);
}

TEST(Golden, CompactGameDataInTheDatabaseDateForm) {
    CompactGameData c(fixedGame());
    c.date = fixedTime();  // whole seconds only
    JSON j = c.toJSON(DateCoding::iso8601);
    expectGolden("compact_game.json", j);
    expectRoundTrip<CompactGameData>(j, DateCoding::iso8601);
}

TEST(Golden, GameMetadataInTheDatabaseDateForm) {
    ChessGame g = fixedGame();
    GameMetadata m(g, CompactGameData(g).moveCount);
    JSON j = m.toJSON(DateCoding::iso8601);
    expectGolden("game_metadata.json", j);
    EXPECT_EQ(GameMetadata::fromJSON(j, DateCoding::iso8601), m);
}
