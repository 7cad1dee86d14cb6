// Following the board: the game model's board changes, settled over 5 ms and compared by position,
// become coalesced restart requests; plus the display refresh and the explicit position setters.
#include "analysis/AnalysisViewModel.h"

#include <algorithm>

#include "analysis/AnalysisDisplayRules.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
namespace rules = AnalysisDisplayRules;

bool AnalysisViewModel::restartGateOpen() const {
    if (!analysisSessionRequested_ || userRequestedStop_ || autoRestartSuspendCount_ >= 1) return false;
    return !paneManager() || analysisPaneVisible();
}

void AnalysisViewModel::bindTo(GameViewModel* gameViewModel) {
    disconnect(boardConnection_);
    if (boardSettleTimer_) Clock::instance().cancel(std::exchange(boardSettleTimer_, 0));
    game_ = gameViewModel;
    if (!gameViewModel) return;
    snapshotCurrentPosition(gameViewModel->board(), autoRestartSuspendCount_ < 1);
    // The game model announces every change of its board (moves, steps, set-up) with one signal;
    // several may come for one user action, so they settle for 5 ms first.
    boardConnection_ = connect(gameViewModel, &GameViewModel::boardChanged, this, &AnalysisViewModel::onBoardChanged);
}

void AnalysisViewModel::onBoardChanged() {
    if (boardSettleTimer_) Clock::instance().cancel(boardSettleTimer_);
    boardSettleTimer_ = Clock::instance().singleShot(std::chrono::milliseconds(5), this, [this] {
        boardSettleTimer_ = 0;
        boardSettled();
    });
}

void AnalysisViewModel::boardSettled() {
    if (!game_) return;
    const ChessBoard& board = game_->board();
    const std::string fen = board.toFEN();
    VLOG_DEBUG(Cat::Service, "[BOARD BINDING] Board changed. FEN: " + fen.substr(0, 40) +
                                 "... isAnalyzing=" + (isAnalyzing_ ? "true" : "false"));
    if (lastObservedBoardFEN_ && rules::fensMatchIgnoringCounters(*lastObservedBoardFEN_, fen)) {
        VLOG_DEBUG(Cat::Service, "[BOARD BINDING] Skipping - FEN unchanged");
        return;
    }
    snapshotCurrentPosition(board, autoRestartSuspendCount_ < 1);
    if (restartGateOpen()) requestAnalysisForCurrentPosition(std::string("board changed"));
}

void AnalysisViewModel::requestAnalysisForCurrentPosition(const std::optional<std::string>&) {
    setAnalysisIsStale(true);
    clearDisplayedAnalysisSnapshot();
    const std::uint64_t token = ++restartToken_;
    if (restartTimer_) Clock::instance().cancel(restartTimer_);
    restartTimer_ = Clock::instance().singleShot(std::chrono::milliseconds(restartDebounceMs_), this, [this, token] {
        restartTimer_ = 0;
        if (token != restartToken_) return;
        restartAnalysisCoalesced();
    });
}

QCoro::Task<void> AnalysisViewModel::restartAnalysisCoalesced() {
    bool engineBusy = false;
    if (boundDriver_) engineBusy = boundDriver_->analysis().isSearching || boundDriver_->isAnalyzing();
    const std::string fen = currentPosition_.toFEN();
    if (lastAnalyzedFEN_ && rules::fensMatchIgnoringCounters(*lastAnalyzedFEN_, fen)) {
        co_await analyzeCurrentPosition();
        co_return;
    }
    if ((!analysisSessionRequested_ || userRequestedStop_) && !(engineBusy || isAnalyzing_)) {
        VLOG_DEBUG(Cat::Service,
                   "[RESTART ANALYSIS DEBUG] Skipping auto-start (engine not analyzing). Waiting for user action.");
        co_return;
    }
    co_await analyzeCurrentPosition();
}

void AnalysisViewModel::refreshAnalysisDisplay() {
    if (engines_->currentOwner() != EngineOwner::analysis || !boundDriver_) return;
    const ChessColor side = currentPosition_.activeColor;
    const int wanted = multiPVEnabled_ ? configuredMultiPV(side) : 1;
    const auto candidates =
        rules::topDisplayCandidateLines(boundDriver_->analysis().lines, wanted, sortByScore_, engineNameForLines());
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    setPVLines(rules::buildDisplayLines(candidates, displayThreshold(side), side, sortByScore_, now));
    rebuildAnalysisBoardOverlays();
}

void AnalysisViewModel::loadGame(const ChessGame& game) {
    currentGame_ = game;
    emit currentGameChanged();
    setCurrentMoveIndex(0);
    updatePosition();
}

void AnalysisViewModel::updatePosition() {
    if (!currentGame_) {
        setCurrentPosition(ChessPosition(ChessBoard::kStartFEN));
    } else {
        ChessBoard board;
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(currentMoveIndex_), currentGame_->moves.size());
        for (std::size_t i = 0; i < count; ++i) board = board.makeMove(currentGame_->moves[i]);
        const std::string fen = board.toFEN();
        try {
            setCurrentPosition(ChessPosition(fen));
        } catch (const std::exception&) {
            setCurrentPosition(ChessPosition(board));
        }
    }
    VLOG_DEBUG(Cat::Service, std::string("[UPDATE POSITION DEBUG] Position updated. Side to move: ") +
                                 std::string(rawValue(currentPosition_.activeColor)));
}

QCoro::Task<void> AnalysisViewModel::syncDisplayedPosition(ChessPosition position, bool restartIfAnalyzing) {
    setCurrentPosition(std::move(position));
    clearDisplayedAnalysisSnapshot();
    lastAnalyzedFEN_.reset();
    if (restartIfAnalyzing) {
        setAnalysisIsStale(isAnalyzing_);
        if (isAnalyzing_) requestAnalysisForCurrentPosition(std::string("position sync"));
    } else {
        setAnalysisIsStale(false);
    }
    co_return;
}

} // namespace velmora
