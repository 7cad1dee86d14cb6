// Start-up migrations of older settings, each from a stored settings file; undecodable stored
// lists are kept aside and never replaced by an empty one.
#include "AppStateTestSupport.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

const QString kStandardTextures = QStringLiteral(VELMORA_SOURCE_DIR "/tests/appstate/fixtures/textures/standard");

class Migrations : public ::testing::Test {
protected:
    void SetUp() override { ThemeResources::setTexturesFolderForTesting(kStandardTextures); }
    void TearDown() override { ThemeResources::setTexturesFolderForTesting({}); }
};

QByteArray storedData(const UserDefaults& d, const char* key) { return d.data(QString::fromLatin1(key)); }

}  // namespace

TEST_F(Migrations, LegacyMultiPVValueMovesToBothSides) {
    StoreHarness h;
    h.copySettingsFixture("legacy_multipv.json");
    h.defaults().setBool("training_debug_logging", true);
    LogCapture log;
    AppState& state = h.make();
    EXPECT_EQ(state.multiPVValueWhite(), 4);
    EXPECT_EQ(state.multiPVValueBlack(), 4);
    EXPECT_EQ(state.analysisDefaultMultiPVLines(), 4);
    EXPECT_TRUE(log.contains("Migrated legacy Multi-PV setting (4) to per-side settings"));
    const UserDefaults after = h.reread();
    EXPECT_EQ(after.optInteger("analysis_mpv_white"), 4);
    EXPECT_EQ(after.optInteger("analysis_mpv_black"), 4);
}

TEST_F(Migrations, ALegacyMultiPVValueIsNotUsedOnceOneSideIsStored) {
    StoreHarness h;
    h.copySettingsFixture("legacy_multipv_partial.json");
    AppState& state = h.make();
    EXPECT_EQ(state.multiPVValueWhite(), 5);
    EXPECT_EQ(state.multiPVValueBlack(), 3);
    EXPECT_FALSE(h.reread().contains("analysis_mpv_black"));
}

TEST_F(Migrations, BookChipSwitchMovesToBothSides) {
    StoreHarness h;
    h.copySettingsFixture("legacy_chips.json");
    AppState& state = h.make();
    EXPECT_FALSE(state.showBookMoveChips());
    EXPECT_FALSE(state.showWhiteBookMoveChips());
    EXPECT_FALSE(state.showBlackBookMoveChips());
    const UserDefaults after = h.reread();
    EXPECT_EQ(after.optBool("book_show_chips_white"), false);
    EXPECT_EQ(after.optBool("book_show_chips_black"), false);
}

TEST_F(Migrations, BookChipsTakeThePerSideKeysOnceOneExists) {
    StoreHarness h;
    h.copySettingsFixture("legacy_chips_partial.json");
    AppState& state = h.make();
    EXPECT_FALSE(state.showWhiteBookMoveChips());
    EXPECT_TRUE(state.showBlackBookMoveChips());
    EXPECT_TRUE(state.showBookMoveChips());
}

TEST_F(Migrations, AIPostCommentModeFromTheOldSwitch) {
    struct Row {
        const char* fixture;
        AnalysisAIPostCommentMode mode;
        bool errorComments;
        bool storedSwitch;  // the switch's key follows the mode only when the property changes
    };
    for (const Row& row : {Row{"legacy_ai_switch.json", AnalysisAIPostCommentMode::errors, true, true},
                           Row{"ai_mode_unknown.json", AnalysisAIPostCommentMode::errors, true, true},
                           Row{"ai_mode_narration.json", AnalysisAIPostCommentMode::narration, false, true}}) {
        SCOPED_TRACE(row.fixture);
        StoreHarness h;
        h.copySettingsFixture(row.fixture);
        AppState& state = h.make();
        EXPECT_EQ(state.analysisAIPostCommentMode(), row.mode);
        EXPECT_EQ(state.analysisGenerateAIErrorComments(), row.errorComments);
        const UserDefaults after = h.reread();
        EXPECT_EQ(after.optString("analysis_ai_post_comment_mode"), rawValue(row.mode));
        EXPECT_EQ(after.optBool("analysis_generate_ai_error_comments"), row.storedSwitch);
    }
}

TEST_F(Migrations, LegacyNotationColoursMoveIntoBothThemeHalves) {
    StoreHarness h;
    h.copySettingsFixture("legacy_notation_colors.json");
    AppState& state = h.make();
    const auto& overrides = state.themeOverrides();
    const RGBAColor comment{0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1};
    const RGBAColor mainline{1, 0, 0, 0x80 / 255.0};
    EXPECT_EQ(overrides.light.at(ColorRoles::pgnComment), comment);
    EXPECT_EQ(overrides.dark.at(ColorRoles::pgnComment), comment);
    EXPECT_EQ(overrides.light.at(ColorRoles::pgnMainline), mainline);
    EXPECT_FALSE(overrides.light.count(ColorRoles::pgnNAG));
    const UserDefaults after = h.reread();
    EXPECT_FALSE(after.contains("ui_pgnCommentColor"));
    EXPECT_FALSE(after.contains("ui_pgnMoveTextColor"));
    EXPECT_EQ(after.optString("ui_pgnNAGColor"), QStringLiteral("not a colour")) << "tried again at the next start";
    EXPECT_EQ(ThemeOverrides::fromJSON(storedData(after, "ui_themeOverrides_v1")), overrides);
}

