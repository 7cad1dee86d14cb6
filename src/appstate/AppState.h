#pragma once
// The application's central store. Every pane, menu command, tool and view model reads it: the
// user's settings (each under its fixed user-default key), the game the board shows (the active
// database game or the scratch game), the databases selected per pane, the working database,
// recent files and categories, progress of long jobs, motif selections, explain mode, the shared
// opening-tree state, and the play sessions (engine against engine, against an engine, Lichess).
//
// One instance lives on the GUI thread for the whole run. Every change of a published value is
// announced by propertyChanged(name) with the property's name. Settings are written to the user
// defaults on every assignment; the writes reach the file from a background thread (see
// SettingsStore), so a drag that assigns a fraction thousands of times writes it a few times.
//
// The implementation is split by area: AppState.cpp (construction and start-up),
// AppStateSettings.cpp (the settings rule and the plain settings), AppStateAppearance.cpp,
// AppStateRules.cpp, AppStateLibrary.cpp (recent files, categories, My Games),
// AppStateBrowser.cpp (video, browser, autofill), AppStateGames.cpp (displayed game, panes,
// working database), AppStateSessions.cpp, AppStateMotifs.cpp (progress, motif overlays, motif
// examples, research sources), AppStateExplain.cpp and AppStateOpeningTree.cpp.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <array>
#include <concepts>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

#include "appstate/AppStateServices.h"
#include "appstate/AppStateTypes.h"
#include "appstate/BrowserRecords.h"
#include "appstate/ColorPalette.h"
#include "appstate/ExplainMode.h"
#include "appstate/GameLoadRules.h"
#include "appstate/LibraryRecords.h"
#include "appstate/MotifSelections.h"
#include "appstate/OpeningTreeIndex.h"
#include "appstate/ProgressRecords.h"
#include "appstate/SettingsCatalog.h"
#include "appstate/SettingsStore.h"
#include "appstate/SystemAppearance.h"
#include "appstate/ThemeOverrides.h"
#include "appstate/TrainingSettings.h"
#include "chess/ChessGame.h"
#include "database/ChessDatabase.h"
#include "dbformat/FileLoadActivity.h"
#include "engine/EngineUtilities.h"
#include "game/GameHosts.h"
#include "game/GameViewModel.h"
#include "notation/SpeechText.h"
#include "platform/Clock.h"
#include "platform/KeychainService.h"
#include "platform/ServiceStandIns.h"

namespace velmora {

class DatabaseModificationTracker;
class DatabaseService;
class SecretStore;
class UserDefaults;

// How many plies can be stepped through: the moves, else a positive cached count, else 0 for a
// blank PGN text, else the mainline moves replayed from the PGN text.
int navigablePlyCount(const ChessGame& game);

class AppState : public AppStateAccess, public GameAppState {
    Q_OBJECT

public:
    // What the store is built on. standard() is the application's: the standard user defaults,
    // the shared database service and tracker, the engine registry, the keychain.
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        DatabaseService* databaseService = nullptr;
        DatabaseModificationTracker* modificationTracker = nullptr;
        EngineRegistryAccess engines;
        AppStateServices services;
        KeychainService keychain;
        // A keychain call that takes longer gives the keychain up for the session.
        std::chrono::milliseconds keychainTimeout{3000};
        // Quiet time before the settings writer writes a burst of assignments.
        std::chrono::milliseconds settingsCoalesce{40};
        static Dependencies standard();
    };

    explicit AppState(Dependencies dependencies = Dependencies::standard(), QObject* parent = nullptr);
    ~AppState() override;

    // ----- the settings store --------------------------------------------------------------------
    SettingsStore& settingsStore() { return *store_; }
    // Writes every pending setting to the user defaults' file (quit, tests).
    void flushSettings();
    // Waits until the keychain calls made so far have finished and delivered (tests, quit).
    void waitForKeychain();
    bool keychainLoaded() const { return keychainLoaded_; }

    // ----- plain settings (the table in SettingsCatalog.h) ---------------------------------------
#define VELMORA_BOOL_ACCESSORS(name, Name, ...) \
    bool name() const { return scalar(Setting::name).toBool(); } \
    void set##Name(bool value) { assignScalar(Setting::name, QVariant(value)); }
#define VELMORA_INT_ACCESSORS(name, Name, ...) \
    int name() const { return static_cast<int>(scalar(Setting::name).toLongLong()); } \
    void set##Name(qint64 value) { assignScalar(Setting::name, QVariant(value)); }
#define VELMORA_DOUBLE_ACCESSORS(name, Name, ...) \
    double name() const { return scalar(Setting::name).toDouble(); } \
    void set##Name(double value) { assignScalar(Setting::name, QVariant(value)); }
#define VELMORA_TEXT_ACCESSORS(name, Name, ...) \
    QString name() const { return scalar(Setting::name).toString(); } \
    void set##Name(const QString& value) { assignScalar(Setting::name, QVariant(value)); }
#define VELMORA_OPTIONAL_TEXT_ACCESSORS(name, Name, ...) \
    std::optional<QString> name() const { return optionalText(Setting::name); } \
    void set##Name(const std::optional<QString>& value) { \
        assignScalar(Setting::name, value ? QVariant(*value) : QVariant()); \
    }
    VELMORA_BOOL_SETTINGS(VELMORA_BOOL_ACCESSORS)
    VELMORA_INT_SETTINGS(VELMORA_INT_ACCESSORS)
    VELMORA_DOUBLE_SETTINGS(VELMORA_DOUBLE_ACCESSORS)
    VELMORA_TEXT_SETTINGS(VELMORA_TEXT_ACCESSORS)
    VELMORA_OPTIONAL_TEXT_SETTINGS(VELMORA_OPTIONAL_TEXT_ACCESSORS)
