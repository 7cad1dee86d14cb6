// Every plain setting: its default, what a stored value of the wrong type gives, how stored values
// are read back at start-up (limits, ranges, write-back), and what an assignment stores.
#include <QVariant>

#include <cmath>
#include <limits>

#include "AppStateTestSupport.h"
#include "game/GameViewModel.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

const QString kTextures = QStringLiteral(VELMORA_SOURCE_DIR "/tests/appstate/fixtures/textures/standard");

class SettingsKeys : public ::testing::Test {
protected:
    void SetUp() override { ThemeResources::setTexturesFolderForTesting(kTextures); }
    void TearDown() override { ThemeResources::setTexturesFolderForTesting({}); }
};

QVariant property(AppState& state, const QString& key) {
    const auto setting = settingForKey(key);
    EXPECT_TRUE(setting) << key.toStdString();
    return setting ? state.scalar(*setting) : QVariant();
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid()) return false;
    if (!a.isValid()) return true;
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return std::abs(a.toDouble() - b.toDouble()) < 1e-12;
    return a == b;
}

std::string show(const QVariant& v) { return v.isValid() ? v.toString().toStdString() + " (" + v.typeName() + ")" : "absent"; }

struct DefaultRow {
    const char* key;
    QVariant value;
    bool writtenWhenAbsent;  // written at every start even when absent
};

