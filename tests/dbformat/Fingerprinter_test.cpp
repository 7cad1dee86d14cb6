#include <gtest/gtest.h>

#include "chess/PGNDate.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/VelmoraGameVisitor.h"

namespace velmora {
namespace {

const char* kPgn =
    "[Event \"Casual\"]\n[White \"Morphy, Paul\"]\n[Black \"Duke Karl / Count Isouard\"]\n[Result \"1-0\"]\n"
    "[Date \"1858.11.02\"]\n\n1. e4 e5 2. Nf3 d6 3. d4 Bg4 (3... exd4) 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 "
    "7. Qb3 Qe7 8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 "
    "15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0\n";

ChessGame operaGame() {
    ChessGame g;
    g.white = "Morphy, Paul";
    g.black = "Duke Karl / Count Isouard";
    g.result = GameResult::whiteWins;
    g.date = *parsePGNDate("1858.11.02");
    g.event = "Casual";
    g.pgn = kPgn;
    return g;
}

PartialGame parse(const std::string& text) {
    auto parser = PGNParser::fromMemory(text);
    VelmoraGameVisitor visitor;
    return *parser.readGame(visitor);
}

// Stored values: these must never change. The empty record and the player-date key were
// checked by hand against XXH3-64 of the fed bytes ("" FF "" FF "*" FF "19700101" FF FEN FF).
TEST(Fingerprinter, GoldenValues) {
    const ChessGame g = operaGame();
    EXPECT_EQ(Fingerprinter::fingerprint(g), int64_t{-4638560992738042431});
    EXPECT_EQ(Fingerprinter::fingerprint(parse(kPgn), DedupStrategy::default_), int64_t{-4638560992738042431});
    EXPECT_EQ(Fingerprinter::fingerprint(parse(kPgn), DedupStrategy::strict), int64_t{1824123989549682027});
    EXPECT_EQ(Fingerprinter::fingerprint(g, DedupStrategy::strict), int64_t{1824123989549682027});
    EXPECT_EQ(Fingerprinter::playerDateFingerprint(g), int64_t{2988103953157021432});
    ChessGame empty;
    empty.white = "";
    empty.black = "";
    empty.date = Instant{};
    EXPECT_EQ(Fingerprinter::fingerprint(empty), int64_t{452515028485820801});
}

TEST(Fingerprinter, NameTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Carlsen, Magnus", "  carlsen, MAGNUS\t\n", true},
        {"Carlsen, Magnus", "Carlsen, M.", false},
        {"Carlsen, Magnus", "Carlsen Magnus", false},
        {"Carlsen, Magnus", "Carlsen,  Magnus", false},
        {"\u00C4lekhine", "\u00E4lekhine", true},                  // full lower-case mapping
        {"Caf\u00E9", "Cafe\u0301", true},                           // canonically equivalent
        {"\u00A0Tal\u2028", "tal", true},                           // Unicode blanks and line breaks trimmed
        {"ab", "a b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        ChessGame x = operaGame(), y = operaGame();
        x.white = c.a;
        y.white = c.b;
        EXPECT_EQ(Fingerprinter::fingerprint(x) == Fingerprinter::fingerprint(y), c.same);
    }
}

TEST(Fingerprinter, TextBoundariesCount) {
    ChessGame x = operaGame(), y = operaGame();
    x.white = "ab";
    x.black = "c";
    y.white = "a";
    y.black = "bc";
    EXPECT_NE(Fingerprinter::fingerprint(x), Fingerprinter::fingerprint(y));
    EXPECT_NE(Fingerprinter::playerDateFingerprint(x), Fingerprinter::playerDateFingerprint(y));
}

TEST(Fingerprinter, DateTexts) {
    struct Case {
        std::optional<std::string> text;
        const char* expected;
    };
    const Case cases[] = {
        {"2023.05.17", "20230517"}, {"2023.??.??", "20230000"}, {"1999.1.3", "19990000"},
        {"????.??.??", "00000000"}, {"2023.05", "20230000"},    {"", "00000000"},
        {std::nullopt, "00000000"}, {"20230517123", "20230517"}, {"\u00B2023.05.17", "\u00B20230517"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(Fingerprinter::normalizeDateString(c.text), c.expected);
    }
    EXPECT_EQ(Fingerprinter::normalizeDate(makeUTCDate(2024, 3, 5)), "20240305");
    EXPECT_EQ(Fingerprinter::normalizeDate(makeUTCDate(2024, 3, 5) + std::chrono::hours(23)), "20240305");
    EXPECT_EQ(Fingerprinter::normalizeDate(makeUTCDate(812, 1, 9)), "08120109");
}

TEST(Fingerprinter, RecordRecipe) {
    const ChessGame base = operaGame();
    const int64_t fp = Fingerprinter::fingerprint(base);

    ChessGame loaded = base;
    loaded.moves = PGNPlayback::moves(base.pgn);
    ASSERT_EQ(loaded.moves.size(), 33u);
    EXPECT_EQ(Fingerprinter::fingerprint(loaded), fp) << "moves loaded or replayed from the text";

    ChessGame noVariation = base;
    noVariation.pgn.replace(noVariation.pgn.find(" (3... exd4)"), 12, "");
    EXPECT_EQ(Fingerprinter::fingerprint(noVariation), fp) << "variations do not count";

    ChessGame other = base;
    other.event = "Paris";
    other.site = "Opera";
    other.whiteElo = 2700;
    other.eco = "C41";
    other.id = Uuid::random();
    EXPECT_EQ(Fingerprinter::fingerprint(other), fp);
    EXPECT_NE(Fingerprinter::fingerprint(other, DedupStrategy::strict), Fingerprinter::fingerprint(base, DedupStrategy::strict));

    ChessGame drawn = base;
    drawn.result = GameResult::draw;
    EXPECT_NE(Fingerprinter::fingerprint(drawn), fp);
    EXPECT_EQ(Fingerprinter::playerDateFingerprint(drawn), Fingerprinter::playerDateFingerprint(base));

    ChessGame bare1, bare2;
    bare1.white = bare2.white = "A";
    bare1.black = bare2.black = "B";
    bare1.date = bare2.date = makeUTCDate(2000, 1, 1);
    bare2.pgn = "[Event \"x\"]\n[Date \"2000.01.01\"]\n\n*";
    EXPECT_EQ(Fingerprinter::fingerprint(bare1), Fingerprinter::fingerprint(bare2)) << "no moves at all";
}

TEST(Fingerprinter, StartPosition) {
    ChessGame plain = operaGame();
    ChessGame tagged = plain;
    tagged.pgn = "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n" + plain.pgn;
    EXPECT_EQ(Fingerprinter::fingerprint(tagged), Fingerprinter::fingerprint(plain));
    ChessGame counters = plain;
    counters.pgn = "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2\"]\n" + plain.pgn;
    EXPECT_NE(Fingerprinter::fingerprint(counters), Fingerprinter::fingerprint(plain));
    EXPECT_EQ(Fingerprinter::startFEN("[Event \"x\"]\n\n1. e4 {[FEN \"8/8 w\"]} *"), Fingerprinter::kStandardStartFEN);
}

TEST(Fingerprinter, ParsedGameRecipe) {
    const int64_t fp = Fingerprinter::fingerprint(parse(kPgn), DedupStrategy::default_);
    struct Case {
        const char* name;
        std::string from, to;
        bool sameDefault, sameStrict;
    };
    const Case cases[] = {
        {"event differs", "[Event \"Casual\"]", "[Event \"Paris\"]", true, false},
        {"ECO case", "[Event \"Casual\"]", "[Event \"Casual\"]\n[ECO \"c41\"]", true, false},
        {"variation differs", "(3... exd4)", "(3... Nd7)", true, true},
        {"annotation glyphs and check signs", "17. Rd8#", "17. Rd8!", true, true},
        {"result missing", "[Result \"1-0\"]\n", "", false, false},
        {"mainline differs", "8. Nc3 c6", "8. Nc3 c5", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = kPgn;
        text.replace(text.find(c.from), c.from.size(), c.to);
        const PartialGame p = parse(text);
        EXPECT_EQ(Fingerprinter::fingerprint(p, DedupStrategy::default_) == fp, c.sameDefault);
        EXPECT_EQ(Fingerprinter::fingerprint(p, DedupStrategy::strict) ==
                      Fingerprinter::fingerprint(parse(kPgn), DedupStrategy::strict),
                  c.sameStrict);
    }
    PartialGame eco1 = parse(kPgn), eco2 = parse(kPgn);
    eco1.headers["ECO"] = "b33";
    eco2.headers["ECO"] = " B33 ";
    EXPECT_EQ(Fingerprinter::fingerprint(eco1, DedupStrategy::strict), Fingerprinter::fingerprint(eco2, DedupStrategy::strict));
}

// A game without a readable Date tag is stored with the day it was imported; a re-import of the
// same text on another day must still find it.
TEST(Fingerprinter, UndatedRecordsMatchTheirParsedGameOnAnyDay) {
    struct Case {
        const char* name;
        std::string dateLine;
    };
    const Case cases[] = {{"no Date tag", ""}, {"unknown date", "[Date \"????.??.??\"]\n"}, {"junk date", "[Date \"oui\"]\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = kPgn;
        text.replace(text.find("[Date \"1858.11.02\"]\n"), 22, c.dateLine);
        const int64_t parsed = Fingerprinter::fingerprint(parse(text), DedupStrategy::default_);
        for (const char* importDay : {"2024.05.12", "2026.12.17"}) {
            ChessGame g = operaGame();
            g.pgn = text;
            g.date = *parsePGNDate(importDay);
            EXPECT_EQ(Fingerprinter::fingerprint(g), parsed) << importDay;
        }
    }
    // A readable tag leaves the record's own date in charge.
    ChessGame edited = operaGame();
    edited.date = *parsePGNDate("1858.11.03");
    EXPECT_NE(Fingerprinter::fingerprint(edited), Fingerprinter::fingerprint(operaGame()));
}

// A stored record and a freshly parsed game of the same game share one fingerprint.
TEST(Fingerprinter, RecordsAndParsedGamesAgreeOnRealGames) {
    auto parser = PGNParser(std::filesystem::path(VELMORA_TESTDATA) / "pgn/medium/masters-sample-10k.pgn");
    int games = 0, sameText = 0, sameReplayed = 0;
    VelmoraGameVisitor visitor;
    while (games < 200) {
        auto p = parser.readGame(visitor);
        if (!p) break;
        ++games;
        ChessGame g;
        auto h = [&](const char* k) { return p->headers.count(k) ? p->headers.at(k) : std::string(); };
        g.white = h("White");
        g.black = h("Black");
        g.result = parseGameResult(h("Result")).value_or(GameResult::ongoing);
        g.date = parsePGNDate(h("Date")).value_or(Instant{});
        for (const auto& [k, v] : p->headers) g.pgn += "[" + k + " \"" + v + "\"]\n";
        g.pgn += "\n" + p->movetext() + "\n";
        const int64_t parsed = Fingerprinter::fingerprint(*p, DedupStrategy::default_);
        sameText += Fingerprinter::fingerprint(g) == parsed;
        g.moves = PGNPlayback::moves(g.pgn);
        sameReplayed += Fingerprinter::fingerprint(g) == parsed;
    }
    ASSERT_EQ(games, 200);
    EXPECT_EQ(sameText, games);
    EXPECT_GE(sameReplayed, games * 98 / 100);
}

TEST(DedupStrategy, RawValues) {
    EXPECT_EQ(rawValue(DedupStrategy::default_), "default");
    EXPECT_EQ(rawValue(DedupStrategy::strict), "strict");
    EXPECT_EQ(parseDedupStrategy("strict"), DedupStrategy::strict);
    EXPECT_EQ(parseDedupStrategy("Default"), std::nullopt);
    EXPECT_EQ(kAllDedupStrategies[0], DedupStrategy::default_);
}

}  // namespace
}  // namespace velmora
