#pragma once
// An engine plays its best moves out on the scratch board, both sides in turn, with a fixed time
// per move; where the tablebase knows the result its distance-to-mate move is played instead.
// The shared engine is taken as the owner "scratchPlayback" and given back at the end. Lives on the
// GUI thread; its waits follow the driver's signals, with their limits on the injected clock.
#include <QObject>
#include <QPointer>
#include <QString>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chess/ChessPosition.h"
#include "engine/EngineConfig.h"
#include "engine/TablebaseRecords.h"

namespace velmora {

class Clock;
class SharedEngineService;
class UCIEngineDriver;
namespace driverdetail {
class DriverEvent;
}

// What the playback needs of the board it plays on.
class ScratchPlaybackBoard {
public:
    virtual ~ScratchPlaybackBoard() = default;
    virtual bool showsScratchGame() const = 0;
    virtual bool liveOnlineGameInProgress() const = 0;
    virtual ChessPosition position() const = 0;
    // The FENs of the positions of the shown line before the current one, oldest first.
    virtual std::vector<std::string> earlierPositionFENs() const = 0;
    // Plays the move and returns its SAN; throws std::exception with the board's own text when
    // the board refuses it.
    virtual std::string playMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) = 0;
};

class ScratchEnginePlayback : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds startupLimit{120};
    static constexpr std::chrono::seconds searchGrace{30};
    static constexpr int maxMoves = 500;
    static constexpr int maxSeconds = 300;

    // engines: null takes the application's shared engine. probe: none means no tablebase is
    // connected (every answer is none). clock: null is the application's clock.
    explicit ScratchEnginePlayback(SharedEngineService* engines = nullptr, TablebaseProber probe = {},
                                   Clock* clock = nullptr, QObject* parent = nullptr);
    ~ScratchEnginePlayback() override;

    bool isRunning() const { return isRunning_; }
    int completedMoves() const { return completedMoves_; }
    const QString& status() const { return status_; }
    void setStatus(const QString& status);
    const QString& lastMoveDetail() const { return lastMoveDetail_; }
    bool tablebaseConnected() const { return tablebaseConnected_; }

    // Does nothing while running or when the board does not show the scratch game; out-of-range
    // values only set the status. Returns at once; the playback runs on as the task.
    void start(std::shared_ptr<ScratchPlaybackBoard> board, const EngineConfig& config, int moveLimit, int seconds);
    bool hasTask() const { return hasTask_; }
    // Cancels the task: it ends at its next check ("Stopped · n moves played").
    void cancelTask();

signals:
    void isRunningChanged();
    void completedMovesChanged();
    void statusChanged();
    void lastMoveDetailChanged();

private:
    struct Run;
    struct ProbeSlot;
    QCoro::Task<void> run(std::shared_ptr<Run> run);
    QCoro::Task<void> playTurns(std::shared_ptr<Run> run);
    // Waits until `ready` holds, the engine fails, the task is cancelled or the limit passes.
    QCoro::Task<void> waitUntil(const std::shared_ptr<UCIEngineDriver>& driver, std::function<bool()> ready,
                                std::chrono::milliseconds limit);
    std::optional<QString> engineFailure(const UCIEngineDriver& driver) const;
    void startProbe(const std::shared_ptr<ProbeSlot>& slot, std::string fen);
    void finish(const std::shared_ptr<Run>& run);
    void setRunning(bool running);
    void setCompletedMoves(int moves);
    void setLastMoveDetail(const QString& detail);

    SharedEngineService* engines_;
    TablebaseProber probe_;
    Clock* clock_;
    bool tablebaseConnected_;
    bool isRunning_ = false;
    int completedMoves_ = 0;
    QString status_;
    QString lastMoveDetail_;
    bool hasTask_ = false;
    std::shared_ptr<Run> current_;
};

// Why the position ends the game ("Checkmate", "Draw by stalemate", "Draw by insufficient
// material", "Draw by fifty-move rule", "Draw by repetition"); none when play goes on. The
// repetition count takes the earlier positions' FENs (compared on their first four fields).
std::optional<QString> scratchGameEndReason(const ChessPosition& position, const std::vector<std::string>& earlierFENs);

} // namespace velmora
