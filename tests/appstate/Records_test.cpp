// The stored forms of the records the store keeps, the texture names and key conversion, and the
// desktop's light or dark preference.
#include <QFileInfo>

#include <gtest/gtest.h>

#include "appstate/AppState.h"
#include "appstate/SystemAppearance.h"

using namespace velmora;

TEST(ThemeResources, LegacyTextureNamesBecomeKeys) {
    const std::vector<std::pair<const char*, const char*>> rows{
        {"Walnut-h", "walnut"},     {"DarkWood", "dark_wood"}, {"light Maple", "light_maple"}, {"Green  (Classic)", "green_classic"},
        {"__Ice__", "ice"},         {"Wood2Board", "wood2_board"}, {"-h", ""},
    };
    for (const auto& [legacy, key] : rows) EXPECT_EQ(ThemeResources::squareTextureKey(legacy), QString::fromLatin1(key)) << legacy;
}

TEST(ThemeResources, TheDefaultPairOfTextures) {
    using L = QStringList;
    auto pair = [](const L& light, const L& dark) { return ThemeResources::defaultTexturePair(light, dark); };
    EXPECT_EQ(pair({"light_Maple", "light_Pale"}, {"dark_Maple", "dark_cinnamon"}).first, QStringLiteral("light_Pale"));
    const auto walnut = pair({"light_Walnut", "light_ash", "light_Maple"}, {"dark_Walnut", "dark_Maple"});
    EXPECT_EQ(walnut.first, QStringLiteral("light_Maple")) << "ash, Maple, Walnut: no dark ash";
    EXPECT_EQ(walnut.second, QStringLiteral("dark_Maple"));
    const auto unmatched = pair({"light_A"}, {"dark_B"});
    EXPECT_EQ(unmatched.first, QStringLiteral("light_A"));
    EXPECT_EQ(unmatched.second, QStringLiteral("dark_B"));
    EXPECT_FALSE(pair({}, {"dark_B"}).first);
    EXPECT_EQ(ThemeResources::sortedTextureNames({"light_b", "light_A", "light_b"}), (QStringList{"light_A", "light_b"}));
}

TEST(ThemeOverrides, AlternatingArraysRoundTripAndBadDataIsRefused) {
    ThemeOverrides o;
    o.light[ColorRoles::pgnComment] = {0.5, 0.25, 1, 1};
    o.dark[QStringLiteral("roleOfALaterVersion")] = {0, 0, 0, 0.5};
    const QByteArray json = o.toJSON();
    EXPECT_TRUE(json.contains(R"("light":["pgnComment",{"a":1.0,"b":1.0,"g":0.25,"r":0.5}])")) << json.constData();
    EXPECT_EQ(ThemeOverrides::fromJSON(json), o);
    for (const char* bad : {"[]", R"({"light":[]})", R"({"light":["pgnNAG"],"dark":[]})", R"({"light":[1,{}],"dark":[]})", "{"})
        EXPECT_FALSE(ThemeOverrides::fromJSON(bad)) << bad;
    EXPECT_EQ(rgbaFromHex("#0f0"), (RGBAColor{0, 1, 0, 1}));
    EXPECT_FALSE(rgbaFromHex("12345"));
    EXPECT_FALSE(rgbaFromHex("#GG0000"));
}

TEST(StoredRecords, OrientationRulesAreTaggedAndDatesAreSecondsSince2001) {
    PlayerOrientationRule p;
    p.id = *Uuid::fromString("00000000-0000-4000-8000-00000000000A");
    p.createdAt = Instant(std::chrono::seconds(kReferenceDateUnixSeconds + 100));
    const JSON j = OrientationRule::player(p).toJSON();
    EXPECT_EQ(j["type"], "player");
    EXPECT_EQ(j["data"]["id"], "00000000-0000-4000-8000-00000000000A");
    EXPECT_EQ(j["data"]["createdAt"], 100.0);
    EXPECT_FALSE(j["data"].contains("notes"));
    EXPECT_EQ(OrientationRule::fromJSON(j), OrientationRule::player(p));
    ECOOrientationRule e;
    e.fromECO = "B20";
    e.toECO = "B99";
    e.bottomColor = FixedBottomColor::black;
    EXPECT_EQ(OrientationRule::fromJSON(OrientationRule::ecoRange(e).toJSON()), OrientationRule::ecoRange(e));
    JSON unknown = j;
    unknown["type"] = "colour";
    EXPECT_THROW(OrientationRule::fromJSON(unknown), DecodingError);
}