// The defaults, written out here rather than taken from the store's table.
const std::vector<DefaultRow>& defaultRows() {
    static const std::vector<DefaultRow> rows{
        {"board_plan_mode_enabled", false, true},
        {"board_plan_show_variations_as_plan", false, true},
        {"board_plan_show_repertoire_flow", false, true},
        {"board_plan_repertoire_flow_ai_comment_on_jump", false, false},
        {"board_plan_repertoire_flow_show_all_pieces", false, false},
        {"board_plan_show_move_numbers", true, false},
        {"board_plan_important_squares_mode_enabled", false, false},
        {"board_plan_show_important_squares", true, false},
        {"board_plan_use_custom_count", false, false},
        {"ui_showBoardCoordinates", true, false},
        {"ui_showPreviousMoveHighlight", true, true},
        {"ui_showPreviousMoveArrow", false, false},
        {"ui_showCommentCorrespondingSquares", false, false},
        {"game_autoQueenPromotions", true, false},
        {"ui_useCircularMoveIndicator", true, false},
        {"ui_showCapturedPieces", false, true},
        {"ui_showPieceSizeOverlay", false, false},
        {"ui_explainModeEnabled", false, false},
        {"analysis_showBestMoveArrows", false, false},
        {"analysis_showSelectedMotifOverlay", true, false},
        {"analysis_showEvaluationArrows", true, false},
        {"analysis_prefer_stockfish_for_pdf_diagram_puzzles", true, false},
        {"analysis_mpv_enabled", true, false},
        {"analysis_sort_by_score", false, false},
        {"analysis_showTablebaseHints", true, false},
        {"analysis_store_only_mistakes_default", false, false},
        {"analysis_store_variations_default", false, false},
        {"analysis_remove_prev_default", true, false},
        {"analysis_remove_variations_default", false, false},
        {"analysis_include_features_default", true, false},
        {"analysis_generate_ai_error_comments", false, false},
        {"book_show_chips", true, false},
        {"book_show_chips_white", true, false},
        {"book_show_chips_black", true, false},
        {"book_autoSwitchTabBySide", true, false},
        {"db_autoOrientationEnabled", false, true},
        {"analysis_persistCurrentPositionFeatureHighlight", false, false},
        {"db_divivov_auto_backup", true, false},
        {"db_recents_expanded", true, false},
        {"video_recents_expanded", true, false},
        {"video_export_include_variations", false, false},
        {"video_export_save_to_videos_default", true, false},
        {"video_export_auto_add_to_list", true, false},
        {"ui_showPGNComments", true, false},
        {"ui_pgnMainlinePrefixBlackWithEllipsis", true, false},
        {"ui_pgnVariationBlackEllipsisInsteadOfNumber", false, false},
        {"ui_pgnBoldMainline", true, false},
        {"ui_pgnBoldVariations", false, false},
        {"ui_pgnBoldComments", false, false},
        {"ui_pgnSpeakMoves", true, false},
        {"ui_pgnWaitSpeech", false, false},
        {"ui_pgnSpeakOnlyMainline", true, false},
        {"ui_features_sortAscending", true, false},
        {"ui_features_flaggedOnly", false, false},
        {"ui_features_filterWithinMotif", false, false},
        {"ui_pdfStateRestoreEnabled", false, true},
        {"ui_bottomCollapsed", false, false},
        {"board_plan_repertoire_flow_max_depth_plies", qint64(12), false},
        {"board_plan_repertoire_flow_max_moves_per_position", qint64(3), false},
        {"board_plan_custom_count", qint64(8), false},
        {"analysis_mpv_lines", qint64(3), false},
        {"analysis_mpv_white", qint64(3), false},
        {"analysis_mpv_black", qint64(3), false},
        {"analysis_cp_filter_white", qint64(100), false},
        {"analysis_cp_filter_black", qint64(100), false},
        {"analysis_preview_plies", qint64(1), false},
        {"analysis_inaccuracy_cp", qint64(20), false},
        {"analysis_mistake_cp", qint64(50), false},
        {"analysis_blunder_cp", qint64(100), false},
        {"analysis_ignore_winning_cp", qint64(300), false},
        {"analysis_ignore_losing_cp", qint64(300), false},
        {"features_motif_high_corr_min_owner_moves", qint64(3), false},
        {"features_motif_high_corr_min_errors", qint64(2), false},
        {"analysis_variation_plies_default", qint64(6), false},
        {"book_maxApprovedChips_white", qint64(3), false},
        {"book_maxApprovedChips_black", qint64(3), false},
        {"ctg_minimum_game_count", qint64(100), false},
        {"db_divivov_backup_count", qint64(5), false},
        {"video_export_frame_size", qint64(1080), false},
        {"video_export_fps", qint64(30), false},
        {"db_binaryInitialStubLimit", qint64(100000), false},
        {"pdf_lastPageIndex", qint64(0), false},
        {"ui_columnCount", qint64(3), false},
        {"board_plan_chip_opacity", 1.0, false},
        {"features_analysis_seconds", 10.0, false},
        {"ui_boardIndicatorScale", 1.0, false},
        {"ui_boardRightReserve", 0.0, true},
        {"ui_pieceScale", 0.95, false},
        {"analysis_arrow_clear_secs", 2.0, false},
        {"piece_option_move_seconds", 10.0, false},
        {"features_motif_high_corr_min_error_rate", 0.7, false},
        {"analysis_seconds_per_move_default", 10.0, false},
        {"book_approval_threshold", 10.0, false},
        {"ctg_game_percentage_threshold", 10.0, false},
        {"ctg_performance_percentage_threshold", 2.0, false},
        {"video_export_seconds_per_move", 2.5, false},
        {"ui_pgnIndentUnitPoints", 28.0, false},
        {"ui_pgnHangingIndentMultiplier", 2.0, false},
        {"ui_pgnBulletOffsetPoints", 0.0, true},
        {"ui_pgnFontScale", 1.0, false},
        {"ui_pgnPlaybackDelaySeconds", 0.6, false},
        {"ui_gameReadingMoveDelaySeconds", 2.0, false},
        {"ui_gameReadingCommentExtraDelaySeconds", 5.0, false},
        {"ui_features_minAbsDelta", 0.0, false},
        {"ui_bottomHeightFrac", 0.25, false},
        {"ui_db_embeddedSidebarFrac", 0.3, false},
        {"ui_leftColumnBoardFrac", 0.72, false},
        {"ui_interfaceFontScale", 1.0, false},
        {"ui_analysisFontScale", 1.0, false},
        {"ui_openingTreeFontScale", 1.0, false},
        {"ui_openingTreeStatsFontSize", 14.0, false},
        {"ui_openingTreeCommentFontSize", 22.0, false},
        {"ui_openingBookFontScale", 1.0, false},
        {"analysis_evalColumnWidthScale", 1.0, false},
        {"rules_ownerName", QString(), false},
        {"rules_platform_seed_set_id", QString(), false},
        {"ui_features_sortKey", QStringLiteral("ply"), false},
        {"ui_features_sideFilter", QStringLiteral("all"), false},
        {"analysis_pinnedCurrentPositionMotifRawValue", QVariant(), false},
        {"db_divivov_path", QVariant(), false},
        {"db_empty_pgn_path", QVariant(), false},
        {"ui_features_motifFilter", QVariant(), false},
    };
    return rows;
}

