// The header search form's payload, and the motif vocabulary, catalog groups and pickers' state.
#include <QTimeZone>

#include <gtest/gtest.h>

#include "gamelist/HeaderSearchPayload.h"
#include "gamelist/MotifSections.h"

using namespace velmora;

namespace {

using M = MotifInstance::Motif;

TEST(HeaderSearchPayload, UntouchedFormSendsResultsAndVariationsOnly)
{
    const QVariantMap p = HeaderSearch::searchPayload(HeaderSearchForm{});
    EXPECT_EQ(p.keys(), (QStringList{"requireVariations", "results"}));
    EXPECT_EQ(p["results"].toStringList(), (QStringList{"1-0", "0-1", "1/2-1/2", "*"}));
    EXPECT_EQ(p["requireVariations"].typeId(), QMetaType::Bool);
    EXPECT_FALSE(p["requireVariations"].toBool());
}

TEST(HeaderSearchPayload, FieldsToKeys)
{
    struct Case {
        const char* what;
        std::function<void(HeaderSearchForm&)> fill;
        const char* key;
        QVariant expected;  // invalid: the key is absent
    } cases[] = {
        {"blanks sent as typed", [](auto& f) { f.whiteName = "  "; }, "whiteName", QString("  ")},
        {"a list stays one text", [](auto& f) { f.eitherPlayerName = "Carlsen, Anand"; }, "eitherPlayerName",
         QString("Carlsen, Anand")},
        {"trailing blank", [](auto& f) { f.whiteEloMin = "1500 "; }, "whiteEloMin", QVariant()},
        {"plus sign", [](auto& f) { f.whiteEloMin = "+1500"; }, "whiteEloMin", qint64(1500)},
        {"minus sign", [](auto& f) { f.blackEloMax = "-5"; }, "blackEloMax", qint64(-5)},
        {"letters", [](auto& f) { f.minMoves = "abc"; }, "minMoves", QVariant()},
        {"decimal point", [](auto& f) { f.maxMoves = "40.5"; }, "maxMoves", QVariant()},
        {"max below min sent as is", [](auto& f) { f.maxMoves = "10"; }, "maxMoves", qint64(10)},
        {"eco pieces", [](auto& f) { f.ecoCodes = "c65, ,C67,"; }, "ecoCodes", QStringList{"c65", "", "C67"}},
        {"eco commas", [](auto& f) { f.ecoCodes = ",,"; }, "ecoCodes", QStringList{}},
        {"eco empty", [](auto& f) { f.ecoCodes = ""; }, "ecoCodes", QVariant()},
        {"all results off",
         [](auto& f) { f.includeWhiteWins = f.includeBlackWins = f.includeDraws = f.includeOngoing = false; },
         "results", QStringList{}},
        {"draws only", [](auto& f) { f.includeWhiteWins = f.includeBlackWins = f.includeOngoing = false; }, "results",
         QStringList{"1/2-1/2"}},
        {"from date untouched", [](auto& f) { f.useDateFrom = true; }, "dateFrom",
         QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {"from date off", [](auto& f) { f.dateFrom = QDate(2020, 5, 1); }, "dateFrom", QVariant()},
        {"picked day at UTC midnight",
         [](auto& f) {
             f.useDateTo = true;
             f.dateTo = QDate(2024, 3, 10);
         },
         "dateTo", QDateTime(QDate(2024, 3, 10), QTime(0, 0), QTimeZone::utc())},
        {"motifs by raw name", [](auto& f) { f.selectedMotifs = {M::greekGift, M::iqpStructure}; }, "motifs",
         QStringList{"greekGift", "iqpStructure"}},
        {"no motifs", [](auto&) {}, "motifs", QVariant()},
    };
    for (const auto& c : cases) {
        HeaderSearchForm form;
        c.fill(form);
        const QVariantMap p = HeaderSearch::searchPayload(form);
        if (!c.expected.isValid()) {
            EXPECT_FALSE(p.contains(c.key)) << c.what;
            continue;
        }
        ASSERT_TRUE(p.contains(c.key)) << c.what;
        EXPECT_EQ(p[c.key], c.expected) << c.what;
        EXPECT_EQ(p[c.key].typeId(), c.expected.typeId()) << c.what;
    }
    EXPECT_EQ(HeaderSearch::resetPayload(), (QVariantMap{{"action", "resetFilter"}}));
}

TEST(HeaderSearchPayload, MotifRowTexts)
{
    EXPECT_EQ(HeaderSearch::motifCaption({M::zugzwang, M::maroczyBind, M::badBishop, M::rookOnOpenFile, M::rookLift}),
              QString::fromUtf8("Bad Bishop, Mar\u00f3czy Bind, Rook Lift, Rook on an Open File, Zugzwang"));
    EXPECT_EQ(HeaderSearch::motifCountText(3), "3 motifs");
    EXPECT_EQ(HeaderSearch::joinedECOCodes({"A00", "B01"}), "A00,B01");
}

TEST(MotifVocabulary, RawNames)
{
    std::set<std::string_view> names;
    for (M m : MotifInstance::allMotifs()) {
        EXPECT_EQ(MotifInstance::motif(MotifInstance::rawValue(m)), m);
        names.insert(MotifInstance::rawValue(m));
    }
    EXPECT_EQ(names.size(), 75u);
    EXPECT_EQ(MotifInstance::rawValue(M::batteryBQ), "batteryBQ");
    EXPECT_EQ(MotifInstance::motif("GREEKGIFT"), M::greekGift);
    EXPECT_EQ(MotifInstance::motif("iqpstructure"), M::iqpStructure);
    EXPECT_EQ(MotifInstance::motif("greekGif"), std::nullopt);
    EXPECT_EQ(MotifMetadata::forMotif(M::discoveryPreparation).name, "Discovery Preparation \u2014 Two Blockers");
    EXPECT_EQ(MotifMetadata::forMotif(M::missedWinPosition).name, "Missed Win Position");
}

TEST(MotifSections, GroupsInCatalogOrder)
{
    // Each group's raw names in the order the pickers show them.
    const std::vector<std::pair<const char*, std::vector<const char*>>> expected{
        {"Tactics & Attacks",
         {"batteryBQ", "breakD5", "breakF5", "discoveredAttack", "discoveryPreparation", "exchangeSac", "fork",
          "greekGift", "minedSquares", "oppositeColoredBishopsAttack", "oppositeSideCastlingAttack", "pawnSacrifice",
          "pieceSacrifice", "pin", "queenSacrifice", "rookLift"}},
        {"Pawn Structure & Openings",
         {"benkoStructure", "benoniChain", "botvinnikSystem", "catalanStructure", "doubledPawns", "fianchettoBishop",
          "frenchChain", "grunfeldCenter", "hangingPawns", "hedgehogStructure", "iqpStructure", "kidLockedCenter",
          "maroczyBind", "minorityAttack", "morePawnIslands", "slavStructure", "stonewallStructure"}},
        {"Pawn Majorities & Passers",
         {"connectedPassersMajority", "mobilePawnWing", "offsideMajority", "outsidePassedPawn", "passedPawnRace",
          "protectedPassedPawn", "qualitativePawnMajority"}},
        {"King Safety & Color Complex",
         {"betterKing", "compromisedKingside", "holeyStructure", "kingHeldInCenter", "weakColorComplex"}},
        {"Piece Activity & Space",
         {"forkThreatBand", "goodKnightVsBadBishop", "loosePieces", "pinnedPiecePressure", "rookOnOpenFile",
          "rookOnSeventh", "spaceAdvantage"}},
        {"Varnhold / Positional", {"badBishop", "bishopPair", "crampedPosition"}},
        {"Endgames",
         {"diagonalOpposition", "directOpposition", "distantOpposition", "fortress", "endgameQueenRook",
          "endgameKnight", "endgameBishopOpposite", "endgamePawn", "endgameQueen", "endgameRookMinor", "endgameRook",
          "endgameBishopSame", "sideOpposition", "virtualOpposition", "zugzwang"}},
        {"Training & Error Review",
         {"badExchange", "blunderPosition", "inaccuracyPosition", "missedWinPosition", "mistakePosition"}},
    };
    const auto sections = motifSections();
    ASSERT_EQ(sections.size(), expected.size());
    size_t total = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].title, expected[i].first);
        std::vector<std::string> names;
        for (M m : sections[i].motifs) names.emplace_back(MotifInstance::rawValue(m));
        EXPECT_EQ(names, std::vector<std::string>(expected[i].second.begin(), expected[i].second.end())) << expected[i].first;
        total += names.size();
    }
    EXPECT_EQ(total, 75u);
    EXPECT_FALSE(MotifCatalog::groupedMotifs().count(MotifCatalog::Group::imbalances));
}

TEST(MotifSections, WorkingSetAndScope)
{
    MotifWorkingSet set({M::pin, M::fork});
    set.set(M::zugzwang, true);
    set.set(M::zugzwang, false);
    EXPECT_EQ(set.selected(), (std::set<M>{M::pin, M::fork}));
    set.clear();
    EXPECT_TRUE(set.selected().empty());

    EXPECT_EQ(rawValue(MotifFilterScope::all), "All games");
    EXPECT_EQ(rawValue(MotifFilterScope::current), "Current filter");
    EXPECT_EQ(viewModelMode(MotifFilterScope::current), DatabaseViewModel::MotifFilterMode::currentFilter);
    EXPECT_EQ(motifRawNames({M::pin, M::batteryBQ}), (std::vector<std::string>{"pin", "batteryBQ"}));
}

}  // namespace