TEST(StoredRecords, TrainingSettingsAndTheAutofillProfile) {
    TrainingSettings t;
    t.trainerReplyMode = TrainerReplyMode::trainAll;
    t.rngSeed = 18446744073709551615ULL;
    t.timePerMove = 2.5;
    const JSON j = t.toJSON();
    EXPECT_EQ(j["trainerReplyMode"], "train_all");
    EXPECT_FALSE(j.contains("aiLessonFontSize"));
    EXPECT_EQ(TrainingSettings::fromJSON(j), t);

    AutofillProfile p;
    p.fullName = "Ana";
    p.cardNumber = "4111";
    p.cardCVV = "123";
    const JSON profile = p.toJSON();
    EXPECT_EQ(profile.size(), 9u);
    EXPECT_FALSE(profile.contains("cardNumber"));
    const AutofillProfile back = AutofillProfile::fromJSON(JSON{{"fullName", "Ana"}});
    EXPECT_EQ(back.fullName, QStringLiteral("Ana"));
    EXPECT_TRUE(back.email.isEmpty()) << "a missing key reads as empty";
}

TEST(StoredRecords, SavedSitesWriteNoPasswordUnlessAsked) {
    BrowserBookmark b;
    b.title = "Club";
    b.urlString = "https://club.example.org";
    b.password = QStringLiteral("hunter2");
    EXPECT_FALSE(b.toJSON().contains("password"));
    EXPECT_FALSE(b.toJSON().contains("username"));
    EXPECT_EQ(b.toJSON(true)["password"], "hunter2");
    EXPECT_EQ(BrowserBookmark::fromJSON(b.toJSON(true)), b);
    auto withStockfish = BrowserBookmark::ensuringStockfishDefault({});
    ASSERT_EQ(withStockfish.size(), 1u);
    EXPECT_EQ(BrowserBookmark::ensuringStockfishDefault(withStockfish).size(), 1u);
}

TEST(AppearanceTypes, RawTextsAndFixedColours) {
    EXPECT_EQ(appearanceModeFromRaw("Dark"), std::nullopt);
    EXPECT_EQ(pieceSetFromRaw("carvedBlackWhite"), PieceSetName::carvedBlackWhite);
    EXPECT_EQ(pieceSetFromRaw("Wooden"), std::nullopt);
    EXPECT_EQ(PieceSets::defaultSet(), PieceSetName::cuernavaca);
    EXPECT_EQ(rawValue(PieceSetName::lighterWoodenInlay), QStringLiteral("lighterWoodenInlay"));
    EXPECT_EQ(PieceSets::renderScaleMultiplier(PieceSetName::brownWood, PieceType::pawn), 1.325);
    EXPECT_EQ(PieceSets::renderScaleMultiplier(PieceSetName::ivoryOnyx, PieceType::king), 1.15);
    EXPECT_EQ(PieceSets::renderScaleMultiplier(PieceSetName::carvedWood, PieceType::rook), 0.95);
    EXPECT_EQ(PieceSets::renderScaleMultiplier(PieceSetName::wooden, PieceType::queen), 1.0);
    EXPECT_FALSE(fixedColor(BoardSurroundColorOption::appearance));
    EXPECT_EQ(fixedColor(BoardSurroundColorOption::charcoal), (RGBAColor{0.25, 0.27, 0.32, 1}));
}

TEST(AppearanceTypes, EveryPieceSetIsDrawnWithShippedArtwork) {
    for (PieceSetName set : PieceSets::selectable())
        for (ChessColor colour : kAllChessColors)
            for (PieceType piece : kAllPieceTypes) {
                const auto path = PieceSets::artworkPath(set, colour, piece);
                ASSERT_TRUE(path) << rawValue(set).toStdString();
                EXPECT_TRUE(QFileInfo::exists(*path));
            }
}

TEST(SystemAppearanceTest, PortalValuesAndPaletteLightness) {
    EXPECT_EQ(SystemAppearance::fromPortalValue(1), SystemColorScheme::dark);
    EXPECT_EQ(SystemAppearance::fromPortalValue(2), SystemColorScheme::light);
    EXPECT_FALSE(SystemAppearance::fromPortalValue(0)) << "no preference: the palette decides";
    EXPECT_EQ(SystemAppearance::fromWindowLightness(0.12), SystemColorScheme::dark);
    EXPECT_EQ(SystemAppearance::fromWindowLightness(0.94), SystemColorScheme::light);
    // Without a portal on the bus the answer comes from the palette, and never blocks.
    const auto scheme = SystemAppearance::shared().colorScheme();
    EXPECT_TRUE(scheme == SystemColorScheme::light || scheme == SystemColorScheme::dark);
}
