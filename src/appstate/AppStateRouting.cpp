// The game the board shows: a database game loaded as the active game, cleared, moved to a ply,
// replaced by an edited copy; the user's switch between the active and the scratch game; the
// scratch games; and the storing of every move made on the board into the game it shows.
#include <chrono>

#include "appstate/AppStateInternal.h"
#include "appstate/ScratchPGN.h"
#include "chess/ChessBoard.h"
#include "chess/ChessError.h"
#include "database/DatabaseService.h"
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "pgn/PositionValidator.h"
#include "platform/NotificationCenter.h"

namespace velmora {
namespace {

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

std::vector<std::string> sansOf(const std::vector<ChessMove>& moves) {
    std::vector<std::string> sans;
    sans.reserve(moves.size());
    for (const ChessMove& m : moves) sans.push_back(m.notation);
    return sans;
}

qsizetype trimmedLength(const std::string& text) { return QString::fromStdString(text).trimmed().size(); }

std::int64_t plyCount(const ChessGame& game) {
    if (!game.moves.empty()) return static_cast<std::int64_t>(game.moves.size());
    return game.cachedPlyCount.value_or(0);
}

// A start position a game can be played from, checked before anything changes.
void requirePlayablePosition(const std::string& fen) {
    const ChessBoard board{std::string(gamesupport::trimmedFEN(fen))};  // throws ChessError
    const std::vector<std::string> problems = PositionValidator::validate(board);
    if (problems.empty()) return;
    std::string joined;
    for (const std::string& p : problems) joined += (joined.empty() ? "" : "; ") + p;
    throw ChessError::invalidFEN(joined);
}

}  // namespace

// ---- notifications -------------------------------------------------------------------------------------

void AppState::postGameLoaded(const ChessGame& game, int targetPly, const std::optional<QString>& finalFEN,
                              bool alreadyApplied) {
    QVariantMap object{{QStringLiteral("game"), QVariant::fromValue(game)}, {QStringLiteral("targetPly"), targetPly}};
    if (finalFEN) object.insert(QStringLiteral("finalFEN"), *finalFEN);
    if (alreadyApplied) object.insert(QStringLiteral("alreadyApplied"), true);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::gameLoaded), object);
}

// ---- the active game -----------------------------------------------------------------------------------

bool AppState::cachedGameHasAtLeastAsMuchPlaybackData(const ChessGame& cached, const ChessGame& passed) {
    const qsizetype cachedLength = trimmedLength(cached.pgn);
    const qsizetype passedLength = trimmedLength(passed.pgn);
    if (cachedLength != passedLength) return cachedLength > passedLength;
    return plyCount(cached) >= plyCount(passed);
}

void AppState::loadGameAsActive(const ChessGame& game, const ChessDatabase& database) {
    VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.loadGameAsActive(game id=") +
                                       QString::fromStdString(game.id.uuidString()) + QStringLiteral(") from database: ") +
                                       database.name);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Mode before: ") + rawValue(boardDisplayMode_));
    abandonPlayEngineGameForExternalGameLoad(QStringLiteral("database game opened"));

    // The service's copy may carry more than the caller's (a stub against the whole game).
    ChessGame chosen = game;
    if (auto cached = deps_.databaseService->registeredGame(game.id)) {
        const QString lengths = QString::number(cached->pgn.size()) + QStringLiteral(", passed: ") + QString::number(game.pgn.size());
        if (cachedGameHasAtLeastAsMuchPlaybackData(*cached, game)) {
            chosen = *cached;
            VLOG_DEBUG(Log::Category::App, QStringLiteral("Using cached game version (PGN length: ") +
                                               QString::number(cached->pgn.size()) + QStringLiteral(" vs passed: ") +
                                               QString::number(game.pgn.size()) + QStringLiteral(")"));
        } else {
            VLOG_DEBUG(Log::Category::App,
                       QStringLiteral("Using passed game version because it has richer playback data (cached PGN length: ") +
                           lengths + QStringLiteral(")"));
        }
    } else {
        VLOG_DEBUG(Log::Category::App, "No cached version found, using passed game");
    }
    setActiveDatabase(database);
    setActiveGame(chosen);
    setActiveGameCurrentPly(0);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("After setting activeGame - boardDisplayMode: ") + rawValue(boardDisplayMode_));
    VLOG_DEBUG(Log::Category::App, QStringLiteral("isActiveModeAvailable: ") + yesNo(isActiveModeAvailable()));
    VLOG_DEBUG(Log::Category::App, QStringLiteral("activeDatabase != nil: ") + yesNo(activeDatabase_.has_value()));
    VLOG_DEBUG(Log::Category::App, QStringLiteral("activeGame != nil: ") + yesNo(activeGame_.has_value()));
    if (boardDisplayMode_ != BoardDisplayMode::active) {
        VLOG_DEBUG(Log::Category::App, "⚠️ WARNING: boardDisplayMode not set to .active by didSet - forcing manual switch");
        setBoardDisplayMode(BoardDisplayMode::active);
    }
    emit objectWillChange();
    VLOG_DEBUG(Log::Category::App, QStringLiteral("✅ Switched to active mode - database: ") + database.name +
                                       QStringLiteral(", final boardDisplayMode: ") + rawValue(boardDisplayMode_));
    applyGameLoadRules(chosen);
    postGameLoaded(chosen);
}

