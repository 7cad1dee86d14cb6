// Construction of the store: the objects it owns, the start-up sequence that reads every setting
// in its fixed order, and the observers it registers.
#include "appstate/AppState.h"

#include <QTimer>

#include "appstate/SecretStore.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseService.h"
#include "game/GameViewModel.h"
#include "media/LinkedMediaPlayer.h"
#if VELMORA_HAS_SPEECH
#include "speech/QtSpeechOutput.h"
#endif
#include "engine/EngineLaunchConfig.h"
#include "engine/EngineManager.h"
#include "engine/SharedEngineService.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace velmora {

EngineRegistryAccess EngineRegistryAccess::standard() {
    EngineRegistryAccess access;
    access.engine = [](const QUuid& id) -> std::optional<EngineSummary> {
        auto config = EngineManager::shared().engine(id);
        if (!config) return std::nullopt;
        EngineSummary s;
        s.displayName = QString::fromStdString(config->displayName);
        s.repertoireTag = QString::fromStdString(config->repertoireTag());
        s.elo = config->elo;
        s.executablePath = QString::fromStdString(config->executablePath);
        for (const auto& [name, definition] : config->optionDefinitions) s.optionNames.push_back(QString::fromStdString(name));
        return s;
    };
    access.defaultEngineID = []() -> std::optional<QUuid> { return EngineManager::shared().defaultEngineID(); };
    return access;
}

AppStateServices AppStateServices::standard() {
    AppStateServices services;
    services.stopSharedEngineSearch = []() -> QCoro::Task<void> { return SharedEngineService::shared().stopCurrentSearch(); };
    services.makeGameMediaPlayer = [](AppState& state) -> std::unique_ptr<GameMediaPlayer> {
        QPointer<AppState> owner(&state);
        // The board only when it exists: the player never makes one, even while the store goes.
        return std::make_unique<LinkedMediaPlayer>(
            [owner]() -> GameViewModel* { return owner && owner->hasGameViewModel() ? &owner->gameViewModel() : nullptr; });
    };
    return services;
}

QString rawValue(LichessStartMode mode) {
    switch (mode) {
    case LichessStartMode::ai: return QStringLiteral("ai");
    case LichessStartMode::seek: return QStringLiteral("seek");
    case LichessStartMode::challengeUser: return QStringLiteral("challengeUser");
    case LichessStartMode::openChallenge: return QStringLiteral("openChallenge");
    }
    return {};
}

AppState::Dependencies AppState::Dependencies::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.databaseService = &DatabaseService::shared();
    d.modificationTracker = &DatabaseModificationTracker::shared();
    d.engines = EngineRegistryAccess::standard();
    d.services = AppStateServices::standard();
    return d;
}

AppState::AppState(Dependencies dependencies, QObject* parent) : AppStateAccess(parent), deps_(std::move(dependencies)) {
    if (!deps_.defaults) deps_.defaults = &UserDefaults::standard();
    if (!deps_.databaseService) deps_.databaseService = &DatabaseService::shared();
    if (!deps_.modificationTracker) deps_.modificationTracker = &DatabaseModificationTracker::shared();
    store_ = std::make_unique<SettingsStore>(*deps_.defaults, deps_.settingsCoalesce);
    secrets_ = new SecretStore(deps_.keychain, deps_.keychainTimeout, this);
    runStartUpSequence();
    starting_ = false;
}

AppState::~AppState() {
    if (overlayIndexCancel_) overlayIndexCancel_->store(true);
    if (playEngineStartCancel_) playEngineStartCancel_->store(true);
    NotificationCenter::defaultCenter().removeObservers(this);
    gameMediaPlayer_.reset();  // it reaches the game model until it goes
    gameViewModel_.reset();
    store_->flush();
}

void AppState::flushSettings() { store_->flush(); }

void AppState::waitForKeychain() { secrets_->waitForIdle(); }

bool AppState::trainingDebugLogging() const { return store_->optBool(QStringLiteral("training_debug_logging")).value_or(false); }