TEST_F(Migrations, SquareTexturesFromStoredChoicesTheLegacyKeyOrTheDefaultPair) {
    struct Row {
        const char* fixture;
        std::optional<QString> light;
        std::optional<QString> dark;
        QString storedLight;
    };
    const std::vector<Row> rows{
        {"legacy_board_texture.json", QStringLiteral("light_Pale"), QStringLiteral("dark_cinnamon"), "light_Pale"},
        {"texture_none_light.json", std::nullopt, QStringLiteral("dark_cinnamon"), "__none__"},
        {"texture_unknown_light.json", QStringLiteral("light_Pale"), QStringLiteral("dark_cinnamon"), "light_Pale"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        StoreHarness h;
        h.copySettingsFixture(row.fixture);
        AppState& state = h.make();
        EXPECT_EQ(state.boardLightSquareTexture(), row.light);
        EXPECT_EQ(state.boardDarkSquareTexture(), row.dark);
        const UserDefaults after = h.reread();
        EXPECT_EQ(after.optString("ui_boardLightSquareTexture"), row.storedLight);
    }
    // The legacy key is read, never removed.
    StoreHarness h;
    h.copySettingsFixture("legacy_board_texture.json");
    h.make();
    EXPECT_EQ(h.reread().optString("ui_boardTexture"), QStringLiteral("Cinnamon-h"));
}

TEST_F(Migrations, TheDefaultPairFollowsTheTexturesThatShip) {
    ThemeResources::setTexturesFolderForTesting(QStringLiteral(VELMORA_SOURCE_DIR "/tests/appstate/fixtures/textures/walnut_ash_maple"));
    StoreHarness h;
    AppState& state = h.make();
    EXPECT_EQ(state.boardLightSquareTexture(), QStringLiteral("light_Maple"));
    EXPECT_EQ(state.boardDarkSquareTexture(), QStringLiteral("dark_Maple"));

    // Without any light texture the light colour is written as chosen none.
    QTemporaryDir empty;
    ThemeResources::setTexturesFolderForTesting(empty.path());
    StoreHarness bare;
    AppState& second = bare.make();
    EXPECT_FALSE(second.boardLightSquareTexture());
    EXPECT_EQ(bare.reread().optString("ui_boardLightSquareTexture"), QStringLiteral("__none__"));
}

TEST_F(Migrations, AppearanceKeysAreCheckedAndThePieceSetIsWrittenEveryStart) {
    StoreHarness h;
    h.writeSettings(R"({"ui_appearanceMode": "Dark", "ui_pieceSet": "Wooden", "ui_pieceStyle": "outline",
                        "ui_boardSurroundColor": "slate", "ui_themeOverrides_v1": {"$data": "bm90IGpzb24="}})");
    AppState& state = h.make();
    EXPECT_EQ(state.appearanceMode(), AppearanceMode::system);
    EXPECT_EQ(state.pieceSet(), PieceSetName::cuernavaca);
    EXPECT_EQ(state.pieceStyle(), PieceStyleVariant::outline);
    EXPECT_EQ(state.boardSurroundColor(), BoardSurroundColorOption::slate);
    EXPECT_TRUE(state.themeOverrides().isEmpty());
    const UserDefaults after = h.reread();
    EXPECT_EQ(after.optString("ui_appearanceMode"), QStringLiteral("Dark")) << "kept until the mode is next assigned";
    EXPECT_EQ(after.optString("ui_pieceSet"), QStringLiteral("cuernavaca"));
    EXPECT_EQ(after.data("ui_themeOverrides_v1"), QByteArray("not json")) << "undecodable overrides stay stored";
}

TEST_F(Migrations, LegacyPlayerRulesBecomeOrientationRulesInOrder) {
    StoreHarness h;
    h.copySettingsFixture("legacy_orientation_rules.json");
    AppState& state = h.make();
    ASSERT_EQ(state.orientationRules().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto* rule = state.orientationRules()[i].asPlayer();
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->priority, i);
    }
    EXPECT_EQ(state.orientationRules()[1].asPlayer()->playerName, QStringLiteral("Magnus"));
    EXPECT_FALSE(state.autoOrientationEnabled());
    const UserDefaults after = h.reread();
    EXPECT_TRUE(after.contains("db_orientationRules_v1"));
    EXPECT_TRUE(after.contains("db_playerOrientationRules_v1")) << "the legacy list is left in place";
    EXPECT_FALSE(after.contains("db_autoOrientationEnabled")) << "no seeding when rules existed";
}