#undef VELMORA_BOOL_ACCESSORS
#undef VELMORA_INT_ACCESSORS
#undef VELMORA_DOUBLE_ACCESSORS
#undef VELMORA_TEXT_ACCESSORS
#undef VELMORA_OPTIONAL_TEXT_ACCESSORS

    // Any plain setting by its table entry (settings pages, tests).
    QVariant scalar(Setting setting) const { return scalars_[static_cast<std::size_t>(setting)]; }
    void assignScalar(Setting setting, QVariant value);

    // ----- board, plan mode and board layout (not persisted unless named) -------------------------
    // Stored as the sorted square names; an empty set removes the key.
    const std::vector<ChessSquare>& planImportantSquares() const { return planImportantSquares_; }
    void setPlanImportantSquares(std::vector<ChessSquare> squares);
    bool engineEnabled() const { return engineEnabled_; }
    void setEngineEnabled(bool enabled);
    int analysisDepth() const { return analysisDepth_; }
    void setAnalysisDepth(int depth);

    struct SetupSession {
        QString originalFEN;
        QString workingFEN;
        CastlingRights castlingRights;
        std::optional<ChessSquare> enPassantTarget;
        QStringList validationErrors;
    };
    // A plan track as the board last drew it (the board owns the step records).
    struct PlanOverlaySnapshotTrack {
        QString id;
        ChessSquare startSquare;
        ChessPiece piece;
        std::vector<ChessSquare> steps;
        std::optional<int> capturedAt;
        std::optional<int> finalStep;
        bool hasFutureAction = false;
        std::optional<int> variationColorIndex;
        std::optional<Uuid> variationId;
        friend bool operator==(const PlanOverlaySnapshotTrack&, const PlanOverlaySnapshotTrack&) = default;
    };
    using FileImporterResult = std::variant<QList<QUrl>, QString /* error */>;

    // ----- appearance ---------------------------------------------------------------------------
    AppearanceMode appearanceMode() const { return appearanceMode_; }
    void setAppearanceMode(AppearanceMode mode);
    const ThemeOverrides& themeOverrides() const { return themeOverrides_; }
    void setThemeOverrides(ThemeOverrides overrides);
    PieceSetName pieceSet() const { return pieceSet_; }
    void setPieceSet(PieceSetName set);
    PieceStyleVariant pieceStyle() const { return pieceStyle_; }
    void setPieceStyle(PieceStyleVariant style);
    const std::optional<QString>& boardLightSquareTexture() const { return boardLightSquareTexture_; }
    void setBoardLightSquareTexture(std::optional<QString> name);
    const std::optional<QString>& boardDarkSquareTexture() const { return boardDarkSquareTexture_; }
    void setBoardDarkSquareTexture(std::optional<QString> name);
    BoardSurroundColorOption boardSurroundColor() const { return boardSurroundColor_; }
    void setBoardSurroundColor(BoardSurroundColorOption option);
    // light or dark as chosen; for system, the desktop's preference.
    AppearanceMode effectiveAppearanceMode(SystemColorScheme scheme) const;
    AppearanceMode effectiveAppearanceMode() const;
    // The palette of the effective appearance with the user's overrides of that appearance laid
    // over it. Views ask on every paint: it is built once per appearance and change of overrides.
    std::shared_ptr<const ColorPalette> palette(SystemColorScheme scheme) const;
    // A role's colour (opaque black for a role the palette lacks).
    DisplayColor color(const ColorRole& role, SystemColorScheme scheme) const;
    // The panel around the board and the labels drawn on it.
    DisplayColor boardSurroundPanelColor(SystemColorScheme scheme) const;
    DisplayColor boardSurroundLabelColor(SystemColorScheme scheme) const;
    ChessTheme theme() const { return ChessTheme::classic; }
    // Sets one role's colour in the light or dark overrides (nothing for system).
    void setOverride(const ColorRole& role, const RGBAColor& color, AppearanceMode mode);
    // Empties the light or dark overrides, or both for none; nothing for system.
    void resetOverrides(std::optional<AppearanceMode> mode);

    // ----- explain mode and help guide ------------------------------------------------------------
    const std::optional<ExplainableActionRequest>& pendingExplainableAction() const { return pendingExplainableAction_; }
    void setPendingExplainableAction(std::optional<ExplainableActionRequest> request);
    // Switching on shows the introduction once (source: where the switch was).
    void setExplainModeEnabled(bool enabled, ExplainActionSource source);
    // The interception protocol: runs the action at once while explain mode is off, else makes it
    // the pending request.
    void performExplainable(const QString& actionID, ExplainActionSource source, std::function<void()> action);
    void confirmExplainableAction();
    void openHelpGuide(const std::optional<QString>& anchor, const std::optional<QString>& searchQuery);
    const QString& helpGuideSearchQuery() const { return helpGuideSearchQuery_; }
    const std::optional<QString>& helpGuideSelectedAnchor() const { return helpGuideSelectedAnchor_; }
    const Uuid& helpGuideNavigationToken() const { return helpGuideNavigationToken_; }

    // ----- analysis settings --------------------------------------------------------------------
    AnalysisAIPostCommentMode analysisAIPostCommentMode() const { return analysisAIPostCommentMode_; }
    void setAnalysisAIPostCommentMode(AnalysisAIPostCommentMode mode);
    AnalysisErrorThresholds analysisErrorThresholds() const;

    // ----- books, CTG and training ----------------------------------------------------------------
    const TrainingSettings& trainingSettings() const { return trainingSettings_; }
    void setTrainingSettings(TrainingSettings settings);
    // Asks the opening-tree pane to load a repertoire file; the same path again reloads it.
    void requestOpeningTreeAutoLoadRepertoire(const QString& path);

    // ----- orientation rules, ICCF rule, rules platform -------------------------------------------
    const ICCFReferenceRule& iccfReferenceRule() const { return iccfReferenceRule_; }
    void setIccfReferenceRule(ICCFReferenceRule rule);
    const std::vector<OrientationRule>& orientationRules() const { return orientationRules_; }
    void setOrientationRules(std::vector<OrientationRule> rules);
    const std::vector<RulesPlatformBundle>& rulesPlatformBundles() const { return rulesPlatformBundles_; }
    void setRulesPlatformBundles(std::vector<RulesPlatformBundle> bundles);
    const std::vector<RulesPlatformRule>& rulesPlatformRules() const { return rulesPlatformRules_; }
    void setRulesPlatformRules(std::vector<RulesPlatformRule> rules);
    void installRulesPlatformSeedManifest(const RulesPlatformSeedManifest& manifest);
    int rulesPlatformEnabledRuleCount(const QString& bundleID) const;
    bool isRulesPlatformBundleFullyEnabled(const QString& bundleID) const;
    void setRulesPlatformBundleEnabled(const QString& bundleID, bool enabled);
    void setAllRulesPlatformRulesEnabled(bool enabled);
    // The user-default key an unreadable stored value of `key` is kept under.
    static QString unreadableBackupKey(const QString& key) { return key + QStringLiteral("_unreadable"); }

    // ----- displayed game -------------------------------------------------------------------------
    BoardDisplayMode boardDisplayMode() const override { return boardDisplayMode_; }
    void setBoardDisplayMode(BoardDisplayMode mode);
    void recalcBoardDisplayModeFromActiveContext();
    const std::optional<ChessDatabase>& activeDatabase() const { return activeDatabase_; }
    void setActiveDatabase(std::optional<ChessDatabase> database);
    std::optional<ChessGame> activeGame() const override { return activeGame_; }
    void setActiveGame(std::optional<ChessGame> game);
    int activeGameCurrentPly() const { return activeGameCurrentPly_; }
    void setActiveGameCurrentPly(int ply);
    ChessGame scratchGame() const override { return scratchGame_; }
    void setScratchGame(ChessGame game);
    const std::optional<ChessGame>& previousScratchGame() const { return previousScratchGame_; }
    void setPreviousScratchGame(std::optional<ChessGame> game);
    int scratchCurrentPly() const { return scratchCurrentPly_; }
    void setScratchCurrentPly(int ply);
    std::optional<ChessGame> currentGame() const override;
    // Stores the game into the one the mode selects: the scratch game, or the active game and
    // its database's in-memory copy. An edit is never dropped: without a database to write it to
    // it is kept as the scratch game and reported (gameEditKept).
    void setCurrentGame(std::optional<ChessGame> game);
    std::optional<ChessGame> effectiveDisplayedGame() const override;
    bool isActiveModeAvailable() const { return activeGame_.has_value() && activeDatabase_.has_value(); }
    bool canSaveCurrentGameToDatabase() const;

    // ----- game routing -----------------------------------------------------------------------------
    // Forgets the active game and its database; the board falls back to the scratch game
    // ("gameLoaded" with the scratch game).
    void clearActiveGame();
    // Logs the reason and clears the active game.
    void handleActiveGameUnavailable(const QString& reason);
    // Makes the game (or the database service's richer copy of it) the active game of the
    // database and shows it from its start ("gameLoaded" with the game).
    void loadGameAsActive(const ChessGame& game, const ChessDatabase& database);
    // Shows a ply of the active game (clamped to its plies), switching to active mode; nothing
    // without an active game. Jumps the loaded playback directly when it holds the same game.
    void jumpActiveGameToPly(int ply);
    // The user's choice of the game to show. Scratch copies the line the board shows into the
    // scratch game first (when it was not shown); active is refused without an active game and
    // its database.
    void handleBoardDisplayModeSelection(BoardDisplayMode mode);
    // The pending work of the game-load rules: cancelled by the next application and by
    // clearActiveGame(). The rules themselves come with their own subsystem (a hook here).
    void applyGameLoadRules(const ChessGame& game);
    bool hasPendingGameLoadRulesTask() const { return gameLoadRulesCancel_ != nullptr; }

    // ----- scratch games ----------------------------------------------------------------------------
    // Keeps the scratch game as the previous one and starts an empty one ("gameLoaded").
    void newScratchGame();
    // A new game "White" against "Black" in the working database, made active; throws
    // AppStateError(noWorkingDatabase) without one, before any change.
    void newActiveGame();
    // Replaces the scratch game by a game that starts at `fen` with no moves and shows it. Throws
    // ChessError for a FEN that does not read or a position no game can be played from, before
    // anything changes.
    void setScratchPosition(const QString& fen);
    // Replaces the scratch game with a line from a position, keeping the header fields of
    // `headers` and the scratch game's identity, and shows it. Throws ChessError for a start
    // position that does not read or that the game model refuses, before anything changes.
    void setScratchLine(const QString& startFEN, const std::vector<ChessMove>& moves,
                        const std::optional<QString>& finalFEN, const std::optional<ChessGame>& headers,
                        const std::optional<QString>& eco, const std::optional<QString>& opening);
    // The scratch game as it is to be saved: rebuilt from the visible board when the stored
    // record has fallen behind it.
    ChessGame currentScratchGameForSave();
    // A store of the scratch game that took at least this long is logged as slow.
    static constexpr int kSlowScratchSaveMs = 50;
    static bool isSlowScratchSave(int totalMs) { return totalMs >= kSlowScratchSaveMs; }

    // GameAppState (the game model's host).
    bool trainingIsActive() const override { return trainingIsActive_; }
    void setTrainingIsActive(bool active);
    bool hasPlayEngineGame() const override { return playEngineSession_ != nullptr; }
    bool trainingDebugLogging() const override;
    bool hasActiveDatabase() const override { return activeDatabase_.has_value(); }
    void markActiveDatabaseModified() override;
    // The player of linked media; null when the services install none.
    GameMediaPlayer* videoPlayer() override;
    // The desktop's speech output, as playback waits for it and as the notation pane reads moves
    // aloud through it; null in a build without speech.
    GameSpeechState* speechState() override;
    notation::SpeechService* speechService();
    void saveCurrentPosition(int currentPly, const std::vector<ChessMove>& moveHistory) override;
    void updateCurrentGame(const ChessGame& game) override;
    void updateCurrentGameSilently(const ChessGame& game) override;

    // ----- position search ----------------------------------------------------------------------------
    struct PositionSearchResult {
        ChessGame game;  // the whole game as the search read it
        int ply = 0;     // the first ply of its mainline at which the position stands
    };
    // What the last search that found a database did, for the panes to say it.
    struct PositionSearchOutcome {
        QString databaseName;
        std::int64_t gamesSearched = 0;
        std::int64_t totalGames = 0;
        // A binary database searched only up to its game limit.
        bool capped = false;
        // The scan ended at the match limit.
        bool reachedMatchLimit = false;
        // Reading stopped at an unreadable game (its position, from 0) or the database could not
        // be read at all; the matches found before stay.
        std::optional<std::int64_t> stoppedAtGame;
        std::optional<QString> error;
        std::size_t matchCount = 0;
        // One sentence for a status line.
        QString summary() const;
    };
    static constexpr std::size_t kPositionSearchMaxMatches = 200;
    static constexpr std::int64_t kDefaultBinarySearchLimit = 25000;
    const std::vector<PositionSearchResult>& positionSearchMatches() const { return positionSearchMatches_; }
    int positionSearchIndex() const { return positionSearchIndex_; }
    const std::optional<PositionSearchOutcome>& positionSearchOutcome() const { return positionSearchOutcome_; }
    bool isPositionSearchRunning() const { return positionSearchStop_ != nullptr; }
    // Searches the working database (else the active one) for the position on the board, off the
    // GUI thread, and opens the first match at its ply or says why there is none. A newer search
    // cancels this one and its result is dropped.
    QCoro::Task<void> findPositionSearch();
    void cancelPositionSearch();

    // ----- database per pane ----------------------------------------------------------------------
    const std::map<QString, ChessDatabase>& paneSelectedDatabases() const { return paneSelectedDatabases_; }
    const std::optional<QString>& activeDatabasePaneId() const { return activeDatabasePaneId_; }
    const std::map<QString, DatabasePaneHeaderStats>& databasePaneStats() const { return databasePaneStats_; }
    void setDatabasePaneStats(const QString& paneId, std::optional<DatabasePaneHeaderStats> stats);
    void setSelectedDatabase(const std::optional<ChessDatabase>& database, const QString& paneId);
    void setActiveDatabasePane(const QString& paneId);
    std::optional<ChessDatabase> selectedDatabase(const std::optional<QString>& paneId) const;
    std::optional<ChessDatabase> selectedDatabase() const { return workingDatabase_; }
    // Loads a game into the working database's game, or, without one, into the scratch game.
    void load(const ChessGame& game);

    // ----- working database -----------------------------------------------------------------------
    const std::optional<ChessDatabase>& workingDatabase() const { return workingDatabase_; }
    // Asks to save unsaved changes of the database being left first; then remembers the new one.
    void setWorkingDatabase(const std::optional<ChessDatabase>& database);
    // The same database: file paths equal once standardised with symbolic links resolved.
    static bool isSameDatabase(const ChessDatabase& a, const ChessDatabase& b);

    // ----- recent files, categories, My Games -----------------------------------------------------
    const QList<QUrl>& recentDatabases() const { return recentDatabases_; }
    const QList<QUrl>& recentOpeningBooks() const { return recentOpeningBooks_; }
    const QList<QUrl>& recentVideos() const { return recentVideos_; }
    const QList<QUrl>& recentPDFs() const { return recentPDFs_; }
    void rememberDatabase(const ChessDatabase& database);
    void rememberOpeningBook(const QString& path);
    void rememberVideo(const QString& path);
    void rememberPDF(const QString& path);
    void removeRecentDatabase(const QString& path);
    const QSet<QString>& favoriteDatabases() const { return favoriteDatabases_; }
    void setFavoriteDatabases(QSet<QString> identifiers);
    const std::vector<DatabaseCategory>& databaseCategories() const { return databaseCategories_; }
    void setDatabaseCategories(std::vector<DatabaseCategory> categories);
    const std::vector<VideoCategory>& videoCategories() const { return videoCategories_; }
    void setVideoCategories(std::vector<VideoCategory> categories);
    const QSet<Uuid>& expandedDatabaseCategoryIDs() const { return expandedDatabaseCategoryIDs_; }
    void setExpandedDatabaseCategoryIDs(QSet<Uuid> ids);
    const QSet<Uuid>& expandedVideoCategoryIDs() const { return expandedVideoCategoryIDs_; }
    void setExpandedVideoCategoryIDs(QSet<Uuid> ids);
    const QMap<QString, qint64>& lastGameFingerprintByDB() const { return lastGameFingerprintByDB_; }
    void setLastOpenedGame(const ChessDatabase& database, qint64 fingerprint);
    StartupDatabasePolicy startupDatabasePolicy() const { return startupDatabasePolicy_; }
    void setStartupDatabasePolicy(StartupDatabasePolicy policy);
    const std::optional<QString>& pendingPlayersPaneSelectionName() const { return pendingPlayersPaneSelectionName_; }
    void requestPlayersPaneSelection(const QString& name);
    void clearPendingPlayersPaneSelection();

    // ----- My Games and Empty PGN -----------------------------------------------------------------
    // "DiVivov.pgn" / "Empty.pgn" in the databases folder (the folder is created on the way).
    static QString defaultDiVivovPath();
    static QString defaultEmptyPGNPath();
    // Stores a file's path (storage form) as the standing database's path.
    void persistDiVivovPath(const QString& path);
    void persistEmptyPGNPath(const QString& path);
    // Opens My Games: the stored path when it still leads to a file, else the default file;
    // creates it empty when missing, backs an existing file up first (when asked to), opens it,
    // stores its path and remembers it. Throws CancellationError when `stop` is requested while
    // the file work runs, and what the opening throws.
    QCoro::Task<ChessDatabase> getOrCreateDiVivovDatabase(std::shared_ptr<FileLoadActivity> activity = {},
                                                          std::stop_token stop = {});
    QCoro::Task<ChessDatabase> getOrCreateEmptyPGNDatabase(std::shared_ptr<FileLoadActivity> activity = {},
                                                           std::stop_token stop = {});
    // Opens the standing database into the pane (made the active pane) or, without one, as the
    // working database. Failures are logged; nothing is thrown.
    QCoro::Task<void> openDiVivov(std::optional<QString> paneId = std::nullopt,
                                  std::shared_ptr<FileLoadActivity> activity = {}, std::stop_token stop = {});
    QCoro::Task<void> openEmptyPGN(std::optional<QString> paneId = std::nullopt,
                                   std::shared_ptr<FileLoadActivity> activity = {}, std::stop_token stop = {});
    // The working database becomes the standing My Games file (nothing is opened).
    void setCurrentDatabaseAsDiVivov();

    // ----- adding games to My Games ----------------------------------------------------------------
    struct DiVivovAddSummary {
        int inserted = 0;
        int skipped = 0;              // already in My Games
        std::optional<QString> error;  // the add failed or stopped at a failure (counts say how far it got)
        bool cancelled = false;
        // The pane's alert: "Added to DiVivov" (or the given title) with the counts, or the failure.
        QString title(const QString& successTitle) const;
        QString message() const;
    };
    // (fraction 0 to 0.99, "Processed k/n")
    using AddProgress = std::function<void(double, const QString&)>;
    QCoro::Task<DiVivovAddSummary> addGamesToDiVivov(std::vector<ChessGame> games, QString sourceLabel,
                                                     AddProgress progress = {});
    // Every game of a database; a binary database is read from its file off the GUI thread and
    // added in batches. Stops between games once `stop` is requested.
    QCoro::Task<DiVivovAddSummary> addEntireDatabaseToDiVivov(ChessDatabase source, AddProgress progress = {},
                                                              std::stop_token stop = {});

    // ----- saving the shown game -----------------------------------------------------------------
    struct SaveGameResult {
        bool success = false;
        bool isDuplicate = false;
        QString databaseName;
        std::optional<QString> errorMessage;
    };
    // Updates the active game in place, inserts the game when the database does not hold it, or
    // finds it a duplicate. In memory: the database is written when it is saved.
    QCoro::Task<SaveGameResult> saveCurrentGame(ChessDatabase target);
    // Into the active database, else the working one, else My Games.
    QCoro::Task<SaveGameResult> saveCurrentGameToDatabase();
    // A scratch copy of the active game saved into its own database gets a new identity.
    ChessGame normalizedGameForSave(const ChessGame& game, const ChessDatabase& target) const;

    // ----- working database restored at start-up -------------------------------------------------
    bool isRestoringStartupDatabase() const { return isRestoringStartupDatabase_; }
    bool isStartupDatabaseRestorePaused() const { return isStartupDatabaseRestorePaused_; }
    const std::shared_ptr<FileLoadActivity>& startupDatabaseRestoreActivity() const { return startupRestoreActivity_; }
    QString startupDatabaseRestoreActivityName() const { return startupRestoreActivityName_; }
    bool hasStartupDatabaseRestoreTask() const { return startupRestoreStop_ != nullptr; }
    // Starts the restore after `delay` unless one is scheduled or running (Resume: zero delay).
    void scheduleWorkingDatabaseRestore(std::chrono::milliseconds delay);
    void cancelStartupDatabaseRestore();
    void pauseStartupDatabaseRestore();
    // The stored form of a path: unchanged for iCloud Drive paths, else re-rooted when found.
    static QString normalizePathForStorage(const QString& path);

    // ----- database categories and favourites ---------------------------------------------------------
    // The identifier categories and favourites name a database by: the file URL (percent-encoded)
    // of the file's stored path.
    static QString databaseIdentifier(const QString& filePath);
    std::optional<DatabaseCategory> favoritesCategory() const;
    // Repairs the first favourites category (name, not removable) or creates it from the favourite
    // set (expanded, persisted); its id.
    std::optional<Uuid> ensureFavoritesCategoryInitialized();
    // Favourites first, stored, and the favourite set made equal to the favourites category.
    void persistDatabaseCategories();
    void normalizeCategoryOrdering();
    void synchronizeFavoriteSetFromCategories();
    bool isFavorite(const ChessDatabase& database) const;
    // Marks or unmarks a database file as favourite (older stored forms of it are replaced).
    void setFavorite(const QString& filePath, bool favorite);
    std::vector<DatabaseCategory> categoriesContainingDatabase(const QString& filePath) const;
    // Asks for a name ("New Database Category") and creates the category.
    void promptForNewDatabaseCategory();
    // A custom category under the trimmed name; none for a blank name or one in use (any case).
    std::optional<DatabaseCategory> addDatabaseCategory(const QString& name);
    // The favourites category is never removed.
    void removeDatabaseCategory(const Uuid& id);
    bool isDatabase(const QString& filePath, const Uuid& categoryId) const;
    // Puts the database at the front of the category.
    void assignDatabase(const QString& filePath, const Uuid& categoryId);
    void removeDatabase(const QString& filePath, const Uuid& categoryId);
    static QList<QUrl> databaseURLs(const DatabaseCategory& category);
    // Drops category entries whose files are gone (and cannot be found elsewhere).
    void cleanupNonExistentDatabases();
    void markCategoryExpanded(const Uuid& id);
    std::optional<qint64> lastOpenedGameFingerprint(const ChessDatabase& database) const;

    // ----- video categories ------------------------------------------------------------------------
    std::optional<Uuid> ensureVideoFavoritesCategoryInitialized();
    void persistVideoCategories();
    void normalizeVideoCategoryOrdering();
    bool isVideo(const QString& filePath, const Uuid& categoryId) const;
    void assignVideo(const QString& filePath, const Uuid& categoryId);
    void removeVideo(const QString& filePath, const Uuid& categoryId);
    void removeVideoCategory(const Uuid& id);
    static QList<QUrl> videoURLs(const VideoCategory& category);

    // ----- recent lists ----------------------------------------------------------------------------
    // First occurrence of each stored path, re-rooted where the file now is, at most ten.
    static QList<QUrl> normalizedRecentDatabaseURLs(const QList<QUrl>& urls) { return normalizedRecentURLs(urls); }
    void removeRecentPDF(const QUrl& url);
    void removeRecentVideo(const QUrl& url);
    void removeRecentOpeningBook(const QString& filePath);
    void clearRecentDatabases();
    void clearRecentVideos();

    static constexpr const char* databaseCategoriesStorageKey = "db_categories_v2";
    static constexpr const char* databaseCategoriesExpansionKey = "db_categories_expanded";
    static constexpr const char* favoritesCategoryDefaultName = "Favorites";
    static constexpr const char* videoCategoriesStorageKey = "video_categories_v1";
    static constexpr const char* videoCategoriesExpansionKey = "video_categories_expanded";
    static constexpr const char* videoFavoritesCategoryDefaultName = "Favorites";

    // ----- video, browser and autofill ------------------------------------------------------------
    NarrationCommentLevel videoNarrationCommentLevel() const { return videoNarrationCommentLevel_; }
    void setVideoNarrationCommentLevel(NarrationCommentLevel level);
    VideoPlayer* videoPlayerViewModel() const { return videoPlayer_.get(); }
    BrowserWebStore* browserWebStore() const { return browserWebStore_.get(); }
    const std::vector<BrowserBookmark>& browserBookmarks() const { return browserBookmarks_; }
    void setBrowserBookmarks(std::vector<BrowserBookmark> bookmarks);
    const std::optional<Uuid>& browserSelectedBookmarkID() const { return browserSelectedBookmarkID_; }
    void setBrowserSelectedBookmarkID(std::optional<Uuid> id);
    const std::optional<Uuid>& browserPendingNavigateBookmarkID() const { return browserPendingNavigateBookmarkID_; }
    void setBrowserPendingNavigateBookmarkID(std::optional<Uuid> id);
    const AutofillProfile& autofillProfile() const { return autofillProfile_; }
    void setAutofillProfile(AutofillProfile profile);
    void saveAutofillCreditCardToKeychain();
    void loadAutofillCreditCardFromKeychain();
    // The keychain account of a saved site's password.
    static QString bookmarkPasswordAccount(const Uuid& bookmarkID);
    static constexpr const char* browserBookmarksStorageKey = "browser_bookmarks_v1";
    static constexpr const char* browserSelectedBookmarkIDStorageKey = "browser_selected_bookmark_id";
    static constexpr const char* autofillProfileStorageKey = "browser_autofill_profile_v1";

    // ----- PDF, sheets and shared holders -----------------------------------------------------------
    const std::optional<QUrl>& lastOpenedPdfURL() const { return lastOpenedPdfURL_; }
    void setLastOpenedPdfURL(std::optional<QUrl> url);
    const std::optional<QUrl>& pendingPDFOpenURL() const { return pendingPDFOpenURL_; }
    const std::optional<int>& pendingPDFOpenPageIndex() const { return pendingPDFOpenPageIndex_; }
    void setPendingPDFOpen(std::optional<QUrl> url, std::optional<int> pageIndex);
    // The PDF reader's view model, held weakly (the pane owns it).
    void setPdfViewModel(std::weak_ptr<PdfReader> reader) { pdfViewModel_ = std::move(reader); }
    const std::optional<QUuid>& analysisSelectedEngineID() const { return analysisSelectedEngineID_; }
    void setAnalysisSelectedEngineID(std::optional<QUuid> id);
    // A diagram-comment request waiting for its position to be set up: "positionSetupDidCommit"
    // completes it, "positionSetupDidCancel" drops it.
    struct PendingDiagramCommentWorkflow {
        DiagramCommentRequest request;
        bool replaceExisting = false;
        friend bool operator==(const PendingDiagramCommentWorkflow&, const PendingDiagramCommentWorkflow&) = default;
    };
    const std::optional<PendingDiagramCommentWorkflow>& pendingDiagramCommentWorkflow() const {
        return pendingDiagramCommentWorkflow_;
    }
    void setPendingDiagramCommentWorkflow(std::optional<PendingDiagramCommentWorkflow> workflow);
    bool hasPendingDiagramCommentWorkflow() const { return pendingDiagramCommentWorkflow_.has_value(); }
    // Takes the pending request (a second confirmation finds none), generates the comment and
    // writes it into the shown game; failures are shown in the PDF reader and an alert.
    QCoro::Task<void> completePendingDiagramCommentWorkflowIfNeeded();
    // The text as a comment of the shown game: its intro comment, or the comment of the shown
    // position (the intro comment at the start). True when the game's text changed.
    bool insertGeneratedTextAsComment(const QString& text, DiagramCommentRequest::Target target, bool replaceExisting);

    // ----- sessions -------------------------------------------------------------------------------
    GameViewModel& gameViewModel();
    bool hasGameViewModel() const { return gameViewModel_ != nullptr; }
    // Null when no analysis view model is available in this build.
    AnalysisControl* analysisViewModel();
    LichessLobby* lichessLobbyViewModel();

    bool isEngineGameBusy() const;
    bool isEngineVsEngineGameBusy() const;
    bool isLiveLichessGameInProgress() const;

    PlayEngineSession* playEngineGameViewModel() const { return playEngineSession_.get(); }
    bool isRestartingPlayEngineGame() const { return isRestartingPlayEngineGame_; }
    const std::optional<QString>& playEngineRestartStatus() const { return playEngineRestartStatus_; }
    const std::optional<PlayEngineGameSettings>& playEngineRestartSettings() const { return playEngineRestartSettings_; }
    const std::optional<QString>& playEngineRetryNotice() const { return playEngineRetryNotice_; }
    int playEngineRetryCount() const { return playEngineRetryCount_; }
    // Ends a running game first, then starts the new one. False (nothing changed) when play
    // against the engine is not available in this build.
    bool startPlayEngineGame(const PlayEngineGameSettings& settings, bool preserveRetryNotice = false);
    QCoro::Task<void> endPlayEngineGame(bool clearRestartSettings, bool waitForDatabaseSave);
    QCoro::Task<void> restartPlayEngineGame(std::optional<QString> afterMistakeSAN,
                                            std::optional<AnalysisErrorSeverity> severity);
    // Saves the running game, then stops it for another game to be loaded onto the board.
    void abandonPlayEngineGameForExternalGameLoad(const QString& reason);

    EngineVsEngineSession* engineVsEngineViewModel() const { return engineVsEngineSession_.get(); }
    // Stops a running game first. False when not available in this build.
    QCoro::Task<bool> startEngineVsEngineGame(EngineVsEngineSettings settings);
    QCoro::Task<void> endEngineVsEngineGame();

    PlayLichessSession* playLichessGameViewModel() const { return playLichessSession_.get(); }
    void refreshLichessFairPlayState(bool enforceStop);
    // Ends a running session first. False when not available in this build.
    QCoro::Task<bool> startPlayLichessGame(PlayLichessGameSettings settings);
    QCoro::Task<void> startPlayLichessGame(LichessBoardGameStartInfo startInfo);
    QCoro::Task<void> endPlayLichessGame();
    static const QString& lichessFairPlayNotice();

    // ----- feature and batch progress -------------------------------------------------------------
    const std::optional<FeatureAnalysisProgress>& featureAnalysisProgress() const { return featureAnalysisProgress_; }
    void setFeatureAnalysisProgress(std::optional<FeatureAnalysisProgress> p);
    bool featureAnalysisCancelRequested() const { return featureAnalysisCancelRequested_; }
    void setFeatureAnalysisCancelRequested(bool v);
    const std::optional<CurrentPositionFeatureAnalysisProgress>& currentPositionFeatureAnalysisProgress() const {
        return currentPositionFeatureAnalysisProgress_;
    }
    void setCurrentPositionFeatureAnalysisProgress(std::optional<CurrentPositionFeatureAnalysisProgress> p);
    const std::optional<CurrentPositionFeatureSnapshot>& currentPositionFeatureSnapshot() const {
        return currentPositionFeatureSnapshot_;
    }
    void setCurrentPositionFeatureSnapshot(std::optional<CurrentPositionFeatureSnapshot> s);
    const std::optional<BatchFeatureAnalysisProgress>& batchFeatureAnalysisProgress() const {
        return batchFeatureAnalysisProgress_;
    }
    void setBatchFeatureAnalysisProgress(std::optional<BatchFeatureAnalysisProgress> p);
    bool batchFeatureAnalysisCancelRequested() const { return batchFeatureAnalysisCancelRequested_; }
    void setBatchFeatureAnalysisCancelRequested(bool v);
    const std::optional<BatchRepertoireAnalysisProgress>& batchRepertoireAnalysisProgress() const {
        return batchRepertoireAnalysisProgress_;
    }
    void setBatchRepertoireAnalysisProgress(std::optional<BatchRepertoireAnalysisProgress> p);
    bool batchRepertoireAnalysisCancelRequested() const { return batchRepertoireAnalysisCancelRequested_; }
    void setBatchRepertoireAnalysisCancelRequested(bool v);
    const std::optional<BatchAnalysisPuzzleExportProgress>& batchAnalysisPuzzleExportProgress() const {
        return batchAnalysisPuzzleExportProgress_;
    }
    void setBatchAnalysisPuzzleExportProgress(std::optional<BatchAnalysisPuzzleExportProgress> p);
    bool batchAnalysisPuzzleExportCancelRequested() const { return batchAnalysisPuzzleExportCancelRequested_; }
    void setBatchAnalysisPuzzleExportCancelRequested(bool v);
    bool canReturnToAnalyzedPosition();
    void clearCurrentPositionFeatures();

    // ----- motif overlays -------------------------------------------------------------------------
    const std::optional<Uuid>& selectedMotifInstanceID() const { return selectedMotifInstanceID_; }
    void setSelectedMotifInstanceID(std::optional<Uuid> id);
    const std::optional<MotifCatalogItemID>& selectedMotifReferenceItemID() const { return selectedMotifReferenceItemID_; }
    void setSelectedMotifReferenceItemID(std::optional<MotifCatalogItemID> item);
    const std::optional<MotifName>& selectedMotifReferenceMotif() const { return selectedMotifReferenceMotif_; }
    void setSelectedMotifReferenceMotif(std::optional<MotifName> motif);
    const std::optional<StrategicSignalOverlaySelection>& selectedStrategicSignalOverlay() const {
        return selectedStrategicSignalOverlay_;
    }
    void setSelectedStrategicSignalOverlay(std::optional<StrategicSignalOverlaySelection> s);
    const std::optional<CurrentPositionMotifOverlaySelection>& selectedCurrentPositionMotifOverlay() const {
        return selectedCurrentPositionMotifOverlay_;
    }
    void setSelectedCurrentPositionMotifOverlay(std::optional<CurrentPositionMotifOverlaySelection> s);
    const std::optional<PinnedCorrespondingSquaresHighlight>& pinnedCorrespondingSquaresHighlight() const {
        return pinnedCorrespondingSquaresHighlight_;
    }
    const std::optional<MotifInstance>& selectedCurrentPositionMotifDetail() const {
        return selectedCurrentPositionMotifDetail_;
    }
    void setSelectedCurrentPositionMotifDetail(std::optional<MotifInstance> detail);
    bool correspondingSquaresHighlightIsPinned() const;
    void pinCorrespondingSquaresHighlight(const CurrentPositionMotifOverlaySelection& selection);
    void unpinCorrespondingSquaresHighlight();
    std::vector<CurrentPositionMotifOverlaySelection> currentPositionMotifOverlays(const QString& fen, int ply,
                                                                                  const std::optional<Uuid>& gameID) const;

    // ----- motif examples, references, research sources -------------------------------------------
    struct MotifExampleScratchBackup {
        ChessGame game;
        int ply = 0;
        std::optional<std::vector<GameViewModel::VariationLine>> variations;
        std::optional<Uuid> activeVariationID;
    };
    const std::optional<MotifExampleScratchBackup>& motifExampleScratchBackup() const { return motifExampleScratchBackup_; }
    bool canPreviewMotifExample() const;
    // Throws ChessError when the example's FEN does not read (nothing changed then).
    void previewMotifExample(const MotifExample& example);
    void restoreScratchBeforeMotifExample();
    void openMotifReference(const MotifCatalogItemID& item);
    // Opens only http and https addresses without user name or password.
    void openResearchSource(const ResearchSource& source, ResearchDestination destination);

    // ----- opening-tree shared state --------------------------------------------------------------
    const std::shared_ptr<const OTBFileModel>& openingTreeBuiltModel() const { return openingTreeBuiltModel_; }
    void setOpeningTreeBuiltModel(std::shared_ptr<const OTBFileModel> model);
    std::uint64_t openingTreeBuiltModelRevision() const { return openingTreeBuiltModelRevision_; }
    const std::shared_ptr<const OpeningTreeRanking::NodeIndex>& openingTreeOverlayNodeIndicesByFenKey() const {
        return openingTreeOverlayNodeIndicesByFenKey_;
    }
    std::uint64_t openingTreeOverlayIndexRevision() const { return openingTreeOverlayIndexRevision_; }
    bool isOpeningTreeOverlayIndexBuilding() const { return overlayIndexCancel_ != nullptr; }
    int openingTreeUpdateCounter() const { return openingTreeUpdateCounter_; }
    void bumpOpeningTreeUpdateCounter();
    void rebuildOpeningTreeOverlayNodeIndex();