// A value of another type than the setting's.
QVariant wrongTyped(const QVariant& rightTyped) {
    switch (rightTyped.typeId()) {
    case QMetaType::Bool: return QStringLiteral("true");
    case QMetaType::LongLong: return 8.5;  // a fraction where an integer is expected
    case QMetaType::Double: return QStringLiteral("1.5");
    default: return qint64(5);
    }
}

}  // namespace

TEST_F(SettingsKeys, EveryPlainSettingIsInTheTableWithItsDefault) {
    ASSERT_EQ(defaultRows().size(), static_cast<std::size_t>(kSettingCount));
    StoreHarness h;
    AppState& state = h.make();
    for (const auto& row : defaultRows())
        EXPECT_TRUE(sameValue(property(state, QString::fromLatin1(row.key)), row.value))
            << row.key << ": " << show(property(state, QString::fromLatin1(row.key)));
}

TEST_F(SettingsKeys, AValueOfTheWrongTypeGivesTheDefault) {
    StoreHarness h;
    for (const auto& row : defaultRows()) h.defaults().setObject(QString::fromLatin1(row.key), wrongTyped(row.value));
    AppState& state = h.make();
    const UserDefaults after = h.reread();
    for (const auto& row : defaultRows()) {
        const QString key = QString::fromLatin1(row.key);
        EXPECT_TRUE(sameValue(property(state, key), row.value)) << row.key << ": " << show(property(state, key));
        // Only the settings written at every start replace the stored value.
        if (row.writtenWhenAbsent && key != QLatin1String("db_autoOrientationEnabled"))
            EXPECT_TRUE(sameValue(after.object(key), row.value)) << row.key << " stored " << show(after.object(key));
        else
            EXPECT_TRUE(sameValue(after.object(key), wrongTyped(row.value))) << row.key << " stored " << show(after.object(key));
    }
}