// ---- start-up ------------------------------------------------------------------------------------

void AppState::runStartUpSequence() {
    // 1. Initial values; some keys are read here as they are, without limits or writes.
    readInitialValues();
    scratchGame_.white = "Player 1";
    scratchGame_.black = "Player 2";
    if (deps_.services.makeVideoPlayer) videoPlayer_ = deps_.services.makeVideoPlayer();
    if (deps_.services.makeBrowserWebStore) browserWebStore_ = deps_.services.makeBrowserWebStore();
    if (deps_.engines.defaultEngineID) analysisSelectedEngineID_ = deps_.engines.defaultEngineID();
    if (auto raw = store_->optString(QStringLiteral("db_startup_policy")))
        startupDatabasePolicy_ = startupDatabasePolicyFromRaw(*raw).value_or(StartupDatabasePolicy::lastOpened);
    if (auto raw = store_->optString(QStringLiteral("video_narration_comment_level")))
        videoNarrationCommentLevel_ = narrationCommentLevelFromRaw(*raw).value_or(NarrationCommentLevel::club);
    if (auto raw = store_->optString(QStringLiteral("analysis_ai_post_comment_mode")); raw && analysisAIPostCommentModeFromRaw(*raw))
        analysisAIPostCommentMode_ = *analysisAIPostCommentModeFromRaw(*raw);
    else if (store_->optBool(QStringLiteral("analysis_generate_ai_error_comments")) == true)
        analysisAIPostCommentMode_ = AnalysisAIPostCommentMode::errors;
    if (auto names = store_->optStringArray(QStringLiteral("board_plan_important_squares"))) {
        for (const QString& name : *names) {
            auto square = ChessSquare::fromNotation(name.toStdString());
            if (square && std::find(planImportantSquares_.begin(), planImportantSquares_.end(), *square) == planImportantSquares_.end())
                planImportantSquares_.push_back(*square);
        }
        std::sort(planImportantSquares_.begin(), planImportantSquares_.end(),
                  [](const ChessSquare& a, const ChessSquare& b) { return a.notation() < b.notation(); });
    }

    // 2. Plan mode never survives a restart.
    disableGameFlowForLaunch();
    // 3. Log levels.
    applyDebugLogging();
    // 4. The chat state's changes redraw the store's observers.
    if (deps_.services.subscribeToChatState) {
        QPointer<AppState> self(this);
        deps_.services.subscribeToChatState([self] {
            if (self) QMetaObject::invokeMethod(self, [self] { if (self) emit self->objectWillChange(); }, Qt::QueuedConnection);
        });
    }
    // 5. Position set-up completes a waiting diagram-comment request.
    bindPositionSetupWorkflowNotifications();
    // 6.
    VLOG_DEBUG(Log::Category::App, "AppState init");
    // 7.
    if (videoPlayer_) videoPlayer_->attach(this);
    // 8.
    recalcBoardDisplayModeFromActiveContext();
    VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState initialized - boardDisplayMode: ") + rawValue(boardDisplayMode_));
    // 9-10. Appearance and board options.
    loadAppearanceSettings();
    loadAssigned({Setting::pieceScale, Setting::showPieceSizeOverlay});
    if (auto raw = store_->optString(QStringLiteral("ui_boardSurroundColor")))
        if (auto option = boardSurroundColorFromRaw(*raw)) setBoardSurroundColor(*option);
    loadAssigned({Setting::boardIndicatorScale, Setting::boardRightReserve, Setting::showCapturedPieces,
                  Setting::showBoardCoordinates, Setting::showPreviousMoveHighlight, Setting::showPreviousMoveArrow,
                  Setting::useCircularMoveIndicator});
    // 11. Notation display, with the legacy colour keys moved into the theme overrides.
    loadAssigned({Setting::showPGNComments, Setting::pgnIndentUnitPoints, Setting::pgnHangingIndentMultiplier,
                  Setting::pgnBulletOffsetPoints, Setting::pgnMainlinePrefixBlackWithEllipsis,
                  Setting::pgnVariationBlackEllipsisInsteadOfNumber});
    migrateLegacyPGNColor(QStringLiteral("ui_pgnMoveTextColor"), ColorRoles::pgnMainline);
    migrateLegacyPGNColor(QStringLiteral("ui_pgnVariationTextColor"), ColorRoles::pgnVariation);
    migrateLegacyPGNColor(QStringLiteral("ui_pgnCommentColor"), ColorRoles::pgnComment);
    migrateLegacyPGNColor(QStringLiteral("ui_pgnNAGColor"), ColorRoles::pgnNAG);
    loadAssigned({Setting::pgnBoldMainline, Setting::pgnBoldVariations, Setting::pgnBoldComments});
    // 12-13. Analysis.
    loadAnalysisSettings();
    // 14. Books.
    loadBookSettings();
    // 15. Fonts, layout and playback.
    loadAssigned({Setting::pgnFontScale, Setting::interfaceFontScale, Setting::analysisFontScale,
                  Setting::openingTreeFontScale, Setting::openingTreeStatsFontSize, Setting::openingTreeCommentFontSize,
                  Setting::openingBookFontScale, Setting::analysisEvalColumnWidthScale, Setting::bottomCollapsed,
                  Setting::bottomHeightFraction, Setting::pdfStateRestoreEnabled, Setting::columnCount,
                  Setting::leftColumnBoardFraction, Setting::dbEmbeddedSidebarFraction, Setting::pgnPlaybackDelaySeconds,
                  Setting::speakMovesDuringPGNPlayback, Setting::pgnWaitForSpeechToFinish,
                  Setting::speakOnlyMainlineDuringPGNPlayback, Setting::gameReadingMoveDelaySeconds,
                  Setting::gameReadingCommentExtraDelaySeconds});
    // 16. Recent files.
    loadRecentFiles();
    loadAssigned(Setting::binaryInitialStubLimit);
    // 17. Orientation and rules.
    loadRulesSettings();
    // 18. Favourites and last games.
    loadFavoritesAndLastGames();
    // 19. Categories.
    loadDatabaseCategories();
    loadVideoCategories();
    cleanupNonExistentVideos();
    // 20. The working database opens after construction.
    scheduleWorkingDatabaseRestore(std::chrono::milliseconds(100));
    // 21. Category expansion.
    loadCategoryExpansion();
    // 22. PDF reader.
    loadPDFSettings();
    // 23. Browser and autofill (the card arrives from the keychain later).
    loadBrowserSettings();
    // 24. Training.
    loadTrainingSettings();
    // 25-26. AI services and tools.
    initializeAIServices();
    // 27. Database listeners.
    setupDatabaseNotificationListeners();
    resetStaleFairPlayFlag();
}