signals:
    // A published property changed; `name` is the property's name.
    void propertyChanged(const QString& name);
    // The whole store should be redrawn (chat state changes, an abandoned play session).
    void objectWillChange();
    // An edit of the displayed game had no database to go to and was kept as the scratch game.
    void gameEditKept(const QString& reason);
    // The keychain's answers at start-up (card fields, site passwords) have been applied.
    void keychainReadFinished();

    // ----- simple published fields ----------------------------------------------------------------
#define VELMORA_APPSTATE_FIELDS(X)                                                                       \
    X(bool, isBoardFlipped, IsBoardFlipped, false)                                                        \
    X(bool, showingSettings, ShowingSettings, false)                                                      \
    X(std::optional<int>, planModeLookAhead, PlanModeLookAhead, std::nullopt)                             \
    X(std::vector<PlanOverlaySnapshotTrack>, planOverlaySnapshotTracks, PlanOverlaySnapshotTracks, {})    \
    X(std::vector<PlanOverlaySnapshotTrack>, repertoireFlowSnapshotTracks, RepertoireFlowSnapshotTracks, {}) \
    X(std::optional<QString>, repertoireFlowSourceFEN, RepertoireFlowSourceFEN, std::nullopt)             \
    X(QVariantList, chipOverlaySnapshotOverlays, ChipOverlaySnapshotOverlays, {})                         \
    X(QVariantMap, chipOverlaySnapshotDisplayStates, ChipOverlaySnapshotDisplayStates, {})                \
    X(QVariantMap, chipOverlaySnapshotAgentIndex, ChipOverlaySnapshotAgentIndex, {})                      \
    X(bool, isLayoutInteractionActive, IsLayoutInteractionActive, false)                                  \
    X(bool, isPositionSetupMode, IsPositionSetupMode, false)                                              \
    X(std::optional<SetupSession>, setupSession, SetupSession, std::nullopt)                              \
    X(bool, showFileImporter, ShowFileImporter, false)                                                    \
    X(std::optional<ChessSquare>, bestMoveFrom, BestMoveFrom, std::nullopt)                               \
    X(std::optional<ChessSquare>, bestMoveTo, BestMoveTo, std::nullopt)                                   \
    X(bool, showingAnalyzeGamesDialog, ShowingAnalyzeGamesDialog, false)                                  \
    X(bool, showingGameWDLChart, ShowingGameWDLChart, false)                                              \
    X(std::optional<QString>, openingTreeAutoLoadRepertoirePath, OpeningTreeAutoLoadRepertoirePath, std::nullopt) \
    X(std::optional<QString>, openingBookWhiteAutoLoadRepertoirePath, OpeningBookWhiteAutoLoadRepertoirePath, std::nullopt) \
    X(std::optional<QString>, openingBookBlackAutoLoadRepertoirePath, OpeningBookBlackAutoLoadRepertoirePath, std::nullopt) \
    X(bool, showingPlayEngineSetup, ShowingPlayEngineSetup, false)                                        \
    X(bool, showingEngineVsEngineSetup, ShowingEngineVsEngineSetup, false)                                \
    X(bool, showingPlayLichessSetup, ShowingPlayLichessSetup, false)                                      \
    X(std::vector<ChessGame>, clipboardGames, ClipboardGames, {})                                         \
    X(bool, isShowingPDFExtractionSheet, IsShowingPDFExtractionSheet, false)                              \
    X(std::optional<double>, mlxTokensPerSecond, MlxTokensPerSecond, std::nullopt)                        \
    X(bool, showingAIAnalyze, ShowingAIAnalyze, false)                                                    \
    X(bool, showingEnginesManager, ShowingEnginesManager, false)                                          \
    X(bool, showingStockfishOnboarding, ShowingStockfishOnboarding, false)                                \
    X(bool, showingExportView, ShowingExportView, false)                                                  \
    X(std::optional<QUrl>, openingTreeBuiltModelSourceURL, OpeningTreeBuiltModelSourceURL, std::nullopt)  \
    X(bool, openingTreeHasUnsavedChanges, OpeningTreeHasUnsavedChanges, false)                            \
    X(QVariantMap, openingTreeSubtreeNodeCounts, OpeningTreeSubtreeNodeCounts, {})                        \
    X(bool, openingTreeSubtreeCountsComputing, OpeningTreeSubtreeCountsComputing, false)                  \
    X(std::optional<ProgressPair>, openingTreeSubtreeProgress, OpeningTreeSubtreeProgress, std::nullopt)  \
    X(std::optional<QUrl>, extendedIntersectionProgressURL, ExtendedIntersectionProgressURL, std::nullopt) \
    X(bool, extendedIntersectionSavingProgress, ExtendedIntersectionSavingProgress, false)                \
    X(bool, extendedIntersectionSavingOTB, ExtendedIntersectionSavingOTB, false)                          \
    X(bool, openingTreeEvaluatedBranchImporting, OpeningTreeEvaluatedBranchImporting, false)              \
    X(QString, openingTreeEvaluatedBranchImportTitle, OpeningTreeEvaluatedBranchImportTitle,              \
      QStringLiteral("Evaluating Branch Moves"))                                                          \
    X(std::optional<ProgressPair>, openingTreeEvaluatedBranchImportProgress,                              \
      OpeningTreeEvaluatedBranchImportProgress, std::nullopt)                                             \
    X(std::optional<QString>, openingTreeEvaluatedBranchImportDetail, OpeningTreeEvaluatedBranchImportDetail, \
      std::nullopt)                                                                                       \
    X(std::shared_ptr<std::atomic<bool>>, openingTreeEvaluatedBranchImportCancelToken,                    \
      OpeningTreeEvaluatedBranchImportCancelToken, nullptr)                                               \
    X(bool, openingTreeEvaluatedBranchImportCanStopAfterPly, OpeningTreeEvaluatedBranchImportCanStopAfterPly, false) \
    X(bool, openingTreeEvaluatedBranchImportStopAfterPlyRequested,                                        \
      OpeningTreeEvaluatedBranchImportStopAfterPlyRequested, false)