TEST_F(SettingsKeys, StoredValuesAreReadBackByTheirRule) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, QVariant>> stored;
        std::vector<std::pair<const char*, QVariant>> value;      // by key
        std::vector<std::pair<const char*, QVariant>> afterStart;  // invalid: absent
    };
    const QVariant absent;
    const std::vector<Row> rows{
        {"initial value kept out of range", {{"board_plan_repertoire_flow_max_depth_plies", qint64(500)}},
         {{"board_plan_repertoire_flow_max_depth_plies", qint64(500)}}, {{"board_plan_repertoire_flow_max_depth_plies", qint64(500)}}},
        {"plan mode forced off", {{"board_plan_mode_enabled", true}}, {{"board_plan_mode_enabled", false}},
         {{"board_plan_mode_enabled", false}}},
        {"indicator scale limited", {{"ui_boardIndicatorScale", 5.0}}, {{"ui_boardIndicatorScale", 2.0}}, {{"ui_boardIndicatorScale", 2.0}}},
        {"indicator scale zero ignored", {{"ui_boardIndicatorScale", 0.0}}, {{"ui_boardIndicatorScale", 1.0}}, {{"ui_boardIndicatorScale", 0.0}}},
        {"right reserve limited", {{"ui_boardRightReserve", 500.0}}, {{"ui_boardRightReserve", 420.0}}, {{"ui_boardRightReserve", 420.0}}},
        {"piece scale limited at load", {{"ui_pieceScale", 2.0}}, {{"ui_pieceScale", 1.1}}, {{"ui_pieceScale", 1.1}}},
        {"negative piece scale ignored", {{"ui_pieceScale", -1.0}}, {{"ui_pieceScale", 0.95}}, {{"ui_pieceScale", -1.0}}},
        {"features seconds read twice", {{"features_analysis_seconds", 200.0}}, {{"features_analysis_seconds", 120.0}},
         {{"features_analysis_seconds", 120.0}}},
        {"integer read as a double", {{"features_analysis_seconds", qint64(30)}}, {{"features_analysis_seconds", 30.0}},
         {{"features_analysis_seconds", 30.0}}},
        {"threshold limited", {{"analysis_blunder_cp", qint64(6000)}, {"analysis_mistake_cp", qint64(-10)}},
         {{"analysis_blunder_cp", qint64(5000)}, {"analysis_mistake_cp", qint64(0)}},
         {{"analysis_blunder_cp", qint64(5000)}, {"analysis_mistake_cp", qint64(0)}}},
        {"batch seconds initial", {{"analysis_seconds_per_move_default", 120.0}}, {{"analysis_seconds_per_move_default", 120.0}},
         {{"analysis_seconds_per_move_default", 120.0}}},
        {"preview plies out of range ignored", {{"analysis_preview_plies", qint64(11)}}, {{"analysis_preview_plies", qint64(1)}},
         {{"analysis_preview_plies", qint64(11)}}},
        {"CTG load limits narrower", {{"ctg_game_percentage_threshold", 2.0}, {"ctg_performance_percentage_threshold", 40.0}},
         {{"ctg_game_percentage_threshold", 5.0}, {"ctg_performance_percentage_threshold", 20.0}},
         {{"ctg_game_percentage_threshold", 5.0}, {"ctg_performance_percentage_threshold", 20.0}}},
        {"chip maximum initial", {{"book_maxApprovedChips_white", qint64(25)}}, {{"book_maxApprovedChips_white", qint64(25)}},
         {{"book_maxApprovedChips_white", qint64(25)}}},
        {"indent limited", {{"ui_pgnIndentUnitPoints", 200.0}, {"ui_pgnHangingIndentMultiplier", 0.5}},
         {{"ui_pgnIndentUnitPoints", 96.0}, {"ui_pgnHangingIndentMultiplier", 1.0}},
         {{"ui_pgnIndentUnitPoints", 96.0}, {"ui_pgnHangingIndentMultiplier", 1.0}}},
        {"comment delay zero kept", {{"ui_gameReadingCommentExtraDelaySeconds", 0.0}},
         {{"ui_gameReadingCommentExtraDelaySeconds", 0.0}}, {{"ui_gameReadingCommentExtraDelaySeconds", 0.0}}},
        {"column count out of range", {{"ui_columnCount", qint64(6)}}, {{"ui_columnCount", qint64(3)}}, {{"ui_columnCount", qint64(6)}}},
        {"stub limit below range", {{"db_binaryInitialStubLimit", qint64(50)}}, {{"db_binaryInitialStubLimit", qint64(100000)}},
         {{"db_binaryInitialStubLimit", qint64(100000)}}},
        {"stub limit zero", {{"db_binaryInitialStubLimit", qint64(0)}}, {{"db_binaryInitialStubLimit", qint64(100000)}},
         {{"db_binaryInitialStubLimit", qint64(0)}}},
        {"negative page ignored", {{"pdf_lastPageIndex", qint64(-1)}}, {{"pdf_lastPageIndex", qint64(0)}}, {{"pdf_lastPageIndex", qint64(-1)}}},
        {"backup count initial", {{"db_divivov_backup_count", qint64(50)}}, {{"db_divivov_backup_count", qint64(50)}},
         {{"db_divivov_backup_count", qint64(50)}}},
        {"frame size not snapped at load", {{"video_export_frame_size", qint64(1000)}}, {{"video_export_frame_size", qint64(1080)}},
         {{"video_export_frame_size", qint64(1000)}}},
        {"frame size kept", {{"video_export_frame_size", qint64(720)}}, {{"video_export_frame_size", qint64(720)}},
         {{"video_export_frame_size", qint64(720)}}},
        {"fps limited without a write", {{"video_export_fps", qint64(5)}, {"video_export_seconds_per_move", 0.2}},
         {{"video_export_fps", qint64(12)}, {"video_export_seconds_per_move", 0.5}},
         {{"video_export_fps", qint64(5)}, {"video_export_seconds_per_move", 0.2}}},
        {"fps and seconds not positive", {{"video_export_fps", qint64(0)}, {"video_export_seconds_per_move", 0.0}},
         {{"video_export_fps", qint64(30)}, {"video_export_seconds_per_move", 2.5}},
         {{"video_export_fps", qint64(0)}, {"video_export_seconds_per_move", 0.0}}},
        {"bottom height read back and limited", {{"ui_bottomHeightFrac", 0.9}}, {{"ui_bottomHeightFrac", 0.6}},
         {{"ui_bottomHeightFrac", 0.6}}},
        {"arrow clear zero", {{"analysis_arrow_clear_secs", 0.0}}, {{"analysis_arrow_clear_secs", 0.0}}, {{"analysis_arrow_clear_secs", 0.0}}},
        {"motif overlay switch", {{"analysis_showSelectedMotifOverlay", false}}, {{"analysis_showSelectedMotifOverlay", false}},
         {{"analysis_showSelectedMotifOverlay", false}}},
        {"seed set id", {{"rules_platform_seed_set_id", QStringLiteral("seed-1")}}, {{"rules_platform_seed_set_id", QStringLiteral("seed-1")}},
         {{"rules_platform_seed_set_id", QStringLiteral("seed-1")}}},
        {"owner name from the legacy key", {{"rules_myPlayerName", QStringLiteral("Carla")}}, {{"rules_ownerName", QStringLiteral("Carla")}},
         {{"rules_ownerName", QStringLiteral("Carla")}, {"rules_myPlayerName", QStringLiteral("Carla")}}},
        {"removed optional text", {{"ui_features_motifFilter", QStringLiteral("fork")}}, {{"ui_features_motifFilter", QStringLiteral("fork")}},
         {{"ui_features_motifFilter", QStringLiteral("fork")}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StoreHarness h;
        for (const auto& [key, value] : row.stored) h.defaults().setObject(QString::fromLatin1(key), value);
        AppState& state = h.make();
        for (const auto& [key, value] : row.value)
            EXPECT_TRUE(sameValue(property(state, QString::fromLatin1(key)), value))
                << key << ": " << show(property(state, QString::fromLatin1(key)));
        const UserDefaults after = h.reread();
        for (const auto& [key, value] : row.afterStart)
            EXPECT_TRUE(sameValue(after.object(QString::fromLatin1(key)), value)) << key << " stored " << show(after.object(key));
    }
}

TEST_F(SettingsKeys, AssignmentsAreLimitedAndOnlyTheLimitedValueIsStored) {
    struct Row {
        Setting setting;
        QVariant assigned;
        QVariant expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows{
        {Setting::planRepertoireFlowMaxDepthPlies, qint64(120), qint64(80)},
        {Setting::planRepertoireFlowMaxDepthPlies, qint64(-5), qint64(0)},
        {Setting::planModeCustomCount, qint64(0), qint64(1)},
        {Setting::planRepertoireFlowMaxMovesPerPosition, qint64(0), qint64(1)},
        {Setting::planChipOpacity, 0.1, 0.2},
        {Setting::planChipOpacity, 0.2, 0.2},
        {Setting::multiPVValueWhite, qint64(15), qint64(10)},
        {Setting::multiPVValueWhite, qint64(0), qint64(1)},
        {Setting::analysisSecondsPerMoveDefault, 120.0, 60.0},
        {Setting::ctgGamePercentageThreshold, 2.0, 2.0},
        {Setting::ctgPerformancePercentageThreshold, 40.0, 40.0},
        {Setting::maxApprovedBookMoveChipsWhite, qint64(25), qint64(20)},
        {Setting::diVivovBackupCount, qint64(50), qint64(20)},
        {Setting::diVivovBackupCount, qint64(0), qint64(1)},
        {Setting::videoExportFrameSize, qint64(1000), qint64(1080)},
        {Setting::videoExportFrameSize, qint64(900), qint64(720)},
        {Setting::videoExportFrameSize, qint64(1261), qint64(1440)},
        {Setting::videoExportFPS, qint64(0), qint64(12)},
        {Setting::pgnPlaybackDelaySeconds, 0.05, 0.1},
        {Setting::gameReadingMoveDelaySeconds, 31.0, 30.0},
        {Setting::columnCount, qint64(6), qint64(4)},
        {Setting::pieceScale, 3.0, 3.0},
        {Setting::leftColumnBoardFraction, 1.5, 0.98},
    };
    StoreHarness h;
    AppState& state = h.make();
    for (const Row& row : rows) {
        const SettingSpec& spec = settingSpec(row.setting);
        SCOPED_TRACE(spec.name.toStdString());
        state.assignScalar(row.setting, row.assigned);
        EXPECT_TRUE(sameValue(state.scalar(row.setting), row.expected)) << show(state.scalar(row.setting));
        EXPECT_TRUE(sameValue(state.settingsStore().object(spec.key), row.expected));
        state.flushSettings();
        EXPECT_TRUE(sameValue(UserDefaults(h.settingsPath()).object(spec.key), row.expected));
    }

    // Not a number passes the limits and lives in memory only: files never hold NaN.
    state.setBoardIndicatorScale(1.5);
    state.flushSettings();
    state.setBoardIndicatorScale(nan);
    EXPECT_TRUE(std::isnan(state.boardIndicatorScale()));
    EXPECT_TRUE(sameValue(h.reread().object(QStringLiteral("ui_boardIndicatorScale")), 1.5));

    // Optional texts remove their key.
    state.setFeaturesMotifFilter(QStringLiteral("fork"));
    state.setFeaturesMotifFilter(QString());
    state.setPinnedCurrentPositionMotifRawValue(QStringLiteral("pin"));
    state.setPinnedCurrentPositionMotifRawValue(std::nullopt);
    const UserDefaults after = h.reread();
    EXPECT_FALSE(after.contains(QStringLiteral("ui_features_motifFilter")));
    EXPECT_FALSE(after.contains(QStringLiteral("analysis_pinnedCurrentPositionMotifRawValue")));
}

TEST_F(SettingsKeys, ObserversHearAChangeOnceAndBooleansAreWrittenEvenWhenUnchanged) {
    StoreHarness h;
    AppState& state = h.make();
    state.flushSettings();
    QStringList heard;
    QObject::connect(&state, &AppState::propertyChanged, [&](const QString& name) { heard.push_back(name); });
    state.setPlanRepertoireFlowMaxDepthPlies(120);
    state.setPlanRepertoireFlowMaxDepthPlies(80);  // the limited value again: no change
    EXPECT_EQ(heard, QStringList{QStringLiteral("planRepertoireFlowMaxDepthPlies")});

    h.defaults().remove(QStringLiteral("ui_showBoardCoordinates"));
    state.setShowBoardCoordinates(true);  // same value as before
    EXPECT_EQ(h.reread().object(QStringLiteral("ui_showBoardCoordinates")), QVariant(true));
}

TEST_F(SettingsKeys, EngineSwitchAndDepthAreLoggedOnlyWhenTheyChange) {
    StoreHarness h;
    AppState& state = h.make();
    LogCapture log;
    state.setEngineEnabled(true);
    EXPECT_FALSE(log.contains("AppState.engineEnabled="));
    state.setEngineEnabled(false);
    state.setAnalysisDepth(22);
    state.setColumnCount(2);
    EXPECT_TRUE(log.contains("AppState.engineEnabled=false"));
    EXPECT_TRUE(log.contains("AppState.analysisDepth=22"));
    EXPECT_TRUE(log.contains("AppState.columnCount=2"));
    EXPECT_FALSE(h.reread().contains(QStringLiteral("engineEnabled")));
}

TEST_F(SettingsKeys, ImportantSquaresAreStoredSortedAndAnEmptySetRemovesTheKey) {
    StoreHarness h;
    h.defaults().setStringArray(QStringLiteral("board_plan_important_squares"), {"e4", "zz", "e4", "a9"});
    AppState& state = h.make();
    ASSERT_EQ(state.planImportantSquares().size(), 1u);
    EXPECT_EQ(state.planImportantSquares().front().notation(), "e4");
    state.setPlanImportantSquares({});
    EXPECT_FALSE(h.reread().contains(QStringLiteral("board_plan_important_squares")));
    state.setPlanImportantSquares({*ChessSquare::fromNotation("d5"), *ChessSquare::fromNotation("c3")});
    EXPECT_EQ(h.reread().optStringArray(QStringLiteral("board_plan_important_squares")), (QStringList{"c3", "d5"}));
}

TEST_F(SettingsKeys, AFirstRunWritesExactlyTheseKeys) {
    StoreHarness h;
    AppState& state = h.make();
    ASSERT_TRUE(pumpUntil([&] { return state.keychainLoaded(); }));
    QStringList keys = h.reread().keys();
    keys.sort();
    const QStringList expected{
        "board_plan_mode_enabled",
        "board_plan_show_repertoire_flow",
        "board_plan_show_variations_as_plan",
        "browser_autofill_profile_v1",
        "browser_bookmarks_v1",
        "browser_selected_bookmark_id",
        "db_autoOrientationEnabled",
        "db_categories_expanded",
        "db_categories_v2",
        "db_orientationRules_v1",
        "ui_boardDarkSquareTexture",
        "ui_boardLightSquareTexture",
        "ui_boardRightReserve",
        "ui_pdfStateRestoreEnabled",
        "ui_pgnBulletOffsetPoints",
        "ui_pieceSet",
        "ui_showCapturedPieces",
        "ui_showPreviousMoveHighlight",
        "video_categories_expanded",
        "video_categories_v1",
    };
    EXPECT_EQ(keys, expected);
    const UserDefaults after = h.reread();
    EXPECT_EQ(after.optString(QStringLiteral("ui_pieceSet")), QStringLiteral("cuernavaca"));
    EXPECT_EQ(after.optString(QStringLiteral("ui_boardLightSquareTexture")), QStringLiteral("light_Pale"));
    EXPECT_EQ(after.optString(QStringLiteral("ui_boardDarkSquareTexture")), QStringLiteral("dark_cinnamon"));
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_FALSE(state.activeGame());
    EXPECT_EQ(state.scratchGame().white, "Player 1");
    EXPECT_EQ(state.scratchGame().black, "Player 2");
    EXPECT_TRUE(state.scratchGame().moves.empty());
    EXPECT_FALSE(state.hasGameViewModel()) << "the game model is made on its first read";
}

TEST_F(SettingsKeys, StartUpLogsWithDebugLoggingAndMakesModelsOnFirstRead) {
    for (const bool debug : {true, false}) {
        StoreHarness h;
        if (debug) h.defaults().setBool(QStringLiteral("training_debug_logging"), true);
        LogCapture log;
        AppState& state = h.make();
        EXPECT_EQ(log.contains("AppState init"), debug);
        EXPECT_EQ(log.contains("AppState initialized - boardDisplayMode: scratch"), debug);
        EXPECT_EQ(state.trainingDebugLogging(), debug);
    }
    StoreHarness h;
    AppState& state = h.make();
    GameViewModel& model = state.gameViewModel();
    EXPECT_EQ(&state.gameViewModel(), &model);
    EXPECT_EQ(model.appState(), &state);
    EXPECT_TRUE(h.log.contains("video:attach")) << "the video player is attached to the store";
}
