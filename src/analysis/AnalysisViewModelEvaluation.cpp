// The analysis engine lent to the board's tools for a moment: one move evaluated for a fixed
// time, positions that do not occur in the game evaluated for comparisons, and the engine put back.
#include "analysis/AnalysisViewModel.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisMoveRules.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
using K = UCIEngineState::Kind;
using namespace std::chrono_literals;

namespace {

bool isCancelled(const AnalysisViewModel::CancelCheck& cancelled) { return cancelled && cancelled(); }

} // namespace

QCoro::Task<std::optional<ChessPosition>> AnalysisViewModel::prepareEvaluation(std::string fen) {
    QPointer<AnalysisViewModel> self(this);
    if (appState_ && appState_->isLiveLichessGameInProgress()) co_return std::nullopt;
    if (!driverUsable()) {
        auto start = startEngine();
        co_await std::move(start);
        if (!self) co_return std::nullopt;
    }
    try {
        co_return ChessPosition(fen);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<std::int64_t>> AnalysisViewModel::evaluateSingleMove(ChessSquare from, ChessSquare to,
                                                                               std::string baseFEN,
                                                                               double secondsPerMove,
                                                                               CancelCheck cancelled) {
    QPointer<AnalysisViewModel> self(this);
    auto prepare = prepareEvaluation(std::move(baseFEN));
    const std::optional<ChessPosition> base = co_await std::move(prepare);
    if (!self || !base) co_return std::nullopt;
    // Only a legal move is evaluated: an edited board could hand the engine a position in which
    // a king can be taken.
    std::optional<ChessMove> move;
    for (auto& legal : base->generateLegalMoves(from))
        if (legal.to == to) {
            move = std::move(legal);
            break;
        }
    if (!move) co_return std::nullopt;
    const auto milliseconds = AnalysisMoveRules::movetimeMilliseconds(secondsPerMove);
    if (!milliseconds) co_return std::nullopt;
    ChessPosition after = base->makeMove(*move);

    auto driver = boundDriver_;
    if (driver && driver->isAnalyzing()) {
        co_await driver->stopAnalysis();
        if (!self) co_return std::nullopt;
    }
    setCurrentPosition(after);
    if (driver) {
        try {
            auto analyze = driver->analyze(after, SearchLimits(SearchLimits::Movetime{*milliseconds}, 1, std::nullopt, true));
            co_await std::move(analyze);
        } catch (const std::exception& error) {
            VLOG_ERROR(Cat::Engine, std::string("Failed to analyze move position: ") + error.what());
            co_return std::nullopt;
        }
    }
    auto& clock = Clock::instance();
    const std::int64_t searchEnd = clock.monotonicMs() + *milliseconds;
    while (clock.monotonicMs() < searchEnd) {
        if (!self || isCancelled(cancelled)) co_return std::nullopt;
        co_await Clock::sleep(50ms, this);
    }
    const std::int64_t graceEnd = clock.monotonicMs() + 1000;
    while (driver && driver->isAnalyzing() && clock.monotonicMs() < graceEnd) {
        if (!self || isCancelled(cancelled)) co_return std::nullopt;
        co_await Clock::sleep(50ms, this);
    }
    if (!driver) co_return std::nullopt;
    const PVLine* line = driver->analysis().bestLine();
    if (!line) co_return std::nullopt;
    const std::int64_t score = AnalysisMoveRules::singleMoveScore(line->score);
    co_return after.activeColor == ChessColor::white ? score : -score;
}

QCoro::Task<std::optional<PieceValueEngineEvaluation>>
AnalysisViewModel::evaluatePositionForCounterfactualComparison(std::string fen, double seconds, CancelCheck cancelled) {
    QPointer<AnalysisViewModel> self(this);
    auto prepare = prepareEvaluation(std::move(fen));
    const std::optional<ChessPosition> position = co_await std::move(prepare);
    if (!self || !position) co_return std::nullopt;
    const auto milliseconds = AnalysisMoveRules::movetimeMilliseconds(seconds);
    if (!milliseconds) co_return std::nullopt;
    auto driver = boundDriver_;
    if (!driver) {
        VLOG_ERROR(Cat::Engine, "Counterfactual comparison has no analysis engine");
        co_return std::nullopt;
    }
    if (driver->isAnalyzing()) {
        co_await driver->stopAnalysis();
        if (!self) co_return std::nullopt;
    }
    auto ready = waitForPieceComparisonEngineReady(driver, 90.0, cancelled);
    if (!co_await std::move(ready)) {
        VLOG_ERROR(Cat::Engine, "Counterfactual comparison engine did not become ready (state: " +
                                    caseName(driver->state()) + ")");
        co_return std::nullopt;
    }
    if (!self) co_return std::nullopt;
    setCurrentPosition(*position);
    try {
        auto analyze = driver->analyze(*position, SearchLimits(SearchLimits::Movetime{*milliseconds}, 1, std::nullopt, true));
        co_await std::move(analyze);
    } catch (const std::exception& error) {
        VLOG_ERROR(Cat::Engine, std::string("Failed counterfactual comparison analysis: ") + error.what());
        co_return std::nullopt;
    }
    auto completion = waitForPieceComparisonSearchCompletion(driver, std::max(seconds + 5.0, 5.0), cancelled);
    if (!co_await std::move(completion)) {
        VLOG_ERROR(Cat::Engine, "Counterfactual comparison search did not complete (state: " +
                                    caseName(driver->state()) + ")");
        co_return std::nullopt;
    }
    const PVLine* line = driver->analysis().bestLine();
    if (!line) {
        VLOG_ERROR(Cat::Engine, "Counterfactual comparison search completed without a principal variation");
        co_return std::nullopt;
    }
    co_return AnalysisMoveRules::counterfactualEvaluation(*line, position->activeColor);
}

QCoro::Task<std::optional<std::vector<PieceValueEngineEvaluation>>>
AnalysisViewModel::evaluatePositionsForCounterfactualComparison(std::vector<std::string> fens, double seconds,
                                                                std::function<std::string()> restoringToDisplayedFEN,
                                                                CancelCheck cancelled) {
    QPointer<AnalysisViewModel> self(this);
    const bool resume = analysisSessionRequested_ && !userRequestedStop_;
    std::vector<PieceValueEngineEvaluation> results;
    bool complete = true;
    for (const auto& fen : fens) {
        if (!self || isCancelled(cancelled)) {
            complete = false;
            break;
        }
        auto evaluation = evaluatePositionForCounterfactualComparison(fen, seconds, cancelled);
        auto result = co_await std::move(evaluation);
        if (!result) {
            complete = false;
            break;
        }
        results.push_back(std::move(*result));
    }
    // The engine goes back whatever happened, also after a cancellation.
    if (self) {
        const CounterfactualAnalysisRestorePoint point{restoringToDisplayedFEN ? restoringToDisplayedFEN() : std::string(),
                                                       resume};
        auto restore = restoreEngine(point.fen, point.resumeAnalyzing);
        co_await std::move(restore);
    }
    if (!complete || isCancelled(cancelled)) co_return std::nullopt;
    co_return results;
}

QCoro::Task<void> AnalysisViewModel::restoreEngine(std::string fen, bool resumeAnalyzing) {
    QPointer<AnalysisViewModel> self(this);
    if (appState_ && appState_->isLiveLichessGameInProgress()) co_return;
    if (auto driver = boundDriver_; driver && driver->isAnalyzing()) {
        co_await driver->stopAnalysis();
        co_await Clock::sleep(10ms, driver.get());
        if (!self) co_return;
    }
    try {
        setCurrentPosition(ChessPosition(fen));
    } catch (const std::exception&) {
        // The analysed position stays as it is.
    }
    if (resumeAnalyzing) co_await analyzeCurrentPosition();
}

QCoro::Task<bool> AnalysisViewModel::waitForPieceComparisonEngineReady(std::shared_ptr<UCIEngineDriver> driver,
                                                                      double timeout, CancelCheck cancelled) {
    const auto limit = static_cast<std::int64_t>(std::max(timeout, 0.0) * 1000);
    auto wait = waitUntilReadyToStart(std::move(driver), limit, 50ms, std::move(cancelled));
    co_return co_await std::move(wait);
}

QCoro::Task<bool> AnalysisViewModel::waitForPieceComparisonSearchCompletion(std::shared_ptr<UCIEngineDriver> driver,
                                                                           double timeout, CancelCheck cancelled) {
    auto& clock = Clock::instance();
    bool searchSeen = driver->state().kind() == K::analyzing || driver->state().kind() == K::stopping;
    const std::int64_t deadline = clock.monotonicMs() + static_cast<std::int64_t>(std::max(timeout, 0.0) * 1000);
    while (true) {
        if (clock.monotonicMs() >= deadline || isCancelled(cancelled)) {
            co_await driver->stopAnalysis();
            co_return false;
        }
        switch (driver->state().kind()) {
        case K::ready:
            if (searchSeen) co_return true;
            break;
        case K::launching:
        case K::handshaking: break;
        case K::analyzing:
        case K::stopping: searchSeen = true; break;
        case K::idle:
        case K::terminated:
        case K::error: co_return false;
        }
        co_await Clock::sleep(50ms, driver.get());
    }
}

} // namespace velmora