void AppState::disableGameFlowForLaunch() {
    setPlanModeEnabled(false);
    setPlanShowVariationsAsPlan(false);
    setPlanShowRepertoireFlow(false);
    setPlanOverlaySnapshotTracks({});
}

void AppState::applyDebugLogging() {
    applyDebugLoggingSetting(store_->optBool(QStringLiteral("training_debug_logging")).value_or(false));
}

void AppState::bindPositionSetupWorkflowNotifications() {
    auto& center = NotificationCenter::defaultCenter();
    QPointer<AppState> self(this);
    center.addObserver(QString::fromLatin1(NotificationName::positionSetupDidCommit), this, [self](const Notification&) {
        QMetaObject::invokeMethod(
            self, [self] { if (self) self->completePendingDiagramCommentWorkflowIfNeeded(); }, Qt::QueuedConnection);
    });
    center.addObserver(QString::fromLatin1(NotificationName::positionSetupDidCancel), this,
                       [self](const Notification&) { if (self) self->setPendingDiagramCommentWorkflow(std::nullopt); });
}

void AppState::setPendingDiagramCommentWorkflow(std::optional<PendingDiagramCommentWorkflow> workflow) {
    publish(pendingDiagramCommentWorkflow_, std::move(workflow), QStringLiteral("pendingDiagramCommentWorkflow"));
}

