// The play sessions the store launches and ends: a game against an engine, engine against
// engine, and live Lichess games with the fair-play state. A new session ends the running one
// first, so that no old engine, clock or move loop keeps driving the board.
#include <QRandomGenerator>
#include <QTimer>

#include "appstate/AppStateInternal.h"
#include "engine/EngineLaunchConfig.h"
#include "game/GameViewModel.h"
#include "platform/Clock.h"

namespace velmora {
namespace {

bool isBusy(PlayEngineGameState s) {
    return s == PlayEngineGameState::playerTurn || s == PlayEngineGameState::engineThinking || s == PlayEngineGameState::paused;
}

bool driverIsRunning(const std::optional<UCIEngineState>& state) {
    if (!state) return false;
    switch (state->kind()) {
    case UCIEngineState::Kind::launching:
    case UCIEngineState::Kind::handshaking:
    case UCIEngineState::Kind::ready:
    case UCIEngineState::Kind::analyzing:
    case UCIEngineState::Kind::stopping: return true;
    default: return false;
    }
}

}  // namespace

ChessGame AppState::sessionScratchGame(const QString& white, const QString& black, std::optional<std::int64_t> whiteElo,
                                       std::optional<std::int64_t> blackElo) const {
    ChessGame game;
    game.white = white.toStdString();
    game.black = black.toStdString();
    game.whiteElo = whiteElo;
    game.blackElo = blackElo;
    return game;
}

bool AppState::engineIsGPU(const std::optional<QUuid>& engineID) const {
    if (!engineID || !deps_.engines.engine) return false;
    const auto engine = deps_.engines.engine(*engineID);
    if (!engine) return false;
    std::vector<std::string> options;
    for (const QString& o : engine->optionNames) options.push_back(o.toStdString());
    return EngineTypeDetector::detectEngineType(engine->displayName.toStdString(), engine->executablePath.toStdString(), options) == EngineType::gpu;
}

bool AppState::isEngineGameBusy() const { return playEngineSession_ && isBusy(playEngineSession_->gameState()); }

bool AppState::isEngineVsEngineGameBusy() const {
    if (!engineVsEngineSession_) return false;
    const auto s = engineVsEngineSession_->gameState();
    return s == EngineVsEngineGameState::whiteThinking || s == EngineVsEngineGameState::blackThinking ||
           s == EngineVsEngineGameState::paused;
}

// ---- play against the engine ---------------------------------------------------------------------

bool AppState::startPlayEngineGame(const PlayEngineGameSettings& settings, bool preserveRetryNotice) {
    if (!deps_.services.makePlayEngineSession) {
        VLOG_ERROR(Log::Category::Service, "[AppState] Play against the engine is not available in this build");
        return false;
    }
    // The running game is saved and stopped before the new one takes the board.
    if (playEngineSession_) {
        auto old = playEngineSession_;
        old->saveCurrentGameToEngineDatabaseIfNeeded();
        old->stopForExternalBoardLoad(QStringLiteral("new engine game started"));
    }
    if (playEngineStartCancel_) playEngineStartCancel_->store(true);
    if (!preserveRetryNotice) {
        publish(playEngineRetryNotice_, std::optional<QString>(), QStringLiteral("playEngineRetryNotice"));
        publish(playEngineRetryCount_, 0, QStringLiteral("playEngineRetryCount"));
    }
    publish(playEngineRestartSettings_, std::optional(settings), QStringLiteral("playEngineRestartSettings"));

    setActiveGame(std::nullopt);
    setActiveGameCurrentPly(0);
    setBoardDisplayMode(BoardDisplayMode::scratch);

    PlayerColorChoice colour = settings.playerColorChoice;
    if (colour == PlayerColorChoice::random)
        colour = QRandomGenerator::global()->bounded(2) == 0 ? PlayerColorChoice::white : PlayerColorChoice::black;
    setIsBoardFlipped(colour == PlayerColorChoice::black);

    std::optional<EngineSummary> engine;
    if (settings.engineConfigId && deps_.engines.engine) engine = deps_.engines.engine(*settings.engineConfigId);
    if (!engine && deps_.engines.defaultEngineID && deps_.engines.engine)
        if (auto id = deps_.engines.defaultEngineID()) engine = deps_.engines.engine(*id);
    const QString engineName = engine ? engine->repertoireTag : QStringLiteral("Engine");
    const std::optional<std::int64_t> engineElo = engine ? engine->elo : std::nullopt;
    const bool playerWhite = colour == PlayerColorChoice::white;
    const QString white = playerWhite ? settings.playerName : engineName;
    const QString black = playerWhite ? engineName : settings.playerName;

    setPreviousScratchGame(scratchGame_);
    setScratchGame(sessionScratchGame(white, black, playerWhite ? std::nullopt : engineElo,
                                      playerWhite ? engineElo : std::nullopt));
    setScratchCurrentPly(0);
    gameViewModel().startNewGame(white, black);
    postGameLoaded(scratchGame_);

    PlayEngineGameSettings resolved = settings;
    resolved.playerColorChoice = colour;
    playEngineSession_ = deps_.services.makePlayEngineSession(resolved, gameViewModel());
    emit propertyChanged(QStringLiteral("playEngineGameViewModel"));
    postShowPane(QStringLiteral("playEngine"));

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    playEngineStartCancel_ = cancel;
    auto session = playEngineSession_;
    QTimer::singleShot(0, this, [this, session, resolved, cancel] {
        if (cancel->load()) return;
        runPlayEngineStartTask(session, resolved);
    });
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[AppState] Started play-engine game: ") + white + QStringLiteral(" vs ") + black);
    return true;
}

QCoro::Task<void> AppState::runPlayEngineStartTask(std::shared_ptr<PlayEngineSession> session, PlayEngineGameSettings settings) {
    QPointer<AppState> self(this);
    auto cancel = playEngineStartCancel_;
    if (settings.engineConfigId && engineIsGPU(settings.engineConfigId)) {
        AnalysisControl* analysis = analysisViewModel();
        if (analysis && driverIsRunning(analysis->boundDriverState())) {
            VLOG_DEBUG(Log::Category::Service, "[AppState] Stopping main GPU analysis engine before starting play engine game");
            auto stop = analysis->stopEngine();
            co_await std::move(stop);
            if (!self) co_return;
            co_await Clock::sleep(std::chrono::milliseconds(500), this);
            if (!self || (cancel && cancel->load())) co_return;
        }
    }
    if ((cancel && cancel->load()) || playEngineSession_ != session) {
        VLOG_DEBUG(Log::Category::Service, "[AppState] Skipping stale play-engine start task");
        co_return;
    }
    auto start = session->startGame();
    co_await std::move(start);
}

QCoro::Task<void> AppState::endPlayEngineGame(bool clearRestartSettings, bool waitForDatabaseSave) {
    QPointer<AppState> self(this);
    auto clearRestart = [this] {
        publish(playEngineRestartSettings_, std::optional<PlayEngineGameSettings>(), QStringLiteral("playEngineRestartSettings"));
        publish(playEngineRetryNotice_, std::optional<QString>(), QStringLiteral("playEngineRetryNotice"));
        publish(playEngineRetryCount_, 0, QStringLiteral("playEngineRetryCount"));
    };
    if (!playEngineSession_) {
        VLOG_DEBUG(Log::Category::Service, "[AppState] endPlayEngineGame called but no active game");
        if (clearRestartSettings) clearRestart();
        co_return;
    }
    auto session = playEngineSession_;
    const bool gpu = engineIsGPU(session->settings().engineConfigId);
    VLOG_DEBUG(Log::Category::Service,
               QStringLiteral("[AppState] Ending play-engine game (GPU engine: %1)...").arg(gpu ? "true" : "false"));
    if (playEngineStartCancel_) {
        playEngineStartCancel_->store(true);
        playEngineStartCancel_.reset();
    }
    auto end = session->endGame(waitForDatabaseSave);
    co_await std::move(end);
    if (!self) co_return;
    if (playEngineSession_ == session) {
        playEngineSession_.reset();
        emit propertyChanged(QStringLiteral("playEngineGameViewModel"));
    }
    if (clearRestartSettings) clearRestart();
    if (gpu) {
        VLOG_DEBUG(Log::Category::Service, "[AppState] GPU engine was used, waiting for resources to be released...");
        co_await Clock::sleep(std::chrono::milliseconds(1500), this);
        if (!self) co_return;
        VLOG_DEBUG(Log::Category::Service, "[AppState] GPU engine resource wait complete");
    }
    VLOG_DEBUG(Log::Category::Service, "[AppState] Ended play-engine game");
}

QCoro::Task<void> AppState::restartPlayEngineGame(std::optional<QString> afterMistakeSAN,
                                                  std::optional<AnalysisErrorSeverity> severity) {
    QPointer<AppState> self(this);
    if (isRestartingPlayEngineGame_) {
        VLOG_DEBUG(Log::Category::Service, "[AppState] restartPlayEngineGame ignored because restart is already in progress");
        co_return;
    }
    if (!playEngineSession_) {
        VLOG_DEBUG(Log::Category::Service, "[AppState] restartPlayEngineGame called but no active game");
        co_return;
    }
    const PlayEngineGameSettings settings = playEngineRestartSettings_.value_or(playEngineSession_->settings());
    publish(isRestartingPlayEngineGame_, true, QStringLiteral("isRestartingPlayEngineGame"));
    publish(playEngineRestartStatus_, std::optional<QString>(QStringLiteral("Restarting game...")),
            QStringLiteral("playEngineRestartStatus"));
    bool preserve = false;
    if (afterMistakeSAN && !afterMistakeSAN->trimmed().isEmpty()) {
        recordPlayEngineRetryAfterMistake(*afterMistakeSAN, severity);
        preserve = true;
    } else {
        publish(playEngineRetryNotice_, std::optional<QString>(), QStringLiteral("playEngineRetryNotice"));
        publish(playEngineRetryCount_, 0, QStringLiteral("playEngineRetryCount"));
    }
    VLOG_DEBUG(Log::Category::Service, "[AppState] Restarting play-engine game...");
    auto end = endPlayEngineGame(false, false);
    co_await std::move(end);
    if (!self) co_return;
    publish(playEngineRestartStatus_, std::optional<QString>(QStringLiteral("Starting new game...")),
            QStringLiteral("playEngineRestartStatus"));
    startPlayEngineGame(settings, preserve);
    publish(isRestartingPlayEngineGame_, false, QStringLiteral("isRestartingPlayEngineGame"));
    publish(playEngineRestartStatus_, std::optional<QString>(), QStringLiteral("playEngineRestartStatus"));
}

void AppState::recordPlayEngineRetryAfterMistake(const QString& san, std::optional<AnalysisErrorSeverity> severity) {
    publish(playEngineRetryCount_, playEngineRetryCount_ + 1, QStringLiteral("playEngineRetryCount"));
    QString word = QStringLiteral("mistake");
    if (severity == AnalysisErrorSeverity::inaccuracy) word = QStringLiteral("inaccuracy");
    else if (severity == AnalysisErrorSeverity::blunder) word = QStringLiteral("blunder");
    publish(playEngineRetryNotice_,
            std::optional<QString>(QStringLiteral("Retry game %1 after %2 on %3").arg(playEngineRetryCount_ + 1).arg(word, san)),
            QStringLiteral("playEngineRetryNotice"));
}

void AppState::abandonPlayEngineGameForExternalGameLoad(const QString& reason) {
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[AppState] Abandoning play-engine game before external game load: ") + reason);
    if (playEngineStartCancel_) {
        playEngineStartCancel_->store(true);
        playEngineStartCancel_.reset();
    }
    auto session = std::move(playEngineSession_);
    playEngineSession_.reset();
    postHidePane(QStringLiteral("playEngine"));
    if (session) {
        // The game played so far goes into the engine-games database before the board is taken.
        session->saveCurrentGameToEngineDatabaseIfNeeded();
        session->stopForExternalBoardLoad(reason);
    }
    playEngineSession_.reset();
    emit propertyChanged(QStringLiteral("playEngineGameViewModel"));
    publish(playEngineRestartSettings_, std::optional<PlayEngineGameSettings>(), QStringLiteral("playEngineRestartSettings"));
    publish(playEngineRetryNotice_, std::optional<QString>(), QStringLiteral("playEngineRetryNotice"));
    publish(playEngineRetryCount_, 0, QStringLiteral("playEngineRetryCount"));
    emit objectWillChange();
}

// ---- engine against engine ------------------------------------------------------------------------

QCoro::Task<bool> AppState::startEngineVsEngineGame(EngineVsEngineSettings settings) {
    QPointer<AppState> self(this);
    if (!deps_.services.makeEngineVsEngineSession) {
        VLOG_ERROR(Log::Category::App, "[APP STATE] Engine vs Engine games are not available in this build");
        co_return false;
    }
    if (engineVsEngineSession_) {
        auto end = endEngineVsEngineGame();
        co_await std::move(end);
        if (!self) co_return false;
    }
    setBoardDisplayMode(BoardDisplayMode::scratch);
    auto side = [&](const std::optional<QUuid>& id, const QString& fallback) -> std::pair<QString, std::optional<std::int64_t>> {
        if (id && deps_.engines.engine)
            if (auto engine = deps_.engines.engine(*id)) return {engine->displayName, engine->elo};
        return {fallback, std::nullopt};
    };
    const auto [white, whiteElo] = side(settings.whiteEngineConfigId, QStringLiteral("White Engine"));
    const auto [black, blackElo] = side(settings.blackEngineConfigId, QStringLiteral("Black Engine"));
    setPreviousScratchGame(scratchGame_);
    std::optional<ChessPosition> start;
    if (settings.startingPositionFEN) {
        try {
            start.emplace(settings.startingPositionFEN->toStdString());
        } catch (const std::exception&) {
            start.reset();  // an unreadable position starts from the initial one
        }
    }
    ChessGame game = sessionScratchGame(white, black, whiteElo, blackElo);
    game.event = "Engine vs Engine";
    game.site = "Velmora";
    setScratchGame(game);
    engineVsEngineSession_ = deps_.services.makeEngineVsEngineSession(settings, gameViewModel(), start);
    emit propertyChanged(QStringLiteral("engineVsEngineViewModel"));
    postShowPane(QStringLiteral("engineVsEngine"));
    auto session = engineVsEngineSession_;
    QTimer::singleShot(0, this, [session] { session->startGame(); });
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[APP STATE] Started Engine vs Engine game: ") + white + QStringLiteral(" vs ") + black);
    co_return true;
}

QCoro::Task<void> AppState::endEngineVsEngineGame() {
    QPointer<AppState> self(this);
    if (!engineVsEngineSession_) co_return;
    auto session = engineVsEngineSession_;
    auto stop = session->stopGame();
    co_await std::move(stop);
    if (!self) co_return;
    if (engineVsEngineSession_ == session) {
        engineVsEngineSession_.reset();
        emit propertyChanged(QStringLiteral("engineVsEngineViewModel"));
    }
    VLOG_DEBUG(Log::Category::App, "[APP STATE] Ended Engine vs Engine game");
}

// ---- Lichess --------------------------------------------------------------------------------------------

const QString& AppState::lichessFairPlayNotice() {
    static const QString notice =
        QStringLiteral("Analysis, explorer, tablebases, and AI assistance are disabled during a live Lichess game.");
    return notice;
}

bool AppState::isLiveLichessGameInProgress() const { return playLichessSession_ && playLichessSession_->isGameInProgress(); }

void AppState::refreshLichessFairPlayState(bool enforceStop) {
    const bool live = isLiveLichessGameInProgress();
    store_->setBool(QStringLiteral("lichess_live_assistance_blocked"), live);
    if (!enforceStop || !live) return;
    QPointer<AppState> self(this);
    auto stop = [](QPointer<AppState> self) -> QCoro::Task<void> {
        if (!self) co_return;
        AnalysisControl* analysis = self->analysisViewModel();
        if (analysis) {
            analysis->setUserRequestedStop(true);
            analysis->setAnalysisSessionRequested(false);
            analysis->setIsAnalyzing(false);
        }
        if (self->deps_.services.stopSharedEngineSearch) {
            auto shared = self->deps_.services.stopSharedEngineSearch();
            co_await std::move(shared);
            if (!self) co_return;
        }
        if (analysis) {
            auto engine = analysis->stopEngine();
            co_await std::move(engine);
            if (!self) co_return;
            analysis->setUiError(self->isLiveLichessGameInProgress() ? std::optional<QString>(lichessFairPlayNotice())
                                                                     : std::nullopt);
        }
    };
    QTimer::singleShot(0, this, [self, stop] {
        if (self) stop(self);
    });
}

QCoro::Task<bool> AppState::startPlayLichessGame(PlayLichessGameSettings settings) {
    QPointer<AppState> self(this);
    if (!deps_.services.makePlayLichessSession) {
        VLOG_ERROR(Log::Category::Service, "[AppState] Lichess games are not available in this build");
        co_return false;
    }
    if (playLichessSession_) {
        auto end = endPlayLichessGame();
        co_await std::move(end);
        if (!self) co_return false;
    }
    if (LichessLobby* lobby = lichessLobbyViewModel(); lobby && !lobby->isRunning()) lobby->start();
    setBoardDisplayMode(BoardDisplayMode::scratch);
    QString opponent = QStringLiteral("Opponent");
    if (settings.mode == LichessStartMode::ai) opponent = QStringLiteral("Lichess AI");
    else if (settings.mode == LichessStartMode::challengeUser && !settings.opponentUsername.trimmed().isEmpty())
        opponent = settings.opponentUsername.trimmed();
    setPreviousScratchGame(scratchGame_);
    setScratchGame(sessionScratchGame(QStringLiteral("Me"), opponent, std::nullopt, std::nullopt));
    setScratchCurrentPly(0);
    postGameLoaded(scratchGame_);
    playLichessSession_ = deps_.services.makePlayLichessSession(settings, gameViewModel(), *this, std::nullopt, std::nullopt);
    emit propertyChanged(QStringLiteral("playLichessGameViewModel"));
    refreshLichessFairPlayState(true);
    postShowPane(QStringLiteral("playLichess"));
    playLichessSession_->start();
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[AppState] Started play-lichess session (mode=%1, rated=%2)")
                                           .arg(rawValue(settings.mode), settings.rated ? "true" : "false"));
    co_return true;
}