TEST_F(Migrations, AFreshInstallationSeedsTheOwnerRule) {
    StoreHarness h;
    h.writeSettings(R"({"rules_myPlayerName": "Carla", "analysis_mpv_white": 2})");
    AppState& state = h.make();
    ASSERT_EQ(state.orientationRules().size(), 1u);
    const auto* rule = state.orientationRules().front().asPlayer();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->playerName, QStringLiteral("Carla"));
    EXPECT_EQ(rule->multiPVWhite, 2);
    EXPECT_EQ(rule->multiPVOwner, 2);
    EXPECT_EQ(rule->notes, QStringLiteral("Seeded default: uses Owner's name"));
    EXPECT_EQ(rule->repertoireAutoLoadTarget, RepertoireAutoLoadTarget::openingBookSplitTreeByOwnerSide);
    EXPECT_EQ(state.ownerName(), QStringLiteral("Carla"));
    const UserDefaults after = h.reread();
    EXPECT_EQ(after.optString("rules_ownerName"), QStringLiteral("Carla"));
    EXPECT_EQ(after.optBool("db_autoOrientationEnabled"), false);

    // An empty stored list stays empty: the user removed the rules.
    StoreHarness emptyList;
    emptyList.copySettingsFixture("orientation_rules_empty.json");
    EXPECT_TRUE(emptyList.make().orientationRules().empty());
}

TEST_F(Migrations, UndecodableListsAreKeptAsideAndGoodElementsSurvive) {
    StoreHarness h;
    h.copySettingsFixture("undecodable_rules.json");
    const QByteArray originalRules = h.defaults().data("db_orientationRules_v1");
    const QByteArray originalPlatformRules = h.defaults().data("rules_platform_rules_v1");
    AppState& state = h.make();
    EXPECT_TRUE(state.orientationRules().empty());
    EXPECT_TRUE(state.rulesPlatformBundles().empty());
    ASSERT_EQ(state.rulesPlatformRules().size(), 2u) << "the bad element is dropped, the others kept";
    EXPECT_EQ(state.rulesPlatformRules()[0].id, QStringLiteral("r1"));
    const UserDefaults after = h.reread();
    EXPECT_EQ(after.data("db_orientationRules_v1"), originalRules) << "never overwritten by an empty list";
    EXPECT_EQ(after.data(AppState::unreadableBackupKey("db_orientationRules_v1")), originalRules);
    EXPECT_TRUE(after.contains(AppState::unreadableBackupKey("rules_platform_bundles_v1")));
    EXPECT_EQ(after.data(AppState::unreadableBackupKey("rules_platform_rules_v1")), originalPlatformRules);
    EXPECT_FALSE(after.contains("db_autoOrientationEnabled")) << "no seeding over an unreadable list";

    // A rule kept as read is written back as it was, unknown members included.
    const auto written = json_read::parse(after.data("rules_platform_rules_v1"));
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)[0]["provenance"]["source"], "seed");
}

TEST_F(Migrations, CategoriesKeepTheirGoodElementsAndAFavouritesCategory) {
    StoreHarness h;
    h.copySettingsFixture("undecodable_categories.json");
    AppState& state = h.make();
    ASSERT_EQ(state.databaseCategories().size(), 2u);
    EXPECT_EQ(state.databaseCategories()[0].kind, CategoryKind::favorites);
    EXPECT_EQ(state.databaseCategories()[1].name, QStringLiteral("Openings"));
    ASSERT_EQ(state.videoCategories().size(), 1u);
    EXPECT_EQ(state.videoCategories()[0].name, QStringLiteral("Favorites"));
    const UserDefaults after = h.reread();
    EXPECT_TRUE(after.contains(AppState::unreadableBackupKey("db_categories_v2")));
    EXPECT_EQ(after.optString(AppState::unreadableBackupKey("video_categories_v1")), QStringLiteral("a string, not data"));
}

TEST_F(Migrations, OverridesAreWrittenOncePerChangeAndTheEffectiveAppearance) {
    StoreHarness h;
    AppState& state = h.make();
    EXPECT_EQ(state.effectiveAppearanceMode(SystemColorScheme::dark), AppearanceMode::dark);
    EXPECT_EQ(state.effectiveAppearanceMode(SystemColorScheme::light), AppearanceMode::light);
    state.setAppearanceMode(AppearanceMode::light);
    EXPECT_EQ(state.effectiveAppearanceMode(SystemColorScheme::dark), AppearanceMode::light);
    state.setOverride(ColorRoles::pgnNAG, {1, 0, 0, 1}, AppearanceMode::dark);
    state.setOverride(ColorRoles::pgnNAG, {0, 1, 0, 1}, AppearanceMode::system);
    EXPECT_TRUE(state.themeOverrides().light.empty());
    EXPECT_EQ(state.themeOverrides().dark.size(), 1u);
    state.resetOverrides(AppearanceMode::system);
    EXPECT_EQ(state.themeOverrides().dark.size(), 1u);
    state.resetOverrides(std::nullopt);
    EXPECT_TRUE(state.themeOverrides().isEmpty());
    EXPECT_EQ(ThemeOverrides::fromJSON(h.reread().data("ui_themeOverrides_v1")), ThemeOverrides{});
}