void AppState::applyGameLoadRules(const ChessGame& game) {
    if (gameLoadRulesCancel_) gameLoadRulesCancel_->store(true);
    gameLoadRulesCancel_.reset();
    if (!deps_.services.applyGameLoadRules) return;
    gameLoadRulesCancel_ = std::make_shared<std::atomic<bool>>(false);
    deps_.services.applyGameLoadRules(game, gameLoadRulesCancel_);
}

void AppState::clearActiveGame() {
    if (gameLoadRulesCancel_) gameLoadRulesCancel_->store(true);
    gameLoadRulesCancel_.reset();
    VLOG_DEBUG(Log::Category::App, "Clearing active game - switching to scratch mode");
    setActiveDatabase(std::nullopt);
    setActiveGame(std::nullopt);
    setActiveGameCurrentPly(0);
    postGameLoaded(scratchGame_);
}

void AppState::handleActiveGameUnavailable(const QString& reason) {
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Active game unavailable: ") + reason + QStringLiteral(" - clearing active game"));
    clearActiveGame();
}

void AppState::jumpActiveGameToPly(int ply) {
    if (!activeGame_) return;
    const int count = navigablePlyCount(*activeGame_);
    const int clamped = ply < 0 ? 0 : std::min(ply, count);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[APP STATE] jumpActiveGameToPly requested=%1 clamped=%2 moveCount=%3")
                                       .arg(ply)
                                       .arg(clamped)
                                       .arg(count));
    if (boardDisplayMode_ != BoardDisplayMode::active) setBoardDisplayMode(BoardDisplayMode::active);
    setActiveGameCurrentPly(clamped);
    GameViewModel& model = gameViewModel();
    const auto& loaded = model.currentGame();
    if (loaded && loaded->id == activeGame_->id && loaded->pgn == activeGame_->pgn && !model.isPlaybackLoading()) {
        model.jumpTo(clamped);
        VLOG_DEBUG(Log::Category::App, QStringLiteral("[APP STATE] Reused loaded active playback for direct jump to ply %1").arg(clamped));
        return;
    }
    postGameLoaded(*activeGame_, clamped);
}

// ---- edited copies of the shown game ---------------------------------------------------------------------

void AppState::updateCurrentGame(const ChessGame& game) {
    GameViewModel& model = gameViewModel();
    const int ply = model.currentPly();
    model.loadForPlayback(game);
    if (boardDisplayMode_ == BoardDisplayMode::scratch) model.setMainlineMoves(model.playbackMoves());
    model.jumpTo(ply);
    const ChessGame stored = model.currentGame().value_or(game);
    if (boardDisplayMode_ == BoardDisplayMode::active && activeDatabase_) {
        setActiveGame(stored);
        deps_.databaseService->updateGameInMemory(stored, *activeDatabase_);
    } else {
        setScratchGame(stored);
    }
    postGameLoaded(stored, ply);
}

void AppState::updateCurrentGameSilently(const ChessGame& game) {
    if (boardDisplayMode_ == BoardDisplayMode::scratch) {
        setScratchGame(game);
        return;
    }
    setActiveGame(game);
    if (activeDatabase_) deps_.databaseService->updateGameInMemory(game, *activeDatabase_);
}