bool AppState::insertGeneratedTextAsComment(const QString& text, DiagramCommentRequest::Target target, bool replaceExisting) {
    const std::string comment = text.trimmed().toStdString();
    GameViewModel& model = gameViewModel();
    if (comment.empty() || !model.currentGame()) return false;
    const std::string before = model.currentGame()->pgn;
    const int ply = model.currentPly();
    if (target == DiagramCommentRequest::Target::introComment || ply == 0)
        model.setIntroComment(comment, replaceExisting);
    else if (auto line = model.activeVariation())
        model.setVariationComment(ply, line->id, comment, replaceExisting);
    else
        model.setComment(ply, comment, replaceExisting);
    return model.currentGame() && model.currentGame()->pgn != before;
}

QCoro::Task<void> AppState::completePendingDiagramCommentWorkflowIfNeeded() {
    QPointer<AppState> self(this);
    if (!pendingDiagramCommentWorkflow_) co_return;
    const PendingDiagramCommentWorkflow workflow = *pendingDiagramCommentWorkflow_;
    setPendingDiagramCommentWorkflow(std::nullopt);
    auto showError = [this](const std::optional<QString>& message) {
        if (auto reader = pdfViewModel_.lock()) reader->setErrorMessage(message);
    };
    std::optional<QString> failure;
    QString text;
    try {
        if (!deps_.services.generateDiagramComment) throw std::runtime_error("No AI commentary service is available.");
        auto generate = deps_.services.generateDiagramComment(*this, workflow.request);
        text = co_await std::move(generate);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (failure) {
        showError(failure);
        VLOG_ERROR(Log::Category::UI, QStringLiteral("[PDF] Pending diagram comment generation failed: ") + *failure);
        presentAlert({AppStateAlert::Style::warning, QStringLiteral("Diagram Comment Failed"), *failure, {QStringLiteral("OK")},
                      std::nullopt});
        co_return;
    }
    if (insertGeneratedTextAsComment(text, workflow.request.target, workflow.replaceExisting)) {
        showError(std::nullopt);
        postShowPane(QStringLiteral("pgn"));
        VLOG_DEBUG(Log::Category::UI, "[PDF] Inserted pending diagram comment after setup confirmation");
        co_return;
    }
    const QString notInserted =
        QStringLiteral("The diagram comment was generated, but it could not be inserted into the current game.");
    showError(notInserted);
    presentAlert({AppStateAlert::Style::warning, QStringLiteral("Diagram Comment Not Inserted"), notInserted,
                  {QStringLiteral("OK")}, std::nullopt});
}

void AppState::initializeAIServices() {
    if (deps_.services.configureOpenAIService) {
        deps_.services.configureOpenAIService(*this);
        VLOG_DEBUG(Log::Category::App, "OpenAI service configured");
    }
    if (deps_.services.configureLLMService) {
        deps_.services.configureLLMService(*this);
        VLOG_DEBUG(Log::Category::App, "LLM service configured");
    }
    if (deps_.services.initializeToolRegistry) {
        QTimer::singleShot(0, this, [this] {
            deps_.services.initializeToolRegistry();
            VLOG_DEBUG(Log::Category::App, "Tool registry initialized");
        });
    }
}

namespace {
// The entry of a notification's object dictionary, if the object is one and holds a string there.
// The poster may put the dictionary in the object or in the user info; either is read.
std::optional<QString> objectEntry(const Notification& n, const char* key) {
    for (const QVariantMap& map : {n.object.toMap(), n.userInfo}) {
        auto it = map.constFind(QString::fromLatin1(key));
        if (it == map.constEnd()) continue;
        if (it->typeId() == QMetaType::QString) return it->toString();
        if (it->typeId() == QMetaType::QUuid) return it->toUuid().toString(QUuid::WithoutBraces);
        if (it->canConvert<Uuid>()) return QString::fromStdString(it->value<Uuid>().uuidString());
    }
    return std::nullopt;
}
}  // namespace

void AppState::setupDatabaseNotificationListeners() {
    // The active game is examined after the posting code has finished its step.
    auto& center = NotificationCenter::defaultCenter();
    QPointer<AppState> self(this);
    center.addObserver(QString::fromLatin1(NotificationName::gameDeleted), this, [self](const Notification& n) {
        auto gameId = objectEntry(n, "gameId");
        auto reason = objectEntry(n, "reason");
        if (!gameId || !reason) return;
        QMetaObject::invokeMethod(
            self,
            [self, gameId = *gameId, reason = *reason] {
                if (self && self->activeGame_ &&
                    QString::fromStdString(self->activeGame_->id.uuidString()).compare(gameId, Qt::CaseInsensitive) == 0)
                    self->handleActiveGameUnavailable(reason);
            },
            Qt::QueuedConnection);
    });
    center.addObserver(QString::fromLatin1(NotificationName::databaseClosed), this, [self](const Notification& n) {
        auto reason = objectEntry(n, "reason");
        if (!reason) return;
        QMetaObject::invokeMethod(
            self, [self, reason = *reason] { if (self) self->handleActiveGameUnavailable(reason); }, Qt::QueuedConnection);
    });
}

void AppState::resetStaleFairPlayFlag() {
    // A flag left true by a run that ended during a live game would block the explorer for good.
    if (store_->optBool(QStringLiteral("lichess_live_assistance_blocked")) == true)
        store_->setBool(QStringLiteral("lichess_live_assistance_blocked"), false);
}

void AppState::postShowPane(const QString& paneId) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceShowPane),
                                             QVariantMap{{QStringLiteral("paneId"), paneId}});
}

