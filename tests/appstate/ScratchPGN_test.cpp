// Position keys, ECO codes resolved from the moves, and the PGN texts of scratch games: the fresh
// text with its fixed header, and the preserved text of an annotated game the line continues.
#include <gtest/gtest.h>

#include "appstate/ScratchPGN.h"
#include "chess/PGNDate.h"
#include "pgn/PGNPlayback.h"

using namespace velmora;
using namespace velmora::scratchpgn;

namespace {

std::vector<ChessMove> line(const std::string& movetext, const std::string& fen = kStandardStartFEN) {
    const std::string pgn = fen == kStandardStartFEN ? movetext : "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n" + movetext;
    return PGNPlayback::moves(pgn);
}

ChessGame scratchWith(const std::string& pgn) {
    ChessGame g;
    g.white = "Player 1";
    g.black = "Player 2";
    g.pgn = pgn;
    return g;
}

// A fixed day keeps the golden texts fixed.
ChessGame fixedTemplate() {
    ChessGame t = templateGame(ChessGame{}, std::nullopt);
    t.date = makeUTCDate(2024, 3, 9);
    return t;
}

OpeningSources sources(std::optional<std::pair<std::string, std::string>> database,
                       std::optional<std::pair<std::string, std::string>> classifier) {
    return {[database](const std::vector<std::string>&) { return database; },
            [classifier](const std::vector<std::string>&) { return classifier; }};
}

}  // namespace

TEST(FenKey, TheFirstFourFieldsDecide) {
    struct Row {
        const char* fen;
        const char* key;
    };
    const Row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {"  8/8/8/8/8/8/8/K6k   b  -  e3 12 40 ", "8/8/8/8/8/8/8/K6k b - e3"},
        {"8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w"},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(fenKey(r.fen), r.key) << r.fen;
}

TEST(ECOCodes, Validity) {
    struct Row {
        QString code;
        bool valid;
    };
    const Row rows[] = {
        {QStringLiteral("C42"), true},  {QStringLiteral("c42"), true},   {QStringLiteral("B"), true},
        {QStringLiteral("B123"), true}, {QStringLiteral("E\u0663\u0662"), true},  // Arabic-Indic digits are numeric
        {QStringLiteral("X99"), false}, {QStringLiteral("F00"), false}, {QStringLiteral("A1X"), false},
        {QString(), false},
    };
    for (const Row& r : rows) EXPECT_EQ(isValidECOCode(r.code), r.valid) << r.code.toStdString();
}

TEST(ECOCodes, ResolutionTable) {
    ChessGame withMoves = scratchWith("[Event \"x\"]\n[ECO \"X99\"]\n\n1. e4 e5 2. Nf3 Nc6 *");
    withMoves.moves = line("1. e4 e5 2. Nf3 Nc6 *");
    withMoves.eco = "X99";
    withMoves.opening = "Old";
    const auto c44 = std::make_pair(std::string("c44"), std::string("King's Knight Opening"));

    // An invalid stored code is replaced (upper-cased) and the header follows.
    ChessGame resolved = gameWithResolvedECO(withMoves, false, OpeningLookupMode::classifierOnly, sources(std::nullopt, c44));
    EXPECT_EQ(resolved.eco, "C44");
    EXPECT_EQ(resolved.opening, "King's Knight Opening");
    EXPECT_NE(resolved.pgn.find("[ECO \"C44\"]"), std::string::npos) << resolved.pgn;

    // A valid code is kept without a forced refresh, byte for byte.
    ChessGame valid = withMoves;
    valid.eco = " c42 ";
    EXPECT_EQ(gameWithResolvedECO(valid, false, OpeningLookupMode::classifierOnly, sources(std::nullopt, c44)).pgn, valid.pgn);
    EXPECT_EQ(*gameWithResolvedECO(valid, false, OpeningLookupMode::classifierOnly, sources(std::nullopt, c44)).eco, " c42 ");

    // Nothing valid found: unchanged, even when forced.
    ChessGame unknown = gameWithResolvedECO(withMoves, true, OpeningLookupMode::classifierOnly,
                                            sources(std::nullopt, std::make_pair(std::string("Z1"), std::string("n"))));
    EXPECT_EQ(unknown.pgn, withMoves.pgn);
    EXPECT_EQ(unknown.eco, "X99");

    // The lists' invalid code is skipped and the classifier decides; a blank name keeps the old one.
    ChessGame second = gameWithResolvedECO(withMoves, true, OpeningLookupMode::ecoDatabaseFirst,
                                           sources(std::make_pair(std::string("Q1"), std::string("Lists")),
                                                   std::make_pair(std::string("B20"), std::string("  "))));
    EXPECT_EQ(second.eco, "B20");
    EXPECT_EQ(second.opening, "Old");

    // No moves: unchanged whatever is asked.
    ChessGame empty = scratchWith("");
    empty.eco = "X99";
    EXPECT_EQ(gameWithResolvedECO(empty, true, OpeningLookupMode::ecoDatabaseFirst, sources(c44, c44)).eco, "X99");
}