void AppState::markActiveDatabaseModified() {
    if (activeDatabase_) deps_.databaseService->markModified(*activeDatabase_);
}

// ---- the mode switch ---------------------------------------------------------------------------------------

ChessGame AppState::resolvedScratchGame(const ChessGame& game) const {
    return scratchpgn::gameWithResolvedECO(game, true, OpeningLookupMode::classifierOnly);
}

void AppState::cloneVisiblePositionIntoScratchGame() {
    GameViewModel& model = gameViewModel();
    std::vector<ChessMove> line =
        model.moveList(GameViewModel::MoveAnnotationContext::currentSelection(), model.currentPly());
    const int ply = std::clamp(model.currentPly(), 0, static_cast<int>(line.size()));
    line.resize(static_cast<std::size_t>(ply));
    const std::string start = model.initialFEN().value_or(scratchpgn::kStandardStartFEN);
    setPreviousScratchGame(scratchGame_);
    setScratchCurrentPly(ply);
    const ChessGame templ = scratchpgn::templateGame(scratchGame_, activeGame_);
    ChessGame game = templ;
    game.pgn = scratchpgn::preservedPGN(scratchGame_, start, line, templ, activeGame_)
                   .value_or(scratchpgn::freshPGN(templ, start, line, std::nullopt, std::nullopt));
    game.moves = line;
    game.cachedPlyCount = ply;
    setScratchGame(resolvedScratchGame(game));
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Cloned visible position into scratch: start=") + QString::fromStdString(start) +
                                       QStringLiteral(" ply=%1 moves=%2").arg(ply).arg(line.size()));
}

void AppState::handleBoardDisplayModeSelection(BoardDisplayMode mode) {
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Manual mode switch requested: ") + rawValue(mode));
    if (mode == BoardDisplayMode::scratch) {
        if (boardDisplayMode_ != BoardDisplayMode::scratch) {
            cloneVisiblePositionIntoScratchGame();
            setBoardDisplayMode(BoardDisplayMode::scratch);
        }
        postGameLoaded(scratchGame_, scratchCurrentPly_);
        VLOG_DEBUG(Log::Category::App, "Switched to scratch mode");
        return;
    }
    if (!activeGame_ || !activeDatabase_) {
        VLOG_DEBUG(Log::Category::App, "Cannot switch to Active mode - no active game loaded");
        return;
    }
    if (boardDisplayMode_ != BoardDisplayMode::active) setBoardDisplayMode(BoardDisplayMode::active);
    postGameLoaded(*activeGame_, activeGameCurrentPly_);
    VLOG_DEBUG(Log::Category::App, "Switched to active mode");
}

// ---- scratch games -------------------------------------------------------------------------------------------

void AppState::newScratchGame() {
    setPreviousScratchGame(scratchGame_);
    ChessGame game;
    game.white = "Player 1";
    game.black = "Player 2";
    setScratchGame(game);
    setScratchCurrentPly(0);
    VLOG_DEBUG(Log::Category::App, "New scratch game created (previous scratch game saved)");
    postGameLoaded(scratchGame_);
}

void AppState::newActiveGame() {
    if (!workingDatabase_) throw AppStateError(AppStateError::Kind::noWorkingDatabase);
    const ChessDatabase database = *workingDatabase_;
    ChessGame game;
    game.white = "White";
    game.black = "Black";
    deps_.databaseService->saveGame(game, database);
    setActiveDatabase(database);
    setActiveGame(game);
    setActiveGameCurrentPly(0);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("New active game created in working database: ") + database.name +
                                       QStringLiteral(" - mode is now active"));
    postGameLoaded(game);
}

void AppState::setScratchPosition(const QString& fen) {
    const std::string position = fen.toStdString();
    requirePlayablePosition(position);
    if (playEngineSession_) abandonPlayEngineGameForExternalGameLoad(QStringLiteral("scratch position replaced"));
    setScratchCurrentPly(0);
    const ChessGame templ = scratchpgn::templateGame(scratchGame_, std::nullopt);
    ChessGame game = templ;
    game.pgn = scratchpgn::preservedPGN(scratchGame_, position, {}, templ, std::nullopt)
                   .value_or(scratchpgn::freshPGN(templ, position, {}, std::nullopt, std::nullopt));
    game.cachedPlyCount = 0;
    setScratchGame(resolvedScratchGame(game));
    GameViewModel& model = gameViewModel();
    model.loadPosition(position);
    model.setMainlineMoves({});
    model.jumpTo(0);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Scratch position set and applied to board: ") + fen);
    postGameLoaded(scratchGame_, 0, std::nullopt, true);
}

