#pragma once
// Every plain setting of the application state in one table: property name, user-default key,
// default, how the key is read back at start-up and what an assignment does besides writing it.
// Settings with a structured value (lists, JSON records, enumerations, textures) have their own
// code in AppState.
#include <QString>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <optional>

namespace velmora {

// How a key is read back at start-up.
struct SettingLoad {
    enum class Rule : std::uint8_t {
        // Read while the initial values form: a stored value of the right type is taken as it is
        // (no limit, no write); absent or another type: the default.
        initial,
        // Assigned through the setter (limited and written) when stored with the right type.
        whenPresent,
        // Assigned through the setter at every start: the stored value (limited to lo..hi when
        // given), or the default when the key is absent or holds another type.
        always,
        // A stored number greater than zero, limited to lo..hi, is assigned; otherwise nothing.
        positive,
        // A stored integer within lo..hi is assigned; otherwise nothing.
        inRange,
        // A stored number, limited to lo..hi, is assigned.
        clampedWhenPresent,
        // The initial value, then later a clampedWhenPresent read (lo..hi, or no limit).
        initialThenClamped,
        // Initial value: a stored number greater than zero limited to lo..hi; otherwise the default.
        initialPositiveClamped,
        // Initial value: a stored 720 or 1440 is kept; anything else gives 1080.
        initialFrameSize,
        // Read by its own start-up code (migrations).
        special,
    };
    Rule rule = Rule::initial;
    double lo = std::numeric_limits<double>::quiet_NaN();
    double hi = std::numeric_limits<double>::quiet_NaN();