TEST(FreshScratchPGN, GoldenTexts) {
    ChessGame templ = fixedTemplate();
    EXPECT_EQ(freshPGN(templ, kStandardStartFEN, {}, std::nullopt, std::nullopt),
              "[Event \"Casual Game\"]\n[Site \"Velmora\"]\n[Date \"2024.03.09\"]\n[Round \"1\"]\n"
              "[White \"Player 1\"]\n[Black \"Player 2\"]\n[Result \"*\"]\n\n*");

    // Only the move counters differ from the start: no set-up tags.
    EXPECT_EQ(freshPGN(templ, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5 9", {}, std::nullopt, std::nullopt)
                  .find("SetUp"),
              std::string::npos);

    const std::string blackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const std::string text = freshPGN(templ, blackToMove, line("1... e5 2. Nf3 *", blackToMove), std::nullopt, std::nullopt);
    EXPECT_NE(text.find("[SetUp \"1\"]\n[FEN \"" + blackToMove + "\"]\n\n1... e5 2. Nf3 *"), std::string::npos) << text;

    // Ratings before the opening tags, the time control after them; a source's result is not kept.
    ChessGame source;
    source.white = "Carlsen, Magnus";
    source.black = "A \"quoted\" name";
    source.result = GameResult::whiteWins;
    source.whiteElo = 2850;
    source.blackElo = 2700;
    source.timeControl = "40/7200";
    source.date = makeUTCDate(2023, 1, 2);
    ChessGame fromSource = templateGame(ChessGame{}, source);
    EXPECT_EQ(fromSource.result, GameResult::ongoing);
    const std::string rated = freshPGN(fromSource, kStandardStartFEN, line("1. e4 *"), std::string("B00"), std::string("KP"));
    EXPECT_NE(rated.find("[Result \"*\"]\n[WhiteElo \"2850\"]\n[BlackElo \"2700\"]\n[ECO \"B00\"]\n[Opening \"KP\"]\n"
                         "[TimeControl \"40/7200\"]\n\n1. e4 *"),
              std::string::npos)
        << rated;
    EXPECT_NE(rated.find("[Black \"A \\\"quoted\\\" name\"]"), std::string::npos) << "tag values are escaped";
}

TEST(PreservedScratchPGN, AnExistingTextIsExtendedOnlyWhenTheLineContinuesIt) {
    const ChessGame scratch = scratchWith("[Event \"Study\"]\n[Result \"*\"]\n\n1. e4 {main idea} e5 (1... c5 {Sicilian}) *");
    const ChessGame templ = templateGame(scratch, std::nullopt);
    struct Row {
        std::string movetext;
        bool found;
    };
    const Row rows[] = {{"1. e4 e5 2. Nf3 *", true}, {"1. e4 e5 *", true}, {"1. e4 c5 *", false}, {"1. e4 *", false}};
    for (const Row& r : rows) {
        const auto text = preservedPGN(scratch, kStandardStartFEN, line(r.movetext), templ, std::nullopt);
        ASSERT_EQ(text.has_value(), r.found) << r.movetext;
        if (!text) continue;
        EXPECT_NE(text->find("{main idea}"), std::string::npos) << *text;
        EXPECT_NE(text->find("(1... c5 {Sicilian})"), std::string::npos) << *text;
        EXPECT_EQ(PGNPlayback::mainlineSAN(*text).size(), line(r.movetext).size()) << *text;
        EXPECT_NE(text->find("[Event \"?\"]"), std::string::npos) << "the header follows the template: " << *text;
    }

    // Another start position, or a blank text, does not fit; the preferred source is tried second.
    EXPECT_FALSE(preservedPGN(scratch, "8/8/8/8/8/8/8/K6k w - - 0 1", {}, templ, std::nullopt));
    const ChessGame blank = scratchWith(" \n\t");
    const ChessGame source = scratchWith("1. d4 {queen's pawn} *");
    const auto fromSource = preservedPGN(blank, kStandardStartFEN, line("1. d4 d5 *"), templ, source);
    ASSERT_TRUE(fromSource);
    EXPECT_NE(fromSource->find("{queen's pawn}"), std::string::npos);
    // Both fit: the scratch game's text wins.
    const ChessGame both = scratchWith("1. d4 {mine} *");
    EXPECT_NE(preservedPGN(both, kStandardStartFEN, line("1. d4 d5 *"), templ, source)->find("{mine}"), std::string::npos);
}