public:
    // (current, total) of a running computation.
    struct ProgressPair {
        int current = 0;
        int total = 0;
        friend bool operator==(const ProgressPair&, const ProgressPair&) = default;
    };

#define VELMORA_FIELD_ACCESSORS(Type, name, Name, init) \
    const Type& name() const { return name##_; }         \
    void set##Name(Type value) { publish(name##_, std::move(value), QStringLiteral(#name)); }
    VELMORA_APPSTATE_FIELDS(VELMORA_FIELD_ACCESSORS)
#undef VELMORA_FIELD_ACCESSORS

    // The file-import request (plain stored properties besides showFileImporter).
    QStringList fileImporterAllowedTypes;
    bool fileImporterAllowsMultiple = false;
    std::function<void(const FileImporterResult&)> fileImporterCompletion;
    void resetFileImporter();

private:
    // ----- the settings rule ----------------------------------------------------------------------
    std::optional<QString> optionalText(Setting setting) const;
    // The stored value of the setting's type, or none.
    QVariant storedValue(const SettingSpec& spec) const;
    void readInitialValues();
    void loadAssigned(Setting setting);
    void loadAssigned(std::initializer_list<Setting> settings);
    template <typename T>
    bool publish(T& field, T value, const QString& name);

    // ----- start-up steps -------------------------------------------------------------------------
    void runStartUpSequence();
    void disableGameFlowForLaunch();
    void applyDebugLogging();
    void loadAppearanceSettings();
    void selectSquareTextures();
    void migrateLegacyPGNColor(const QString& key, const ColorRole& role);
    void loadAnalysisSettings();
    void migrateMultiPV();
    void loadAIPostCommentMode();
    void loadBookSettings();
    void loadRecentFiles();
    void loadRulesSettings();
    void seedOrientationDefaultsIfNeeded(bool hadAutoOrientationToggle, bool hadOrientationRules,
                                         bool hadLegacyOrientationRules);
    OrientationRule makeSeededOwnerOrientationRule(const QString& ownerName, int priority) const;
    void loadFavoritesAndLastGames();
    void loadDatabaseCategories();
    void loadVideoCategories();
    void cleanupNonExistentVideos();
    void loadCategoryExpansion();
    void loadPDFSettings();
    void loadBrowserSettings();
    void loadTrainingSettings();
    void initializeAIServices();
    void setupDatabaseNotificationListeners();
    void bindPositionSetupWorkflowNotifications();
    void resetStaleFairPlayFlag();

    // Writes a JSON-coded value under its key.
    void writeJSON(const QString& key, const JSON& value);
    // A stored value that cannot be read (or whose elements cannot all be read) is copied under
    // unreadableBackupKey(key) before anything is written over it, and logged.
    void keepUnreadableValue(const QString& key, const QString& what, const QString& error);
    template <typename T, typename Decode>
    std::optional<std::vector<T>> readStoredList(const QString& key, const QString& what, Decode&& decodeOne,
                                                 bool* undecodable = nullptr);

    // ----- recent lists ---------------------------------------------------------------------------
    static QList<QUrl> normalizedRecentURLs(const QList<QUrl>& urls);
    void writeURLList(const QString& key, const QList<QUrl>& urls);
    void rememberMedia(QList<QUrl>& list, const QString& key, const QString& property, const QString& path);
    // Category lists published without being written (the persist operations write them).
    void assignDatabaseCategories(std::vector<DatabaseCategory> categories);
    void assignVideoCategories(std::vector<VideoCategory> categories);

    // ----- browser secrets ------------------------------------------------------------------------
    void writeBookmarks();
    void syncBookmarkPasswords(const std::vector<BrowserBookmark>& previous);
    void applyKeychainReads(const std::vector<std::pair<QString, std::optional<QString>>>& values, bool timedOut);

    // ----- sessions -------------------------------------------------------------------------------
    QCoro::Task<void> runPlayEngineStartTask(std::shared_ptr<PlayEngineSession> session, PlayEngineGameSettings settings);
    void recordPlayEngineRetryAfterMistake(const QString& san, std::optional<AnalysisErrorSeverity> severity);
    bool engineIsGPU(const std::optional<QUuid>& engineID) const;
    ChessGame sessionScratchGame(const QString& white, const QString& black, std::optional<std::int64_t> whiteElo,
                                 std::optional<std::int64_t> blackElo) const;
    void postShowPane(const QString& paneId);
    void postHidePane(const QString& paneId);
    void postGameLoaded(const ChessGame& game);
    // "gameLoaded" in its dictionary form.
    void postGameLoaded(const ChessGame& game, int targetPly, const std::optional<QString>& finalFEN = std::nullopt,
                        bool alreadyApplied = false);

    // ----- My Games, saving and the start-up restore ------------------------------------------------
    QCoro::Task<ChessDatabase> getOrCreateStandingDatabase(bool myGames, std::shared_ptr<FileLoadActivity> activity,
                                                           std::stop_token stop);
    QCoro::Task<void> openStandingDatabase(bool myGames, std::optional<QString> paneId,
                                           std::shared_ptr<FileLoadActivity> activity, std::stop_token stop);
    // Games read (off the GUI thread) with their fingerprints; `error` when reading stopped early.
    struct DiVivovBatch {
        std::vector<std::pair<ChessGame, std::int64_t>> games;
        std::optional<QString> error;
    };
    using DiVivovBatchReader = std::function<DiVivovBatch(std::int64_t lower, std::int64_t upper)>;
    QCoro::Task<DiVivovAddSummary> addGamesInBatches(ChessDatabase myGames, DiVivovBatchReader read, std::int64_t total,
                                                     AddProgress progress, std::int64_t progressEvery, std::stop_token stop);
    QCoro::Task<void> restoreWorkingDatabaseDeferred(std::shared_ptr<std::stop_source> stop);
    void stopStartupDatabaseRestore(bool paused);

    // ----- alerts and search helpers --------------------------------------------------------------
    AppStateAlertAnswer presentAlert(const AppStateAlert& alert);
    void showCurrentPositionSearchMatch(const ChessDatabase& database);

    // ----- routing helpers ------------------------------------------------------------------------
    static bool cachedGameHasAtLeastAsMuchPlaybackData(const ChessGame& cached, const ChessGame& passed);
    void cloneVisiblePositionIntoScratchGame();
    ChessGame resolvedScratchGame(const ChessGame& game) const;

    // ----- dependencies ---------------------------------------------------------------------------
    Dependencies deps_;
    std::unique_ptr<SettingsStore> store_;
    SecretStore* secrets_ = nullptr;
    bool starting_ = true;
    bool keychainLoaded_ = false;

    // ----- state ------------------------------------------------------------------------------------
    std::array<QVariant, kSettingCount> scalars_;
    std::vector<ChessSquare> planImportantSquares_;
    bool engineEnabled_ = true;
    int analysisDepth_ = 15;

    AppearanceMode appearanceMode_ = AppearanceMode::system;
    ThemeOverrides themeOverrides_;
    std::uint64_t themeOverridesRevision_ = 0;
    struct CachedPalette {
        std::uint64_t revision = 0;
        std::shared_ptr<const ColorPalette> palette;
    };
    mutable std::array<CachedPalette, 2> paletteCache_;  // light, dark
    PieceSetName pieceSet_ = PieceSetName::cuernavaca;
    PieceStyleVariant pieceStyle_ = PieceStyleVariant::shadow;
    std::optional<QString> boardLightSquareTexture_;
    std::optional<QString> boardDarkSquareTexture_;
    BoardSurroundColorOption boardSurroundColor_ = BoardSurroundColorOption::appearance;

    std::optional<ExplainableActionRequest> pendingExplainableAction_;
    QString helpGuideSearchQuery_;
    std::optional<QString> helpGuideSelectedAnchor_;
    Uuid helpGuideNavigationToken_ = Uuid::random();

    AnalysisAIPostCommentMode analysisAIPostCommentMode_ = AnalysisAIPostCommentMode::none;
    TrainingSettings trainingSettings_;
    std::uint64_t treeRequestGeneration_ = 0;

    ICCFReferenceRule iccfReferenceRule_;
    std::vector<OrientationRule> orientationRules_;
    std::vector<RulesPlatformBundle> rulesPlatformBundles_;
    std::vector<RulesPlatformRule> rulesPlatformRules_;

    BoardDisplayMode boardDisplayMode_ = BoardDisplayMode::scratch;
    std::optional<ChessDatabase> activeDatabase_;
    std::optional<ChessGame> activeGame_;
    int activeGameCurrentPly_ = 0;
    ChessGame scratchGame_;
    std::optional<ChessGame> previousScratchGame_;
    int scratchCurrentPly_ = 0;
    bool trainingIsActive_ = false;
    std::shared_ptr<std::atomic<bool>> gameLoadRulesCancel_;
    std::vector<PositionSearchResult> positionSearchMatches_;
    int positionSearchIndex_ = -1;
    std::optional<PositionSearchOutcome> positionSearchOutcome_;
    std::uint64_t positionSearchRequest_ = 0;
    std::shared_ptr<std::stop_source> positionSearchStop_;

    std::map<QString, ChessDatabase> paneSelectedDatabases_;
    std::optional<QString> activeDatabasePaneId_;
    std::map<QString, DatabasePaneHeaderStats> databasePaneStats_;
    std::optional<ChessDatabase> workingDatabase_;
    bool isRestoringStartupDatabase_ = false;
    bool isStartupDatabaseRestorePaused_ = false;
    std::shared_ptr<FileLoadActivity> startupRestoreActivity_;
    QString startupRestoreActivityName_;
    std::shared_ptr<std::stop_source> startupRestoreStop_;
    std::optional<Clock::TimerId> startupRestoreTimer_;

    QList<QUrl> recentDatabases_;
    QList<QUrl> recentOpeningBooks_;
    QList<QUrl> recentVideos_;
    QList<QUrl> recentPDFs_;
    QSet<QString> favoriteDatabases_;
    std::vector<DatabaseCategory> databaseCategories_;
    std::vector<VideoCategory> videoCategories_;
    QSet<Uuid> expandedDatabaseCategoryIDs_;
    QSet<Uuid> expandedVideoCategoryIDs_;
    QMap<QString, qint64> lastGameFingerprintByDB_;
    StartupDatabasePolicy startupDatabasePolicy_ = StartupDatabasePolicy::lastOpened;
    std::optional<QString> pendingPlayersPaneSelectionName_;

    NarrationCommentLevel videoNarrationCommentLevel_ = NarrationCommentLevel::club;
    std::unique_ptr<VideoPlayer> videoPlayer_;
    std::unique_ptr<GameMediaPlayer> gameMediaPlayer_;
    // Made at the first ask; both interfaces are the one object's.
    std::unique_ptr<QObject> speechOutput_;
    GameSpeechState* speechState_ = nullptr;
    notation::SpeechService* speechService_ = nullptr;
    void makeSpeechOutput();
    std::unique_ptr<BrowserWebStore> browserWebStore_;
    std::vector<BrowserBookmark> browserBookmarks_;
    std::optional<Uuid> browserSelectedBookmarkID_;
    std::optional<Uuid> browserPendingNavigateBookmarkID_;
    AutofillProfile autofillProfile_;
    // What the keychain is known to hold per site (after the start-up read); unknown sites are
    // left alone until then.
    std::map<Uuid, QString> keychainPasswords_;
    // Sites whose clear-text password from an older list is not yet safely in the keychain.
    QSet<Uuid> clearTextPasswordSites_;
    // Card fields assigned since the start-up read began (the read then leaves them alone).
    bool cardEditedSinceRead_ = false;

    std::optional<QUrl> lastOpenedPdfURL_;
    std::optional<QUrl> pendingPDFOpenURL_;
    std::optional<int> pendingPDFOpenPageIndex_;
    std::weak_ptr<PdfReader> pdfViewModel_;
    std::optional<PendingDiagramCommentWorkflow> pendingDiagramCommentWorkflow_;
    std::optional<QUuid> analysisSelectedEngineID_;

    std::unique_ptr<GameViewModel> gameViewModel_;
    std::unique_ptr<AnalysisControl> analysisViewModel_;
    std::unique_ptr<LichessLobby> lichessLobby_;
    std::shared_ptr<PlayEngineSession> playEngineSession_;
    std::shared_ptr<std::atomic<bool>> playEngineStartCancel_;
    bool isRestartingPlayEngineGame_ = false;
    std::optional<QString> playEngineRestartStatus_;
    std::optional<PlayEngineGameSettings> playEngineRestartSettings_;
    std::optional<QString> playEngineRetryNotice_;
    int playEngineRetryCount_ = 0;
    std::shared_ptr<EngineVsEngineSession> engineVsEngineSession_;
    std::shared_ptr<PlayLichessSession> playLichessSession_;

    std::optional<FeatureAnalysisProgress> featureAnalysisProgress_;
    bool featureAnalysisCancelRequested_ = false;
    std::optional<CurrentPositionFeatureAnalysisProgress> currentPositionFeatureAnalysisProgress_;
    std::optional<CurrentPositionFeatureSnapshot> currentPositionFeatureSnapshot_;
    std::optional<BatchFeatureAnalysisProgress> batchFeatureAnalysisProgress_;
    bool batchFeatureAnalysisCancelRequested_ = false;
    std::optional<BatchRepertoireAnalysisProgress> batchRepertoireAnalysisProgress_;
    bool batchRepertoireAnalysisCancelRequested_ = false;
    std::optional<BatchAnalysisPuzzleExportProgress> batchAnalysisPuzzleExportProgress_;
    bool batchAnalysisPuzzleExportCancelRequested_ = false;

    std::optional<Uuid> selectedMotifInstanceID_;
    std::optional<MotifCatalogItemID> selectedMotifReferenceItemID_;
    std::optional<MotifName> selectedMotifReferenceMotif_;
    std::optional<StrategicSignalOverlaySelection> selectedStrategicSignalOverlay_;
    std::optional<CurrentPositionMotifOverlaySelection> selectedCurrentPositionMotifOverlay_;
    std::optional<PinnedCorrespondingSquaresHighlight> pinnedCorrespondingSquaresHighlight_;
    std::optional<MotifInstance> selectedCurrentPositionMotifDetail_;
    std::optional<MotifExampleScratchBackup> motifExampleScratchBackup_;

    std::shared_ptr<const OTBFileModel> openingTreeBuiltModel_;
    std::uint64_t openingTreeBuiltModelRevision_ = 0;
    std::shared_ptr<const OpeningTreeRanking::NodeIndex> openingTreeOverlayNodeIndicesByFenKey_;
    std::uint64_t openingTreeOverlayIndexRevision_ = 0;
    std::shared_ptr<std::atomic<bool>> overlayIndexCancel_;
    int openingTreeUpdateCounter_ = 0;

#define VELMORA_FIELD_MEMBERS(Type, name, Name, init) Type name##_ = init;
    VELMORA_APPSTATE_FIELDS(VELMORA_FIELD_MEMBERS)
#undef VELMORA_FIELD_MEMBERS
};

namespace detail {
// Whether values of T can be compared (containers by their elements).
template <typename T>
struct Comparable : std::bool_constant<std::equality_comparable<T>> {};
template <typename T>
struct Comparable<std::vector<T>> : Comparable<T> {};
template <typename T>
struct Comparable<std::optional<T>> : Comparable<T> {};
}  // namespace detail

template <typename T>
bool AppState::publish(T& field, T value, const QString& name) {
    if constexpr (detail::Comparable<T>::value) {
        if (field == value) return false;
    }
    field = std::move(value);
    emit propertyChanged(name);
    return true;
}

}  // namespace velmora