    bool hasLimits() const { return lo == lo && hi == hi; }
    bool isReadWithInitialValues() const {
        return rule == Rule::initial || rule == Rule::initialThenClamped || rule == Rule::initialPositiveClamped ||
               rule == Rule::initialFrameSize;
    }
};

// What an assignment does besides writing the key.
struct SettingChange {
    enum class Rule : std::uint8_t {
        none,                 // written as assigned
        clamp,                // limited to lo..hi, only the limited value written
        snapFrameSize,        // <= 900: 720, <= 1260: 1080, else 1440
        removeWhenNone,       // an absent value removes the key
        removeWhenNoneOrEmpty // an absent value or "" removes the key
    };
    enum class Log : std::uint8_t { never, always };  // "AppState.<name>=<value>" after every assignment
    Rule rule = Rule::none;
    double lo = 0;
    double hi = 0;
    Log log = Log::never;
};

namespace setting_rules {
inline SettingLoad initial() { return {SettingLoad::Rule::initial}; }
inline SettingLoad whenPresent() { return {SettingLoad::Rule::whenPresent}; }
inline SettingLoad always() { return {SettingLoad::Rule::always}; }
inline SettingLoad always(double lo, double hi) { return {SettingLoad::Rule::always, lo, hi}; }
inline SettingLoad positive(double lo, double hi) { return {SettingLoad::Rule::positive, lo, hi}; }
inline SettingLoad inRange(double lo, double hi) { return {SettingLoad::Rule::inRange, lo, hi}; }
inline SettingLoad clampedWhenPresent(double lo, double hi) { return {SettingLoad::Rule::clampedWhenPresent, lo, hi}; }
inline SettingLoad initialThenWhenPresent() { return {SettingLoad::Rule::initialThenClamped}; }
inline SettingLoad initialThenClamped(double lo, double hi) { return {SettingLoad::Rule::initialThenClamped, lo, hi}; }
inline SettingLoad initialPositiveClamped(double lo, double hi) {
    return {SettingLoad::Rule::initialPositiveClamped, lo, hi};
}
inline SettingLoad initialFrameSize() { return {SettingLoad::Rule::initialFrameSize}; }
inline SettingLoad special() { return {SettingLoad::Rule::special}; }

inline SettingChange none() { return {}; }
inline SettingChange clamp(double lo, double hi) { return {SettingChange::Rule::clamp, lo, hi}; }
inline SettingChange clampAndLog(double lo, double hi) {
    return {SettingChange::Rule::clamp, lo, hi, SettingChange::Log::always};
}
inline SettingChange snapFrameSize() { return {SettingChange::Rule::snapFrameSize}; }
inline SettingChange removeWhenNone() { return {SettingChange::Rule::removeWhenNone}; }
inline SettingChange removeWhenNoneOrEmpty() { return {SettingChange::Rule::removeWhenNoneOrEmpty}; }
}  // namespace setting_rules

// X(name, Name, key, default, load, change)
#define VELMORA_BOOL_SETTINGS(X)                                                                                       \
    X(planModeEnabled, PlanModeEnabled, "board_plan_mode_enabled", false, initial(), none())                           \
    X(planShowVariationsAsPlan, PlanShowVariationsAsPlan, "board_plan_show_variations_as_plan", false, initial(), none()) \
    X(planShowRepertoireFlow, PlanShowRepertoireFlow, "board_plan_show_repertoire_flow", false, initial(), none())    \
    X(planRepertoireFlowAICommentOnJump, PlanRepertoireFlowAICommentOnJump,                                            \
      "board_plan_repertoire_flow_ai_comment_on_jump", false, initial(), none())                                       \
    X(planRepertoireFlowShowAllPieces, PlanRepertoireFlowShowAllPieces, "board_plan_repertoire_flow_show_all_pieces",  \
      false, initial(), none())                                                                                        \
    X(planShowMoveNumbers, PlanShowMoveNumbers, "board_plan_show_move_numbers", true, initial(), none())              \
    X(planImportantSquaresModeEnabled, PlanImportantSquaresModeEnabled, "board_plan_important_squares_mode_enabled",   \
      false, initial(), none())                                                                                        \
    X(planShowImportantSquares, PlanShowImportantSquares, "board_plan_show_important_squares", true, initial(), none()) \
    X(planModeUseCustomCount, PlanModeUseCustomCount, "board_plan_use_custom_count", false, initial(), none())        \
    X(showBoardCoordinates, ShowBoardCoordinates, "ui_showBoardCoordinates", true, whenPresent(), none())             \
    X(showPreviousMoveHighlight, ShowPreviousMoveHighlight, "ui_showPreviousMoveHighlight", true, always(), none())   \
    X(showPreviousMoveArrow, ShowPreviousMoveArrow, "ui_showPreviousMoveArrow", false, whenPresent(), none())         \
    X(showCommentCorrespondingSquares, ShowCommentCorrespondingSquares, "ui_showCommentCorrespondingSquares", false,   \
      initial(), none())                                                                                               \
    X(autoQueenPromotions, AutoQueenPromotions, "game_autoQueenPromotions", true, initial(), none())                   \
    X(useCircularMoveIndicator, UseCircularMoveIndicator, "ui_useCircularMoveIndicator", true, whenPresent(), none())  \
    X(showCapturedPieces, ShowCapturedPieces, "ui_showCapturedPieces", false, always(), none())                       \
    X(showPieceSizeOverlay, ShowPieceSizeOverlay, "ui_showPieceSizeOverlay", false, whenPresent(), none())            \
    X(isExplainModeEnabled, IsExplainModeEnabled, "ui_explainModeEnabled", false, initial(), none())                  \
    X(showBestMoveArrows, ShowBestMoveArrows, "analysis_showBestMoveArrows", false, whenPresent(), none())            \
    X(showSelectedMotifOverlay, ShowSelectedMotifOverlay, "analysis_showSelectedMotifOverlay", true,                  \
      initialThenWhenPresent(), none())                                                                                \
    X(showEvaluationArrows, ShowEvaluationArrows, "analysis_showEvaluationArrows", true, whenPresent(), none())       \
    X(analysisPreferStockfishForDiagramPuzzles, AnalysisPreferStockfishForDiagramPuzzles,                              \
      "analysis_prefer_stockfish_for_pdf_diagram_puzzles", true, initial(), none())                                    \
    X(analysisDefaultMultiPVEnabled, AnalysisDefaultMultiPVEnabled, "analysis_mpv_enabled", true, whenPresent(), none()) \
    X(analysisSortByScore, AnalysisSortByScore, "analysis_sort_by_score", false, whenPresent(), none())               \
    X(analysisShowTablebaseHints, AnalysisShowTablebaseHints, "analysis_showTablebaseHints", true, whenPresent(), none()) \
    X(analysisStoreOnlyMistakesDefault, AnalysisStoreOnlyMistakesDefault, "analysis_store_only_mistakes_default",      \
      false, whenPresent(), none())                                                                                    \
    X(analysisStoreVariationsDefault, AnalysisStoreVariationsDefault, "analysis_store_variations_default", false,      \
      whenPresent(), none())                                                                                           \
    X(analysisRemovePrevDefault, AnalysisRemovePrevDefault, "analysis_remove_prev_default", true, whenPresent(), none()) \
    X(analysisRemoveVariationsDefault, AnalysisRemoveVariationsDefault, "analysis_remove_variations_default", false,   \
      whenPresent(), none())                                                                                           \
    X(analysisIncludeFeaturesDefault, AnalysisIncludeFeaturesDefault, "analysis_include_features_default", true,       \
      whenPresent(), none())                                                                                           \
    X(analysisGenerateAIErrorComments, AnalysisGenerateAIErrorComments, "analysis_generate_ai_error_comments", false,  \
      special(), none())                                                                                               \
    X(showBookMoveChips, ShowBookMoveChips, "book_show_chips", true, special(), none())                                 \
    X(showWhiteBookMoveChips, ShowWhiteBookMoveChips, "book_show_chips_white", true, special(), none())                \
    X(showBlackBookMoveChips, ShowBlackBookMoveChips, "book_show_chips_black", true, special(), none())                \
    X(openingBookAutoSwitchTabBySide, OpeningBookAutoSwitchTabBySide, "book_autoSwitchTabBySide", true, whenPresent(), \
      none())                                                                                                          \
    X(autoOrientationEnabled, AutoOrientationEnabled, "db_autoOrientationEnabled", false, special(), none())          \
    X(persistCurrentPositionFeatureHighlight, PersistCurrentPositionFeatureHighlight,                                  \
      "analysis_persistCurrentPositionFeatureHighlight", false, initial(), none())                                      \
    X(autoBackupDiVivov, AutoBackupDiVivov, "db_divivov_auto_backup", true, initial(), none())                         \
    X(isRecentsCategoryExpanded, IsRecentsCategoryExpanded, "db_recents_expanded", true, whenPresent(), none())        \
    X(isVideoRecentsCategoryExpanded, IsVideoRecentsCategoryExpanded, "video_recents_expanded", true, whenPresent(),    \
      none())                                                                                                          \
    X(videoExportIncludeVariations, VideoExportIncludeVariations, "video_export_include_variations", false, initial(), \
      none())                                                                                                          \
    X(videoExportSaveToVideosFolderByDefault, VideoExportSaveToVideosFolderByDefault,                                  \
      "video_export_save_to_videos_default", true, initial(), none())                                                  \
    X(videoExportAutoAddToVideoList, VideoExportAutoAddToVideoList, "video_export_auto_add_to_list", true, initial(),  \
      none())                                                                                                          \
    X(showPGNComments, ShowPGNComments, "ui_showPGNComments", true, whenPresent(), none())                             \
    X(pgnMainlinePrefixBlackWithEllipsis, PgnMainlinePrefixBlackWithEllipsis, "ui_pgnMainlinePrefixBlackWithEllipsis", \
      true, whenPresent(), none())                                                                                     \
    X(pgnVariationBlackEllipsisInsteadOfNumber, PgnVariationBlackEllipsisInsteadOfNumber,                              \
      "ui_pgnVariationBlackEllipsisInsteadOfNumber", false, whenPresent(), none())                                     \
    X(pgnBoldMainline, PgnBoldMainline, "ui_pgnBoldMainline", true, whenPresent(), none())                             \
    X(pgnBoldVariations, PgnBoldVariations, "ui_pgnBoldVariations", false, whenPresent(), none())                      \
    X(pgnBoldComments, PgnBoldComments, "ui_pgnBoldComments", false, whenPresent(), none())                            \
    X(speakMovesDuringPGNPlayback, SpeakMovesDuringPGNPlayback, "ui_pgnSpeakMoves", true, whenPresent(), none())       \
    X(pgnWaitForSpeechToFinish, PgnWaitForSpeechToFinish, "ui_pgnWaitSpeech", false, whenPresent(), none())            \
    X(speakOnlyMainlineDuringPGNPlayback, SpeakOnlyMainlineDuringPGNPlayback, "ui_pgnSpeakOnlyMainline", true,         \
      whenPresent(), none())                                                                                           \
    X(featuresSortAscending, FeaturesSortAscending, "ui_features_sortAscending", true, initial(), none())              \
    X(featuresFlaggedOnly, FeaturesFlaggedOnly, "ui_features_flaggedOnly", false, initial(), none())                   \
    X(featuresFilterWithinMotif, FeaturesFilterWithinMotif, "ui_features_filterWithinMotif", false, initial(), none()) \
    X(pdfStateRestoreEnabled, PdfStateRestoreEnabled, "ui_pdfStateRestoreEnabled", false, always(), none())           \
    X(bottomCollapsed, BottomCollapsed, "ui_bottomCollapsed", false, whenPresent(), none())

#define VELMORA_INT_SETTINGS(X)                                                                                        \
    X(planRepertoireFlowMaxDepthPlies, PlanRepertoireFlowMaxDepthPlies, "board_plan_repertoire_flow_max_depth_plies",  \
      12, initial(), clamp(0, 80))                                                                                     \
    X(planRepertoireFlowMaxMovesPerPosition, PlanRepertoireFlowMaxMovesPerPosition,                                    \
      "board_plan_repertoire_flow_max_moves_per_position", 3, initial(), clamp(1, 20))                                 \
    X(planModeCustomCount, PlanModeCustomCount, "board_plan_custom_count", 8, initial(), clamp(1, 200))                \
    X(analysisDefaultMultiPVLines, AnalysisDefaultMultiPVLines, "analysis_mpv_lines", 3, inRange(1, 10), none())      \
    X(multiPVValueWhite, MultiPVValueWhite, "analysis_mpv_white", 3, special(), clamp(1, 10))                          \
    X(multiPVValueBlack, MultiPVValueBlack, "analysis_mpv_black", 3, special(), clamp(1, 10))                          \
    X(centipawnFilterWhite, CentipawnFilterWhite, "analysis_cp_filter_white", 100, clampedWhenPresent(0, 9999),        \
      clamp(0, 9999))                                                                                                  \
    X(centipawnFilterBlack, CentipawnFilterBlack, "analysis_cp_filter_black", 100, clampedWhenPresent(0, 9999),        \
      clamp(0, 9999))                                                                                                  \
    X(analysisPreviewPlies, AnalysisPreviewPlies, "analysis_preview_plies", 1, inRange(1, 10), none())                 \
    X(analysisInaccuracyCp, AnalysisInaccuracyCp, "analysis_inaccuracy_cp", 20, clampedWhenPresent(0, 5000),           \
      clamp(0, 5000))                                                                                                  \
    X(analysisMistakeCp, AnalysisMistakeCp, "analysis_mistake_cp", 50, clampedWhenPresent(0, 5000), clamp(0, 5000))    \
    X(analysisBlunderCp, AnalysisBlunderCp, "analysis_blunder_cp", 100, clampedWhenPresent(0, 5000), clamp(0, 5000))   \
    X(analysisIgnoreWinningCp, AnalysisIgnoreWinningCp, "analysis_ignore_winning_cp", 300,                             \
      clampedWhenPresent(0, 5000), clamp(0, 5000))                                                                     \
    X(analysisIgnoreLosingCp, AnalysisIgnoreLosingCp, "analysis_ignore_losing_cp", 300, clampedWhenPresent(0, 5000),   \
      clamp(0, 5000))                                                                                                  \
    X(motifHighCorrelationMinOwnerMoves, MotifHighCorrelationMinOwnerMoves, "features_motif_high_corr_min_owner_moves", \
      3, clampedWhenPresent(1, 200), clamp(1, 200))                                                                    \
    X(motifHighCorrelationMinErrors, MotifHighCorrelationMinErrors, "features_motif_high_corr_min_errors", 2,          \
      clampedWhenPresent(1, 100), clamp(1, 100))                                                                       \
    X(analysisVariationPliesDefault, AnalysisVariationPliesDefault, "analysis_variation_plies_default", 6,             \
      inRange(1, 12), clamp(1, 12))                                                                                    \
    X(maxApprovedBookMoveChipsWhite, MaxApprovedBookMoveChipsWhite, "book_maxApprovedChips_white", 3, initial(),       \
      clamp(0, 20))                                                                                                    \
    X(maxApprovedBookMoveChipsBlack, MaxApprovedBookMoveChipsBlack, "book_maxApprovedChips_black", 3, initial(),       \
      clamp(0, 20))                                                                                                    \
    X(ctgMinimumGameCount, CtgMinimumGameCount, "ctg_minimum_game_count", 100, clampedWhenPresent(0, 10000),           \
      clamp(0, 10000))                                                                                                 \
    X(diVivovBackupCount, DiVivovBackupCount, "db_divivov_backup_count", 5, initial(), clamp(1, 20))                   \
    X(videoExportFrameSize, VideoExportFrameSize, "video_export_frame_size", 1080, initialFrameSize(), snapFrameSize()) \
    X(videoExportFPS, VideoExportFPS, "video_export_fps", 30, initialPositiveClamped(12, 60), clamp(12, 60))           \
    X(binaryInitialStubLimit, BinaryInitialStubLimit, "db_binaryInitialStubLimit", 100000, positive(100000, 500000),   \
      clamp(100000, 500000))                                                                                           \
    X(lastPdfPageIndex, LastPdfPageIndex, "pdf_lastPageIndex", 0, inRange(0, 2147483647.0), none())                   \
    X(columnCount, ColumnCount, "ui_columnCount", 3, inRange(1, 4), clampAndLog(1, 4))

#define VELMORA_DOUBLE_SETTINGS(X)                                                                                     \
    X(planChipOpacity, PlanChipOpacity, "board_plan_chip_opacity", 1.0, initial(), clamp(0.2, 1.0))                    \
    X(featuresAnalysisSeconds, FeaturesAnalysisSeconds, "features_analysis_seconds", 10.0,                             \
      initialThenClamped(0.5, 120), clamp(0.5, 120))                                                                   \
    X(boardIndicatorScale, BoardIndicatorScale, "ui_boardIndicatorScale", 1.0, positive(0.75, 2.0), clamp(0.75, 2.0)) \
    X(boardRightReserve, BoardRightReserve, "ui_boardRightReserve", 0.0, always(0, 420), clamp(0, 420))              \
    X(pieceScale, PieceScale, "ui_pieceScale", 0.95, positive(0.8, 1.1), none())                                       \
    X(analysisArrowClearSeconds, AnalysisArrowClearSeconds, "analysis_arrow_clear_secs", 2.0, whenPresent(), none())  \
    X(pieceOptionMoveAnalysisSeconds, PieceOptionMoveAnalysisSeconds, "piece_option_move_seconds", 10.0, initial(),    \
      clamp(2, 10))                                                                                                    \
    X(motifHighCorrelationMinErrorRate, MotifHighCorrelationMinErrorRate, "features_motif_high_corr_min_error_rate",   \
      0.7, clampedWhenPresent(0, 1), clamp(0, 1))                                                                      \
    X(analysisSecondsPerMoveDefault, AnalysisSecondsPerMoveDefault, "analysis_seconds_per_move_default", 10.0,        \
      initial(), clamp(0.5, 60))                                                                                       \
    X(bookMoveApprovalThreshold, BookMoveApprovalThreshold, "book_approval_threshold", 10.0,                           \
      clampedWhenPresent(0, 100), clamp(0, 100))                                                                       \
    X(ctgGamePercentageThreshold, CtgGamePercentageThreshold, "ctg_game_percentage_threshold", 10.0,                   \
      clampedWhenPresent(5, 50), clamp(0, 50))                                                                         \
    X(ctgPerformancePercentageThreshold, CtgPerformancePercentageThreshold, "ctg_performance_percentage_threshold",   \
      2.0, clampedWhenPresent(0, 20), clamp(0, 100))                                                                   \
    X(videoExportSecondsPerMove, VideoExportSecondsPerMove, "video_export_seconds_per_move", 2.5,                      \
      initialPositiveClamped(0.5, 8), clamp(0.5, 8))                                                                   \
    X(pgnIndentUnitPoints, PgnIndentUnitPoints, "ui_pgnIndentUnitPoints", 28.0, positive(8, 96), clamp(8, 96))         \
    X(pgnHangingIndentMultiplier, PgnHangingIndentMultiplier, "ui_pgnHangingIndentMultiplier", 2.0, positive(1, 4),    \
      clamp(1, 4))                                                                                                     \
    X(pgnBulletOffsetPoints, PgnBulletOffsetPoints, "ui_pgnBulletOffsetPoints", 0.0, always(0, 96), clamp(0, 96))     \
    X(pgnFontScale, PgnFontScale, "ui_pgnFontScale", 1.0, positive(0.6, 2.5), clamp(0.6, 2.5))                         \
    X(pgnPlaybackDelaySeconds, PgnPlaybackDelaySeconds, "ui_pgnPlaybackDelaySeconds", 0.6, positive(0.1, 30),          \
      clamp(0.1, 30))                                                                                                  \
    X(gameReadingMoveDelaySeconds, GameReadingMoveDelaySeconds, "ui_gameReadingMoveDelaySeconds", 2.0,                 \
      positive(0.5, 30), clamp(0.5, 30))                                                                               \
    X(gameReadingCommentExtraDelaySeconds, GameReadingCommentExtraDelaySeconds,                                        \
      "ui_gameReadingCommentExtraDelaySeconds", 5.0, clampedWhenPresent(0, 30), clamp(0, 30))                          \
    X(featuresMinAbsDelta, FeaturesMinAbsDelta, "ui_features_minAbsDelta", 0.0, initial(), none())                    \
    X(bottomHeightFraction, BottomHeightFraction, "ui_bottomHeightFrac", 0.25, clampedWhenPresent(0, 0.6),             \
      clamp(0, 0.6))                                                                                                   \
    X(dbEmbeddedSidebarFraction, DbEmbeddedSidebarFraction, "ui_db_embeddedSidebarFrac", 0.3, positive(0, 0.98),       \
      clamp(0, 0.98))                                                                                                  \
    X(leftColumnBoardFraction, LeftColumnBoardFraction, "ui_leftColumnBoardFrac", 0.72, positive(0.02, 0.98),          \
      clamp(0.02, 0.98))                                                                                               \
    X(interfaceFontScale, InterfaceFontScale, "ui_interfaceFontScale", 1.0, positive(0.6, 2.5), clamp(0.6, 2.5))       \
    X(analysisFontScale, AnalysisFontScale, "ui_analysisFontScale", 1.0, positive(0.6, 2.5), clamp(0.6, 2.5))          \
    X(openingTreeFontScale, OpeningTreeFontScale, "ui_openingTreeFontScale", 1.0, positive(0.6, 2.5), clamp(0.6, 2.5)) \
    X(openingTreeStatsFontSize, OpeningTreeStatsFontSize, "ui_openingTreeStatsFontSize", 14.0, positive(10, 24),       \
      clamp(10, 24))                                                                                                   \
    X(openingTreeCommentFontSize, OpeningTreeCommentFontSize, "ui_openingTreeCommentFontSize", 22.0, positive(14, 32), \
      clamp(14, 32))                                                                                                   \
    X(openingBookFontScale, OpeningBookFontScale, "ui_openingBookFontScale", 1.0, positive(0.6, 2.5), clamp(0.6, 2.5)) \
    X(analysisEvalColumnWidthScale, AnalysisEvalColumnWidthScale, "analysis_evalColumnWidthScale", 1.0,                \
      positive(0.8, 3.0), clamp(0.8, 3.0))

#define VELMORA_TEXT_SETTINGS(X)                                                                                       \
    X(ownerName, OwnerName, "rules_ownerName", QString(), special(), none())                                          \
    X(rulesPlatformSeedSetID, RulesPlatformSeedSetID, "rules_platform_seed_set_id", QString(), whenPresent(), none()) \
    X(featuresSortKey, FeaturesSortKey, "ui_features_sortKey", QStringLiteral("ply"), initial(), none())               \
    X(featuresSideFilter, FeaturesSideFilter, "ui_features_sideFilter", QStringLiteral("all"), initial(), none())

#define VELMORA_OPTIONAL_TEXT_SETTINGS(X)                                                                              \
    X(pinnedCurrentPositionMotifRawValue, PinnedCurrentPositionMotifRawValue,                                          \
      "analysis_pinnedCurrentPositionMotifRawValue", std::nullopt, initial(), removeWhenNone())                        \
    X(diVivovPath, DiVivovPath, "db_divivov_path", std::nullopt, initial(), removeWhenNone())                          \
    X(emptyPGNPath, EmptyPGNPath, "db_empty_pgn_path", std::nullopt, initial(), removeWhenNone())                     \
    X(featuresMotifFilter, FeaturesMotifFilter, "ui_features_motifFilter", std::nullopt, initial(),                   \
      removeWhenNoneOrEmpty())

enum class Setting : std::uint16_t {
#define VELMORA_SETTING_ENUM(name, ...) name,
    VELMORA_BOOL_SETTINGS(VELMORA_SETTING_ENUM) VELMORA_INT_SETTINGS(VELMORA_SETTING_ENUM)
        VELMORA_DOUBLE_SETTINGS(VELMORA_SETTING_ENUM) VELMORA_TEXT_SETTINGS(VELMORA_SETTING_ENUM)
            VELMORA_OPTIONAL_TEXT_SETTINGS(VELMORA_SETTING_ENUM)
#undef VELMORA_SETTING_ENUM
                count
};
inline constexpr int kSettingCount = static_cast<int>(Setting::count);

enum class SettingKind : std::uint8_t { boolean, integer, real, text, optionalText };

struct SettingSpec {
    Setting setting;
    QString name;  // the property's name, as published
    QString key;   // its user-default key
    SettingKind kind;
    QVariant defaultValue;  // invalid for an absent optional text
    SettingLoad load;
    SettingChange change;
};

const SettingSpec& settingSpec(Setting setting);
// Every plain setting, in table order.
const SettingSpec* allSettingSpecs();
std::optional<Setting> settingForKey(const QString& key);

}  // namespace velmora
