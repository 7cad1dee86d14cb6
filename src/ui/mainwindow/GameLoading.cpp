#include "ui/mainwindow/GameLoading.h"

#include "appstate/AppState.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

#include <QDebug>

#include <algorithm>

namespace velmora {

namespace {
using Cat = Log::Category;
void debug(const QString& text) { VLOG_DEBUG(Cat::Service, text); }
QString modeText(BoardDisplayMode mode) { return mode == BoardDisplayMode::scratch ? QStringLiteral("scratch") : QStringLiteral("active"); }
QString names(const ChessGame& g) { return QString::fromStdString(g.white) + QStringLiteral(" vs ") + QString::fromStdString(g.black); }

QString describe(const QVariant& object) {
    if (!object.isValid()) return QStringLiteral("nil");
    QString text;
    QDebug(&text).nospace() << object;
    return text;
}
} // namespace

GameLoading::GameLoading(AppState& appState, GameViewModel& game, QObject* parent)
    : QObject(parent), app_(appState), game_(game) {
    connect(&game_, &GameViewModel::isPlaybackLoadingChanged, this, &GameLoading::runPendingIfLoaded);
}

void GameLoading::handleGameLoaded(const QVariant& object) {
    debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Received gameLoaded notification"));
    if (object.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = object.toMap();
        const QVariant game = map.value(QStringLiteral("game"));
        const QVariant ply = map.value(QStringLiteral("targetPly"));
        const bool isInteger = ply.typeId() == QMetaType::Int || ply.typeId() == QMetaType::LongLong ||
                               ply.typeId() == QMetaType::UInt || ply.typeId() == QMetaType::ULongLong;
        if (game.canConvert<ChessGame>() && game.userType() == qMetaTypeId<ChessGame>() && isInteger) {
            const QVariant fen = map.value(QStringLiteral("finalFEN"));
            const QVariant applied = map.value(QStringLiteral("alreadyApplied"));
            std::optional<QString> finalFEN;
            if (fen.typeId() == QMetaType::QString) finalFEN = fen.toString();
            const bool alreadyApplied = applied.typeId() == QMetaType::Bool && applied.toBool();
            handlePositionAwareGameLoaded(game.value<ChessGame>(), ply.toInt(), finalFEN, alreadyApplied);
            return;
        }
    } else if (object.userType() == qMetaTypeId<ChessGame>()) {
        handleSimpleGameLoaded(object.value<ChessGame>());
        return;
    }
    debug(QStringLiteral("[DOCKWORKSPACE DEBUG] gameLoaded notification with unknown format: ") + describe(object));
}

void GameLoading::handlePositionAwareGameLoaded(const ChessGame& game, int targetPly, const std::optional<QString>& finalFEN,
                                                bool alreadyApplied) {
    const BoardDisplayMode mode = app_.boardDisplayMode();
    debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Position-aware gameLoaded: %1, target ply %2, mode=%3")
              .arg(names(game)).arg(targetPly).arg(modeText(mode)));
    if (mode == BoardDisplayMode::scratch) {
        if (alreadyApplied) {
            game_.clearCurrentGame();
            debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Scratch mode: game already applied, currentPly=%1, totalPly=%2")
                      .arg(game_.currentPly()).arg(game_.totalPly()));
        } else {
            loadScratchGame(game, targetPly, finalFEN);
        }
    } else {
        game_.loadForPlaybackAsync(game);
        jumpAfterPlaybackLoad(targetPly);
    }
    logCurrentBoardDisplayMode();
}

void GameLoading::loadScratchGame(const ChessGame& game, int targetPly, const std::optional<QString>& finalFEN) {
    game_.clearCurrentGame();
    const std::vector<ChessMove> moves = !game.moves.empty() ? game.moves : PGNPlayback::moves(game.pgn);
    const std::string start = PGNPlayback::initialFEN(game.pgn).value_or(kStandardStartFEN);
    std::optional<std::string> fen;
    if (finalFEN) fen = finalFEN->toStdString();
    const std::vector<std::string> refused = game_.loadScratchLine(start, moves, fen);
    for (const std::string& reason : refused)
        VLOG_ERROR(Cat::Service, QStringLiteral("[DOCKWORKSPACE] Scratch line refused: ") + QString::fromStdString(reason));
    game_.jumpTo(std::min(static_cast<int>(moves.size()), std::max(targetPly, 0)));
    debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Scratch mode: rebuilt scratch line, currentPly=%1, totalPly=%2")
              .arg(game_.currentPly()).arg(game_.totalPly()));
}

void GameLoading::jumpAfterPlaybackLoad(int ply) {
    pending_.push_back([this, ply] {
        game_.jumpTo(ply);
        debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Active mode: jumped to ply %1, now at ply %2").arg(ply).arg(game_.currentPly()));
    });
    runPendingIfLoaded();
}

void GameLoading::goToFirstAfterPlaybackLoad(const Uuid& gameId) {
    pending_.push_back([this, gameId] {
        const auto& current = game_.currentGame();
        if (!current || current->id != gameId) return;
        game_.jumpTo(0);
        debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Went to first, now at ply %1").arg(game_.currentPly()));
    });
    runPendingIfLoaded();
}

// The waits end on the next turn of the event loop after loading has finished, as a poll would.
void GameLoading::runPendingIfLoaded() {
    if (pending_.empty() || game_.isPlaybackLoading() || drainQueued_) return;
    drainQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        drainQueued_ = false;
        while (!pending_.empty() && !game_.isPlaybackLoading()) {
            auto jump = std::move(pending_.front());
            pending_.pop_front();
            jump();
        }
    }, Qt::QueuedConnection);
}

void GameLoading::handleSimpleGameLoaded(const ChessGame& game) {
    debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Loading game without position: ") + names(game));
    if (app_.boardDisplayMode() == BoardDisplayMode::scratch) {
        handleSimpleScratchGameLoaded(game);
    } else {
        game_.loadForPlaybackAsync(game);
        goToFirstAfterPlaybackLoad(game.id);
    }
    logCurrentBoardDisplayMode();
}

void GameLoading::handleSimpleScratchGameLoaded(const ChessGame& game) {
    if (shouldResetScratchBoard(game)) {
        debug(QStringLiteral("[DOCKWORKSPACE DEBUG] New empty scratch game - resetting board"));
        game_.startNewGame(QString::fromStdString(game.white), QString::fromStdString(game.black));
    } else {
        debug(QStringLiteral("[DOCKWORKSPACE DEBUG] Scratch game update (preserving position) - moves: %1, mainline: %2, trainingActive=%3")
                  .arg(game.moves.size())
                  .arg(game_.mainlineMoves().size())
                  .arg(app_.trainingIsActive() ? QStringLiteral("true") : QStringLiteral("false")));
    }
    game_.exitPlaybackMode();
    game_.clearCurrentGame();
}

bool GameLoading::shouldResetScratchBoard(const ChessGame& game) const {
    return game.moves.empty() && game_.mainlineMoves().empty() && !app_.trainingIsActive() && !game_.initialFEN();
}

void GameLoading::logCurrentBoardDisplayMode() {
    debug(QStringLiteral("[DOCKWORKSPACE DEBUG] AppState mode is now: ") + modeText(app_.boardDisplayMode()));
}

} // namespace velmora
