// Header criteria: preparation, name handling and the match rules, as pure functions.
#include <gtest/gtest.h>

#include "browser/HeaderFilter.h"
#include "browser/OpeningNameResolver.h"
#include "browser/PlayerNameMatcher.h"
#include "chess/PGNDate.h"

using namespace velmora;
using namespace velmora::HeaderFilter;

namespace {

using Strings = std::vector<std::string>;

Instant at(int y, int m, int d, int hour = 0, int minute = 0)
{
    return makeUTCDate(y, m, d) + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

ChessGame sample()
{
    ChessGame g;
    g.white = "Vornik, Telmar";
    g.black = "Halvet-Brisk, Ana";
    g.result = GameResult::whiteWins;
    g.date = at(2024, 3, 10, 23, 30);
    g.event = "Opén de Paris";
    g.site = "Paris";
    g.round = "3.1";
    g.whiteElo = 2510;
    g.pgn = "[Event \"Opén de Paris\"]\n[annotator \"T. Brisk\"]\n\n1. e4 {a Réti idea (not really)} e5 1-0\n";
    g.cachedPlyCount = 40;
    return g;
}

}  // namespace

TEST(HeaderFilterPreparation, ConstraintsAndNameLists)
{
    EXPECT_FALSE(prepare({}).hasAnyConstraint());
    HeaderFilterCriteria strictOnly;
    strictOnly.strictPlayerNameMatch = true;
    EXPECT_FALSE(prepare(strictOnly).hasAnyConstraint());
    HeaderFilterCriteria noOngoing;
    noOngoing.includeOngoing = false;
    EXPECT_TRUE(prepare(noOngoing).hasAnyConstraint());
    HeaderFilterCriteria foldsToNothing;
    foldsToNothing.event = "";
    EXPECT_FALSE(prepare(foldsToNothing).hasAnyConstraint());

    struct Split {
        const char* text;
        Strings names;
    } splits[] = {{"Vornik and Halvet; Quorra|Brisk", {"Vornik", "Halvet", "Quorra", "Brisk"}},
                  {"Vornik OR halvet", {"Vornik", "halvet"}},
                  {"Sanderson", {"Sanderson"}},
                  {"Oss, Telmar", {"Oss", "Telmar"}},
                  {"Halvet-Brisk aNd Lin", {"Halvet-Brisk", "Lin"}},
                  {"  ", {}},
                  {"", {}}};
    for (const auto& s : splits) EXPECT_EQ(splitMultiNameInput(s.text), s.names) << s.text;

    HeaderFilterCriteria either;
    either.eitherPlayerName = "Vornik & VORNIK";
    EXPECT_EQ(prepare(either).eitherPlayerQueries, Strings{"Vornik"});
    HeaderFilterCriteria white;
    white.whiteName = "quorra";
    white.whiteNames = Strings{"Quorra", "QUORRA ", "Quorra Lin"};
    EXPECT_EQ(prepare(white).whitePlayerQueries, (Strings{"Quorra", "Quorra Lin"}));
    HeaderFilterCriteria notSplit;
    notSplit.whiteName = "Vornik and Halvet";
    EXPECT_EQ(prepare(notSplit).whitePlayerQueries, Strings{"Vornik and Halvet"});

    HeaderFilterCriteria ecos;
    ecos.ecoCodes = std::set<std::string>{"b90", " c42x", "Z99"};
    EXPECT_TRUE(prepare(ecos).effectiveECOs->count("B90"));
    EXPECT_TRUE(prepare(ecos).effectiveECOs->count("C42"));
    EXPECT_TRUE(prepare(ecos).effectiveECOs->count("Z99"));
    HeaderFilterCriteria named;
    named.openingName = "Najdorf";
    EXPECT_EQ(prepare(named).effectiveECOs->size(), 10u);
    HeaderFilterCriteria unknownName;
    unknownName.openingName = "Zuvezozira Special";
    EXPECT_FALSE(prepare(unknownName).effectiveECOs);
    EXPECT_TRUE(prepare(unknownName).loweredOpeningName);
    HeaderFilterCriteria annotator;
    annotator.annotator = " brisk ";
    EXPECT_EQ(prepare(annotator).annotator, "brisk");
}

TEST(HeaderFilterNames, StrictTokensAndTolerantMatcher)
{
    struct Strict {
        const char* name;
        const char* query;
        bool match;
    } strict[] = {{"Telmar Oss", "Oss, Telmar", true},
                  {"Telmar Oss", "Oss", false},
                  {"Quorra Quorra Lin", "Lin Lin Quorra", true},
                  {"Ana Halvet Brisk", "Halvet-Brisk, Ana", true},
                  {"Zoë Éclair", "zoe eclair", true},
                  {"", "x", false}};
    for (const auto& s : strict) EXPECT_EQ(strictNameMatch(s.name, s.query), s.match) << s.name << " / " << s.query;
    struct Tolerant {
        const char* name;
        const char* query;
        bool match;
    } tolerant[] = {{"Carlsen, Magnus", "", true},       {"Carlsen, Magnus", "magnus carlsen", true},
                    {"Carlsen, Magnus", "Carlsn", true},  {"Carlsen, Magnus", "Karlsen", true},
                    {"Carlsen, Magnus", "games of carlsen with white", true},
                    {"Carlsen, Magnus", "Kasparov", false}, {"Lê Quang Liêm", "le", true},
                    {"Lee, Ana", "le", false},           {"Tal, Mikhail", "tul", true},
                    {"Tal, Mikhail", "tl", false}};
    for (const auto& t : tolerant)
        EXPECT_EQ(PlayerNameMatcher::matches(t.name, t.query), t.match) << t.name << " / " << t.query;
}

TEST(HeaderFilterMatching, CoreAndTextRules)
{
    const ChessGame g = sample();
    auto crit = [](std::function<void(HeaderFilterCriteria&)> set) {
        HeaderFilterCriteria c;
        set(c);
        return prepare(c);
    };
    struct Case {
        const char* what;
        PreparedHeaderFilter filter;
        int64_t plies;
        bool match;
    } cases[] = {
        {"event folded", crit([](auto& c) { c.event = "open"; }), 40, true},
        {"event with accent", crit([](auto& c) { c.event = "OPÉN"; }), 40, true},
        {"site", crit([](auto& c) { c.site = "london"; }), 40, false},
        {"round", crit([](auto& c) { c.round = "3."; }), 40, true},
        {"rating missing", crit([](auto& c) { c.blackEloMin = 2000; }), 40, false},
        {"rating present", crit([](auto& c) { c.whiteEloMin = 2500; }), 40, true},
        {"to the same day", crit([](auto& c) { c.dateTo = at(2024, 3, 10); }), 40, true},
        {"from the next day", crit([](auto& c) { c.dateFrom = at(2024, 3, 11); }), 40, false},
        {"40 plies at least 40", crit([](auto& c) { c.minMoves = 40; }), 40, true},
        {"39 plies", crit([](auto& c) { c.minMoves = 40; }), 39, false},
        {"no result wanted", crit([](auto& c) { c.includeWhiteWins = c.includeBlackWins = c.includeDraws = c.includeOngoing = false; }), 40, false},
        {"decisive only", crit([](auto& c) { c.includeDraws = false; }), 40, true},
        {"white loss only", crit([](auto& c) { c.includeWhiteWins = false; }), 40, false},
        {"either name", crit([](auto& c) { c.eitherPlayerName = "Nobody or Halvet"; }), 40, true},
        {"strict white", crit([](auto& c) { c.whiteName = "Telmar Vornik"; c.strictPlayerNameMatch = true; }), 40, true},
        {"strict white partial", crit([](auto& c) { c.whiteName = "Vornik"; c.strictPlayerNameMatch = true; }), 40, false},
        {"opening text without opening", crit([](auto& c) { c.openingName = "Zuvezozira"; }), 40, false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesCore(g, c.filter, c.plies), c.match) << c.what;

    struct Text {
        const char* what;
        PreparedHeaderFilter filter;
        bool match;
    } texts[] = {
        {"a parenthesis in a comment counts as a variation", crit([](auto& c) { c.requireVariations = true; }), true},
        {"comment with accent finds accented text", crit([](auto& c) { c.commentsContains = "Réti"; }), true},
        {"comment without accent finds accented text", crit([](auto& c) { c.commentsContains = "RETI idea"; }), true},
        {"comment absent", crit([](auto& c) { c.commentsContains = "najdorf"; }), false},
        {"annotator any tag case", crit([](auto& c) { c.annotator = " brisk "; }), true},
        {"annotator missing", crit([](auto& c) { c.annotator = "Oss"; }), false},
    };
    for (const auto& t : texts) EXPECT_EQ(matchesText(g, t.filter), t.match) << t.what;
    ChessGame noTag = g;
    noTag.pgn = "1. e4 *";
    EXPECT_FALSE(matchesText(noTag, crit([](auto& c) { c.annotator = "brisk"; })));
    EXPECT_EQ(pgnHeaderValue("Annotator", "[ ANNOTATOR   \"T. Brisk\" ]"), "T. Brisk");
    EXPECT_EQ(pgnHeaderValue("Annotator", "[AnnotatorX \"no\"]"), "");
    ChessGame stub;
    EXPECT_EQ(headerPlyCount(stub), 0);
}

TEST(OpeningNames, AliasesRangesAndCatalogue)
{
    EXPECT_EQ(OpeningNameResolver::resolveECOCodes("sicilian najdorf").size(), 80u);
    const auto semi = OpeningNameResolver::resolveECOCodes("Semi-Slav");
    EXPECT_TRUE(semi.count("D10") && semi.count("D45"));
    EXPECT_EQ(OpeningNameResolver::resolveECOCodes("Grünfeld").count("D85"), 1u);
    EXPECT_EQ(OpeningNameResolver::resolveECOCodes("b20-b24 c60-c61"),
              (std::set<std::string>{"B20", "B21", "B22", "B23", "B24", "C60", "C61"}));
    EXPECT_TRUE(OpeningNameResolver::parseECORange("B33 B40-B30 B1-B2").empty());
    EXPECT_TRUE(OpeningNameResolver::resolveECOCodes("zzzz nothing").empty());
    EXPECT_EQ(OpeningStats::normalizedECOCode(" b90x"), "B90");
    EXPECT_EQ(OpeningStats::normalizedECOCode("Z99"), std::nullopt);
}