void AppState::setScratchLine(const QString& startFEN, const std::vector<ChessMove>& moves,
                              const std::optional<QString>& finalFEN, const std::optional<ChessGame>& headers,
                              const std::optional<QString>& eco, const std::optional<QString>& opening) {
    const std::string start = startFEN.toStdString();
    requirePlayablePosition(start);
    if (playEngineSession_) abandonPlayEngineGameForExternalGameLoad(QStringLiteral("scratch line replaced"));
    setScratchCurrentPly(static_cast<int>(moves.size()));
    const ChessGame templ = scratchpgn::templateGame(scratchGame_, headers);
    auto toStd = [](const std::optional<QString>& s) { return s ? std::optional<std::string>(s->toStdString()) : std::nullopt; };
    ChessGame game = templ;
    game.eco = toStd(eco);
    game.opening = toStd(opening);
    game.pgn = scratchpgn::preservedPGN(scratchGame_, start, moves, templ, headers)
                   .value_or(scratchpgn::freshPGN(templ, start, moves, game.eco, game.opening));
    game.moves = moves;
    game.cachedPlyCount = static_cast<std::int64_t>(moves.size());
    if (!eco && !opening) game = resolvedScratchGame(game);
    setScratchGame(game);
    gameViewModel().loadScratchLine(start, moves, toStd(finalFEN));
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Scratch line set and applied to board: start=") + startFEN +
                                       QStringLiteral(" moves=%1 final=").arg(moves.size()) + finalFEN.value_or(QString()));
    postGameLoaded(scratchGame_, scratchCurrentPly_, finalFEN, true);
}

// ---- the road of one move -------------------------------------------------------------------------------------

void AppState::saveCurrentPosition(int currentPly, const std::vector<ChessMove>& moveHistory) {
    if (boardDisplayMode_ == BoardDisplayMode::scratch) {
        setScratchCurrentPly(currentPly);
        if (moveHistory.empty()) return;
        using SteadyClock = std::chrono::steady_clock;
        const auto start = SteadyClock::now();
        auto phaseStart = start;
        auto phaseMs = [&phaseStart] {
            const auto now = SteadyClock::now();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - phaseStart).count();
            phaseStart = now;
            return static_cast<int>(ms);
        };
        // The exporter only extends a mainline: a line that departs from the text's mainline (a
        // truncation, a take-back) cuts the text there first, so the text and the moves agree.
        ChessGame updated = scratchGame_;
        updated.pgn = gamesupport::textWithMainline(scratchGame_, sansOf(moveHistory));
        const int pgnMs = phaseMs();
        updated.moves = moveHistory;
        updated.cachedPlyCount = static_cast<std::int64_t>(moveHistory.size());
        setScratchGame(resolvedScratchGame(updated));
        const int ecoMs = phaseMs();
        const int total =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
        if (isSlowScratchSave(total))
            VLOG_DEBUG(Log::Category::App, QStringLiteral("[SCRATCH_SAVE] Updated scratch game took %1 ms moves=%2 phases pgn=%3 eco=%4")
                                               .arg(total)
                                               .arg(moveHistory.size())
                                               .arg(pgnMs)
                                               .arg(ecoMs));
        VLOG_DEBUG(Log::Category::App, QStringLiteral("Updated scratch game with %1 moves (preserved comments)").arg(moveHistory.size()));
        return;
    }
    setActiveGameCurrentPly(currentPly);
    if (moveHistory.empty() || !activeGame_ || !activeDatabase_) return;
    ChessGame updated = *activeGame_;
    updated.pgn = gamesupport::textWithMainline(*activeGame_, sansOf(moveHistory));
    updated.moves = moveHistory;
    updated.cachedPlyCount = static_cast<std::int64_t>(moveHistory.size());
    setActiveGame(updated);
    deps_.databaseService->updateGameInMemory(updated, *activeDatabase_);
    VLOG_DEBUG(Log::Category::App,
               QStringLiteral("Updated active game (in-memory) with %1 moves; database marked modified").arg(moveHistory.size()));
}

}  // namespace velmora