QCoro::Task<void> AppState::startPlayLichessGame(LichessBoardGameStartInfo startInfo) {
    if (playLichessSession_) co_return;
    if (!deps_.services.makePlayLichessSession) {
        VLOG_ERROR(Log::Category::Service, "[AppState] Lichess games are not available in this build");
        co_return;
    }
    if (LichessLobby* lobby = lichessLobbyViewModel(); lobby && !lobby->isRunning()) lobby->start();
    setBoardDisplayMode(BoardDisplayMode::scratch);
    QString opponent = QStringLiteral("Opponent");
    if (startInfo.opponent && startInfo.opponent->username) opponent = *startInfo.opponent->username;
    const bool userBlack = startInfo.color && startInfo.color->toLower() == QLatin1String("black");
    setPreviousScratchGame(scratchGame_);
    setScratchGame(sessionScratchGame(userBlack ? opponent : QStringLiteral("Me"), userBlack ? QStringLiteral("Me") : opponent,
                                      std::nullopt, std::nullopt));
    setScratchCurrentPly(0);
    postGameLoaded(scratchGame_);
    PlayLichessGameSettings settings;
    settings.mode = LichessStartMode::seek;
    settings.timeControl = {5, 0};
    settings.rated = startInfo.rated.value_or(false);
    settings.color = LichessColorPreference::random;
    settings.aiLevel = 3;
    playLichessSession_ = deps_.services.makePlayLichessSession(settings, gameViewModel(), *this, startInfo.gameId, startInfo);
    emit propertyChanged(QStringLiteral("playLichessGameViewModel"));
    refreshLichessFairPlayState(true);
    postShowPane(QStringLiteral("playLichess"));
    playLichessSession_->start();
    VLOG_DEBUG(Log::Category::Service,
               QStringLiteral("[AppState] Attached to Lichess game (gameId=%1)").arg(startInfo.gameId.value_or(QString())));
}

QCoro::Task<void> AppState::endPlayLichessGame() {
    if (!playLichessSession_) {
        VLOG_DEBUG(Log::Category::Service, "[AppState] endPlayLichessGame called but no active session");
        co_return;
    }
    auto session = std::move(playLichessSession_);
    playLichessSession_.reset();
    session->end();
    emit propertyChanged(QStringLiteral("playLichessGameViewModel"));
    store_->setBool(QStringLiteral("lichess_live_assistance_blocked"), isLiveLichessGameInProgress());
    VLOG_DEBUG(Log::Category::Service, "[AppState] Ended play-lichess session");
}

}  // namespace velmora
