#include <gtest/gtest.h>

#include "chess/ChessMove.h"

using namespace velmora;

namespace {
ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }
}  // namespace

TEST(ChessMove, SimpleNotationWhenCreatedWithoutText) {
    using S = SpecialMoveType;
    struct Case {
        ChessMove move;
        const char* expected;
    } cases[] = {
        {ChessMove(sq("e2"), sq("e4"), PieceType::pawn), "e4"},
        {ChessMove(sq("e4"), sq("d5"), PieceType::pawn, PieceType::pawn), "exd5"},
        {ChessMove(sq("e7"), sq("e8"), PieceType::pawn, std::nullopt, S::promotion(PieceType::knight), true), "e8=N+"},
        {ChessMove(sq("e1"), sq("g1"), PieceType::king, std::nullopt, S::castling(CastlingSide::kingside), true), "O-O"},
        {ChessMove(sq("e1"), sq("c1"), PieceType::king, std::nullopt, S::castling(CastlingSide::queenside)), "O-O-O"},
        {ChessMove(sq("e5"), sq("d6"), PieceType::pawn, std::nullopt, S::enPassant()), "exd6"},
        {ChessMove(sq("g5"), sq("f7"), PieceType::knight, PieceType::pawn, std::nullopt, true), "Nxf7+"},
        {ChessMove(sq("d1"), sq("h5"), PieceType::queen, std::nullopt, std::nullopt, true, true), "Qh5#"},
        {ChessMove(sq("e1"), sq("d2"), PieceType::king), "Kd2"},
        {ChessMove(sq("g1"), sq("f3"), PieceType::knight, std::nullopt, std::nullopt, false, false, false, "Ngf3"), "Ngf3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.move.notation, c.expected);
}

TEST(ChessMove, UiNotationNamesTheCapturedPiece) {
    auto make = [](PieceType piece, std::optional<PieceType> captured, const char* notation) {
        return ChessMove(sq("c4"), sq("d8"), piece, captured, std::nullopt, false, false, false, notation);
    };
    EXPECT_EQ(make(PieceType::queen, PieceType::rook, "Qxd8+").uiNotation(), "QxRd8+");
    EXPECT_EQ(make(PieceType::queen, PieceType::rook, "QxRd8+").uiNotation(), "QxRd8+");
    EXPECT_EQ(make(PieceType::pawn, PieceType::pawn, "exd6").uiNotation(), "exd6");
    EXPECT_EQ(make(PieceType::bishop, PieceType::knight, "Bxf7+").uiNotation(), "BxNf7+");
    EXPECT_EQ(make(PieceType::queen, std::nullopt, "Qd8").uiNotation(), "Qd8");
    ChessMove noMark(sq("b1"), sq("c3"), PieceType::knight, PieceType::bishop, std::nullopt, false, false, false, "Nc3");
    EXPECT_EQ(noMark.uiNotation(), "NxBc3");
}

TEST(ChessMove, ReadsCoordinateText) {
    struct Case {
        const char* text;
        bool valid;
        std::optional<SpecialMoveType> special;
    } cases[] = {
        {"e7e8q", true, SpecialMoveType::promotion(PieceType::queen)},
        {"e7e8Q", true, SpecialMoveType::promotion(PieceType::queen)},
        {"e7e8n", true, SpecialMoveType::promotion(PieceType::knight)},
        {"e7e8x", true, std::nullopt},
        {"e2e4+", true, std::nullopt},
        {"e7e8=q", true, std::nullopt},
        {"e1g1", true, std::nullopt},
        {"e2e", false, std::nullopt},
        {"i2e4", false, std::nullopt},
        {"E2E4", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto m = ChessMove::fromLongAlgebraicNotation(c.text);
        ASSERT_EQ(m.has_value(), c.valid) << c.text;
        if (!m) continue;
        EXPECT_EQ(m->specialType, c.special) << c.text;
        EXPECT_EQ(m->piece, PieceType::pawn);
        EXPECT_EQ(m->notation, c.text);
    }
}

TEST(ChessMove, UciString) {
    using S = SpecialMoveType;
    EXPECT_EQ(ChessMove(sq("e2"), sq("e4"), PieceType::pawn).uciString(), "e2e4");
    EXPECT_EQ(ChessMove(sq("e7"), sq("e8"), PieceType::pawn, std::nullopt, S::promotion(PieceType::queen)).uciString(), "e7e8q");
    EXPECT_EQ(ChessMove(sq("b2"), sq("a1"), PieceType::pawn, PieceType::rook, S::promotion(PieceType::knight)).uciString(), "b2a1n");
    EXPECT_EQ(ChessMove(sq("e8"), sq("c8"), PieceType::king, std::nullopt, S::castling(CastlingSide::queenside)).uciString(), "e8c8");
    EXPECT_EQ(ChessMove(sq("e5"), sq("d6"), PieceType::pawn, PieceType::pawn, S::enPassant()).uciString(), "e5d6");
}

TEST(ChessMove, EqualityAndVariationMarkers) {
    ChessMove a(sq("e2"), sq("e4"), PieceType::pawn);
    ChessMove b(sq("e2"), sq("e4"), PieceType::pawn);
    EXPECT_FALSE(a == b);
    ChessMove copy = a;
    EXPECT_TRUE(a == copy);
    a.metadata["line"] = AnyCodable(AnyCodable::List{int64_t(1)});
    ChessMove withList = a;
    EXPECT_FALSE(a == withList);

    ChessMove v(sq("d2"), sq("d4"), PieceType::pawn);
    EXPECT_EQ(v.variationIdString(), std::nullopt);
    EXPECT_FALSE(v.isFirstMoveOfVariation());
    v.metadata["variationId"] = AnyCodable(42);
    v.metadata["isVariationStart"] = AnyCodable(1);
    EXPECT_EQ(v.variationIdString(), std::nullopt);
    EXPECT_FALSE(v.isFirstMoveOfVariation());
    v.metadata["variationId"] = AnyCodable("7D8C4E1A-0000-4000-8000-000000000001");
    v.metadata["isVariationStart"] = AnyCodable(true);
    EXPECT_EQ(v.variationIdString(), "7D8C4E1A-0000-4000-8000-000000000001");
    EXPECT_TRUE(v.isFirstMoveOfVariation());
}

TEST(ChessMove, ValueWithoutIdentity) {
    const ChessMove value(ChessMove::WithoutIdentity{}, sq("e7"), sq("f8"), PieceType::pawn, PieceType::bishop,
                          SpecialMoveType::promotion(PieceType::queen), true);
    const ChessMove move(sq("e7"), sq("f8"), PieceType::pawn, PieceType::bishop,
                         SpecialMoveType::promotion(PieceType::queen), true);
    EXPECT_FALSE(value.hasIdentity());
    EXPECT_EQ(value.timestamp, Instant{});
    EXPECT_TRUE(move.hasIdentity());
    EXPECT_EQ(value.notation, "exf8=Q+");
    EXPECT_EQ(value.notation, move.notation);
    EXPECT_EQ(value.uciString(), move.uciString());

    ChessMove given = value;
    const Instant before = instantNow();
    given.assignNewIdentity();
    EXPECT_TRUE(given.hasIdentity());
    EXPECT_GE(given.timestamp, before);
    ChessMove other = value;
    other.assignNewIdentity();
    EXPECT_NE(given.id, other.id);
}

TEST(ChessMove, DecodingIsStrict) {
    ChessMove m(sq("e7"), sq("e8"), PieceType::pawn, std::nullopt, SpecialMoveType::promotion(PieceType::queen));
    m.metadata["engine_eval_cp"] = AnyCodable(35);
    JSON j = m.toJSON();
    ChessMove back = ChessMove::fromJSON(j);
    EXPECT_TRUE(back == m);

    JSON noMeta = j;
    noMeta.erase("metadata");
    EXPECT_THROW(ChessMove::fromJSON(noMeta), DecodingError);

    JSON noCapture = j;
    noCapture.erase("capturedPiece");
    EXPECT_EQ(ChessMove::fromJSON(noCapture).capturedPiece, std::nullopt);
    JSON nullSpecial = j;
    nullSpecial["specialType"] = nullptr;
    EXPECT_EQ(ChessMove::fromJSON(nullSpecial).specialType, std::nullopt);

    JSON twoKinds = j;
    twoKinds["specialType"] = JSON::parse(R"({"castling":{"_0":"O-O"},"promotion":{"_0":"q"}})");
    try {
        ChessMove::fromJSON(twoKinds);
        FAIL() << "decoded a special kind with two keys";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind, DecodingError::Kind::typeMismatch);
        EXPECT_EQ(e.debugDescription, "Invalid number of keys found, expected one.");
    }
    JSON badSide = j;
    badSide["specialType"] = JSON::parse(R"({"castling":{"_0":"0-0"}})");
    EXPECT_THROW(ChessMove::fromJSON(badSide), DecodingError);
    JSON badId = j;
    badId["id"] = "not-a-uuid";
    EXPECT_THROW(ChessMove::fromJSON(badId), DecodingError);
}
