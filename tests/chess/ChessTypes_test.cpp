#include <gtest/gtest.h>

#include "chess/ChessTypes.h"

using namespace velmora;

TEST(ChessSquare, ReadsNotation) {
    struct Case {
        const char* text;
        std::optional<ChessSquare> square;
    } cases[] = {
        {"e4", ChessSquare(4, 3)}, {"a1", ChessSquare(0, 0)}, {"h8", ChessSquare(7, 7)},
        {"E4", std::nullopt},      {"e9", std::nullopt},      {"e0", std::nullopt},
        {"i4", std::nullopt},      {"e", std::nullopt},       {"e44", std::nullopt},
        {"", std::nullopt},        {"\xC3\xA9" "4", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ChessSquare::fromNotation(c.text), c.square) << c.text;
    EXPECT_EQ(ChessSquare(0, 0).notation(), "a1");
    EXPECT_EQ(ChessSquare(7, 7).description(), "h8");
}

TEST(ChessSquare, SquaresBetweenRunFromTheArgumentTowardsTheReceiver) {
    auto names = [](const std::vector<ChessSquare>& v) {
        std::string s;
        for (const auto& q : v) s += q.notation() + " ";
        return s;
    };
    struct Case {
        const char* s;
        const char* t;
        const char* expected;
    } cases[] = {
        {"a1", "a4", "a3 a2 "}, {"a4", "a1", "a2 a3 "}, {"c1", "f4", "e3 d2 "},
        {"d4", "d4", ""},       {"d4", "e5", ""},       {"a1", "b3", ""},  // not on one line: nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(ChessSquare::fromNotation(c.s)->squaresBetween(*ChessSquare::fromNotation(c.t))), c.expected)
            << c.s << "-" << c.t;
}

TEST(CastlingRights, FenFieldBothWays) {
    EXPECT_EQ(CastlingRights::none().fenString(), "-");
    EXPECT_EQ(CastlingRights(false, false, false, true).fenString(), "q");
    EXPECT_EQ(CastlingRights().fenString(), "KQkq");
    struct Case {
        const char* field;
        CastlingRights rights;
    } cases[] = {
        {"KQkq", CastlingRights()},     {"qkQK", CastlingRights()},         {"KQkqKQkq", CastlingRights()},
        {"-", CastlingRights::none()},  {"", CastlingRights::none()},       {"xyz", CastlingRights::none()},
        {"Kq", CastlingRights(true, false, false, true)},
    };
    for (const auto& c : cases) EXPECT_EQ(CastlingRights::fromFEN(c.field), c.rights) << c.field;
}

TEST(ChessTypes, LettersAreExactLowerCase) {
    EXPECT_EQ(parseChessColor("w"), ChessColor::white);
    EXPECT_EQ(parseChessColor("W"), std::nullopt);
    EXPECT_EQ(parsePieceType("n"), PieceType::knight);
    EXPECT_EQ(parsePieceType("N"), std::nullopt);
    EXPECT_EQ(parsePieceType("nn"), std::nullopt);
    std::string all;
    for (auto t : kAllPieceTypes) all += rawValue(t);
    EXPECT_EQ(all, "prnbqk");
}

TEST(ChessPiece, SymbolsAndCoding) {
    EXPECT_EQ(ChessPiece(PieceType::king, ChessColor::white).unicodeSymbol(), "\u2654");
    EXPECT_EQ(ChessPiece(PieceType::pawn, ChessColor::black).unicodeSymbol(), "\u265F");
    EXPECT_EQ(ChessPiece(PieceType::knight, ChessColor::black).unicodeSymbol(), "\u265E");
    EXPECT_EQ(ChessPiece(PieceType::queen, ChessColor::white).unicodeSymbol(), "\u2655");

    JSON j = ChessPiece(PieceType::knight, ChessColor::white);
    EXPECT_EQ(j.dump(), R"({"type":"n","color":"w","hasMoved":false})");
    EXPECT_EQ(j.get<ChessPiece>(), ChessPiece(PieceType::knight, ChessColor::white));
    JSON missing = JSON::parse(R"({"type":"n","color":"w"})");
    EXPECT_THROW(missing.get<ChessPiece>(), DecodingError);
    JSON badLetter = JSON::parse(R"({"type":"N","color":"w","hasMoved":false})");
    EXPECT_THROW(badLetter.get<ChessPiece>(), DecodingError);
}