void AppState::postHidePane(const QString& paneId) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceHidePane),
                                             QVariantMap{{QStringLiteral("paneId"), paneId}});
}

void AppState::postGameLoaded(const ChessGame& game) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::gameLoaded), QVariant::fromValue(game));
}

// ---- lazily created members -------------------------------------------------------------------------

GameMediaPlayer* AppState::videoPlayer() {
    if (!gameMediaPlayer_ && deps_.services.makeGameMediaPlayer) gameMediaPlayer_ = deps_.services.makeGameMediaPlayer(*this);
    return gameMediaPlayer_.get();
}

void AppState::makeSpeechOutput() {
#if VELMORA_HAS_SPEECH
    if (speechOutput_) return;
    auto output = std::make_unique<QtSpeechOutput>();
    speechState_ = output.get();
    speechService_ = output.get();
    speechOutput_ = std::move(output);
#endif
}

GameSpeechState* AppState::speechState() {
    makeSpeechOutput();
    return speechState_;
}

notation::SpeechService* AppState::speechService() {
    makeSpeechOutput();
    return speechService_;
}

GameViewModel& AppState::gameViewModel() {
    if (!gameViewModel_) gameViewModel_ = std::make_unique<GameViewModel>(this);
    return *gameViewModel_;
}

AnalysisControl* AppState::analysisViewModel() {
    if (!analysisViewModel_ && deps_.services.makeAnalysisViewModel) analysisViewModel_ = deps_.services.makeAnalysisViewModel();
    return analysisViewModel_.get();
}

LichessLobby* AppState::lichessLobbyViewModel() {
    if (!lichessLobby_ && deps_.services.makeLichessLobby) lichessLobby_ = deps_.services.makeLichessLobby(*this);
    return lichessLobby_.get();
}

// ---- helpers shared by the stored structured values --------------------------------------------------

void AppState::writeJSON(const QString& key, const JSON& value) { store_->setData(key, json_read::serialize(value)); }

void AppState::keepUnreadableValue(const QString& key, const QString& what, const QString& error) {
    const QVariant raw = store_->object(key);
    const QString backup = unreadableBackupKey(key);
    if (raw.isValid()) store_->set(backup, raw);
    VLOG_ERROR(Log::Category::App, QStringLiteral("Failed to decode %1: %2 (the stored value is kept under \"%3\")")
                                       .arg(what, error, backup));
}

}  // namespace velmora
