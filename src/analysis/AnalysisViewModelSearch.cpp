// Putting the engine to work: starting the pane's search, extending a search to a node count, and
// what the board shows of the lines (overlays, preview).
#include "analysis/AnalysisViewModel.h"

#include <algorithm>

#include "analysis/AnalysisDisplayRules.h"
#include "analysis/AnalysisMoveRules.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
using K = UCIEngineState::Kind;
namespace rules = AnalysisDisplayRules;
using namespace std::chrono_literals;

namespace {

} // namespace

// ----- starting an analysis -----

QCoro::Task<void> AnalysisViewModel::analyzeCurrentPosition(std::optional<int> multipvOverride) {
    QPointer<AnalysisViewModel> self(this);
    if (appState_ && appState_->isLiveLichessGameInProgress()) {
        setUiError(std::string(
            "Analysis, explorer, tablebases, and AI assistance are disabled during a live Lichess game."));
        analysisSessionRequested_ = false;
        setAnalysisIsStale(false);
        clearDisplayedAnalysisSnapshot();
        co_return;
    }
    if (appState_ && appState_->trainingIsActive() && appState_->activeTrainingAgentKind() == MoveAgentKind::lichessPuzzle)
        co_return;
    analysisSessionRequested_ = true;
    const std::string fen = currentPosition_.toFEN();

    if (!boundDriver_ || engines_->currentOwner() != EngineOwner::analysis) {
        auto start = startEngine();
        co_await std::move(start);
        if (!self || engines_->currentOwner() != EngineOwner::analysis) co_return;
    }
    if (!driverUsable()) {
        VLOG_INFO(Cat::Service, "[ANALYZE RECOVERY] Engine in state " +
                                    (boundDriver_ ? caseName(boundDriver_->state()) : std::string("nil")) +
                                    " - attempting auto-restart");
        auto start = startEngine(boundDriver_ ? boundDriver_->engineConfig() : std::nullopt);
        co_await std::move(start);
        if (!self) co_return;
    }
    userRequestedStop_ = false;

    if (lastAnalyzedFEN_ && rules::fensMatchIgnoringCounters(*lastAnalyzedFEN_, fen)) {
        const bool searching = boundDriver_ && boundDriver_->analysis().isSearching;
        if (isAnalyzing_ || searching) {
            if (searching) setIsAnalyzing(true);
            co_return;
        }
        if (boundDriver_ && boundDriver_->isAnalyzing()) {
            auto driver = boundDriver_;
            co_await driver->stopAnalysis();
            if (!self) co_return;
        }
    }
    if (!driverUsable()) co_return;

    clearDisplayedAnalysisSnapshot();
    setAnalysisIsStale(true);
    lastFilterKey_.reset();
    if (appState_ && appState_->analysisShowTablebaseHints() && tablebaseProber_) probeTablebase(fen);

    const SearchLimits limits = makeLimits(multipvOverride);
    std::optional<ChessPosition> position;
    try {
        position.emplace(fen);
    } catch (const std::exception& error) {
        VLOG_ERROR(Cat::Engine, std::string("Analyze failed: ") + error.what());
        co_return;
    }
    auto driver = boundDriver_;
    std::optional<UCIError> failure;
    try {
        auto analyze = driver->analyze(*position, limits);
        co_await std::move(analyze);
    } catch (const UCIError& error) {
        failure = error;
    }
    if (!self) co_return;
    if (!failure) {
        lastAnalyzedFEN_ = fen;
        co_return;
    }
    VLOG_ERROR(Cat::Engine, std::string("Analyze failed: ") + failure->what());
    if (failure->kind() == UCIError::Kind::configurationError) {
        // A position no engine may be given: say why, and let the engine rest instead of going on
        // with the previous position unseen.
        setUiError(failure->detail());
        setAnalysisIsStale(false);
        if (driver->isAnalyzing()) {
            co_await driver->stopAnalysis();
            if (!self) co_return;
        }
        setIsAnalyzing(false);
    }
}

SearchLimits AnalysisViewModel::makeLimits(std::optional<int> multipvOverride) const {
    AnalysisMoveRules::LimitsInput input;
    input.engineTimeSeconds = engineTimeSeconds_;
    input.engineDepth = engineDepth_;
    input.configuredLines = configuredMultiPV(currentPosition_.activeColor);
    input.multiPVEnabled = multiPVEnabled_;
    input.engineName = engineNameForLines();
    input.multipvOverride = multipvOverride;
    return AnalysisMoveRules::makeLimits(input);
}

QCoro::Task<void> AnalysisViewModel::probeTablebase(std::string fen) {
    QPointer<AnalysisViewModel> self(this);
    auto probe = tablebaseProber_(fen);
    std::optional<TablebaseProbe> answer;
    try {
        answer = co_await std::move(probe);
    } catch (const std::exception& error) {
        VLOG_DEBUG(Cat::Service, std::string("Tablebase probe failed: ") + error.what());
    }
    // An answer for a position the user has left is dropped.
    if (!self || !answer || currentPosition_.toFEN() != fen) co_return;
    setTablebase(answer, TablebaseResult{answer->outcome, answer->dtm});
}

// ----- extending a search to a node count -----

std::int64_t AnalysisViewModel::driverNodesFor(const std::string& fen) const {
    if (!boundDriver_) return 0;
    const auto& searched = boundDriver_->searchingPosition() ? boundDriver_->searchingPosition()
                                                             : boundDriver_->currentPosition();
    if (!searched || searched->empty() || !rules::fensMatchIgnoringCounters(*searched, fen)) return 0;
    const auto& analysis = boundDriver_->analysis();
    std::int64_t nodes = analysis.totalNodes.value_or(0);
    for (const auto& line : analysis.lines) nodes = std::max(nodes, line.nodes.value_or(0));
    return nodes;
}

std::int64_t AnalysisViewModel::visibleNodesFor(const std::string& fen) const {
    if (!pvLinesFEN_ || !rules::fensMatchIgnoringCounters(*pvLinesFEN_, fen)) return 0;
    return headerNodes_.value_or(0);
}

QCoro::Task<bool> AnalysisViewModel::waitUntilReadyToStart(std::shared_ptr<UCIEngineDriver> driver, std::int64_t limitMs,
                                                           std::chrono::milliseconds poll, CancelCheck cancelled) {
    auto& clock = Clock::instance();
    const std::int64_t deadline = clock.monotonicMs() + limitMs;
    while (clock.monotonicMs() < deadline && !(cancelled && cancelled())) {
        switch (driver->state().kind()) {
        case K::ready: co_return true;
        case K::launching:
        case K::handshaking:
        case K::stopping: break;
        case K::analyzing: co_await driver->stopAnalysis(); break;
        case K::idle:
        case K::terminated:
        case K::error: co_return false;
        }
        co_await Clock::sleep(poll, driver.get());
    }
    co_return false;
}

QCoro::Task<void> AnalysisViewModel::waitForSearchToWindDown(std::shared_ptr<UCIEngineDriver> driver) {
    const std::int64_t deadline = Clock::instance().monotonicMs() + 30000;
    while (Clock::instance().monotonicMs() < deadline) {
        const auto kind = driver->state().kind();
        if (!driver->analysis().isSearching && (kind == K::ready || kind == K::idle)) co_return;
        co_await Clock::sleep(200ms, driver.get());
    }
    co_await driver->stopAnalysis();
}

QCoro::Task<bool> AnalysisViewModel::extendAnalysisUntilNodes(std::int64_t minNodes, std::int64_t timeoutSeconds,
                                                              bool strictMinNodes, std::optional<int> multipvOverride,
                                                              bool restartActiveSearch,
                                                              std::optional<std::string> positionFEN,
                                                              CancelCheck shouldCancel,
                                                              std::function<void(std::int64_t)> onProgress) {
    QPointer<AnalysisViewModel> self(this);
    const std::string target = positionFEN.value_or(currentPosition_.toFEN());
    auto cancelled = [&] { return !self || (shouldCancel && shouldCancel()); };
    auto progress = [&](std::int64_t nodes) {
        if (onProgress) onProgress(nodes);
    };
    auto visible = [&] { return self ? visibleNodesFor(target) : 0; };
    auto seen = [&] { return self ? std::max(driverNodesFor(target), visibleNodesFor(target)) : 0; };

    if (cancelled()) co_return false;
    if (const auto nodes = visible(); nodes >= minNodes) {
        progress(nodes);
        co_return true;
    }
    std::optional<ChessPosition> position;
    try {
        position.emplace(target);
    } catch (const std::exception&) {
        VLOG_INFO(Cat::Engine, "[EXTEND ANALYSIS] Invalid position FEN");
        co_return false;
    }
    if (!boundDriver_) {
        VLOG_INFO(Cat::Engine, "[EXTEND ANALYSIS] No engine driver available");
        co_return false;
    }
    auto driver = boundDriver_;
    if (const auto nodes = seen(); nodes >= minNodes) {
        progress(nodes);
        co_return true;
    }
    const auto budget = AnalysisMoveRules::extendBudget(minNodes, engineTimeSeconds_, timeoutSeconds);
    auto running = [&] { return driver->isAnalyzing() || driver->analysis().isSearching; };
    auto& clock = Clock::instance();

    if (running() && !restartActiveSearch) {
        VLOG_DEBUG(Cat::Engine, "[EXTEND ANALYSIS] Waiting for the existing search to reach " + std::to_string(minNodes) +
                                    " nodes");
        const std::int64_t deadline = clock.monotonicMs() + budget.waitLimitSeconds * 1000;
        while (true) {
            if (cancelled()) co_return false;
            const std::int64_t best = seen();
            const bool ended = !running();
            const auto& searched = driver->searchingPosition() ? driver->searchingPosition() : driver->currentPosition();
            if (!AnalysisMoveRules::positionsMatch(searched, target)) co_return false;
            progress(best);
            if (best >= minNodes) co_return true;
            if (ended || clock.monotonicMs() >= deadline) co_return false;
            co_await Clock::sleep(500ms, driver.get());
        }
    }
    if (running()) {
        if (restartActiveSearch)
            VLOG_DEBUG(Cat::Engine, "[EXTEND ANALYSIS] Restarting active search for controlled min-node repair");
        else
            VLOG_DEBUG(Cat::Engine, "[EXTEND ANALYSIS] Stopping active search before min-node analysis");
        co_await driver->stopAnalysis();
        co_await Clock::sleep(100ms, driver.get());
        if (restartActiveSearch && running()) {
            VLOG_DEBUG(Cat::Engine, "[EXTEND ANALYSIS] Stopping active search before min-node analysis");
            co_await driver->stopAnalysis();
            co_await Clock::sleep(100ms, driver.get());
        }
    }
    if (!self) co_return false;

    // A fresh unlimited search, stopped here once the count is reached: never "go nodes".
    clearDisplayedAnalysisSnapshot();
    std::int64_t lines = multipvOverride ? *multipvOverride : (multiPVEnabled_ ? configuredMultiPV(position->activeColor) : 1);
    lines = std::max<std::int64_t>(lines, 1);
    const SearchLimits limits(SearchLimits::Infinite{}, lines, std::nullopt, true);
    AnalysisMoveRules::assertNoNodesLimitWhenMinNodes(minNodes, limits);
    auto ready = waitUntilReadyToStart(driver, budget.readyLimitSeconds * 1000, 100ms);
    if (!co_await std::move(ready)) co_return false;
    try {
        auto analyze = driver->analyze(*position, limits);
        co_await std::move(analyze);
    } catch (const std::exception& error) {
        VLOG_ERROR(Cat::Engine, std::string("[EXTEND ANALYSIS] Failed to start analysis: ") + error.what());
        co_return false;
    }
    const std::int64_t start = clock.monotonicMs();
    std::int64_t lastProgress = start;
    std::int64_t reported = seen();
    if (reported > 0) progress(reported);
    std::int64_t best = reported;
    while (true) {
        if (cancelled()) break;
        const std::int64_t current = seen();
        best = std::max(current, reported);
        if (best >= minNodes) break;
        const std::int64_t now = clock.monotonicMs();
        if (current > reported) {
            lastProgress = now;
            progress(current);
            reported = current;
        }
        const bool keepGoing = strictMinNodes ? driver->analysis().isSearching
                                              : (now - start <= budget.budgetMs && now - lastProgress <= 120000);
        if (!keepGoing) break;
        co_await Clock::sleep(500ms, driver.get());
    }
    co_await driver->stopAnalysis();
    auto windDown = waitForSearchToWindDown(driver);
    co_await std::move(windDown);
    const std::int64_t final = std::max(best, seen());
    if (self && ((!headerNodes_ && final > 0) || (headerNodes_ && *headerNodes_ < final)))
        assign(headerNodes_, std::optional<std::int64_t>(final), &AnalysisViewModel::headerNodesChanged);
    progress(final);
    VLOG_DEBUG(Cat::Engine, "[EXTEND ANALYSIS] Complete: " + std::to_string(final) + " nodes (target: " +
                                std::to_string(minNodes) + ", success: " + (final >= minNodes ? "true" : "false") + ")");
    co_return final >= minNodes;
}

// ----- overlays and preview -----

void AnalysisViewModel::rebuildAnalysisBoardOverlays() {
    std::vector<AnalysisMoveOverlay> overlays;
    if (appState_ && appState_->showBestMoveArrows()) {
        for (const auto& line : pvLines_) {
            if (!line.uci || line.uci->empty() || line.uci->front().size() < 4) continue;
            const std::string_view move = line.uci->front();
            const auto from = ChessSquare::fromNotation(move.substr(0, 2));
            const auto to = ChessSquare::fromNotation(move.substr(2, 2));
            if (!from || !to) continue;
            AnalysisMoveOverlay overlay;
            overlay.from = *from;
            overlay.to = *to;
            overlay.source = MoveOverlaySource::analysis;
            overlay.primaryContent = MoveChipContent::centipawns(rules::chipValue(line.score));
            overlays.push_back(std::move(overlay));
        }
    }
    if (overlays == analysisBoardOverlays_) return;
    analysisBoardOverlays_ = std::move(overlays);
    emit analysisBoardOverlaysChanged();
}

void AnalysisViewModel::preview(const EnginePVLine& line, GameViewModel& game) {
    std::string fen = currentPosition_.toFEN();
    try {
        ChessBoard probe(fen);
    } catch (const std::exception&) {
        fen = std::string(ChessBoard::kStartFEN);
    }
    // The board shows the analysed position already unless the user moved on.
    if (rules::positionKey(game.board().toFEN()) != rules::positionKey(fen) && !game.loadPosition(fen).empty()) return;

    std::vector<std::string> moves;
    if (line.uci) moves = *line.uci;
    else if (!line.pv.empty() && line.pv.front().size() == 4) moves = line.pv;
    if (moves.empty()) return;
    const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(previewPlies_, 1)), 1, moves.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view move = moves[i];
        if (move.size() < 4) continue;
        const auto from = ChessSquare::fromNotation(move.substr(0, 2));
        const auto to = ChessSquare::fromNotation(move.substr(2, 2));
        if (!from || !to) continue;
        if (i == 0) {
            // Marked before the move is played, so the marks belong to the position the line starts from.
            game.addUserArrow(*from, *to, Color::blueColor(), 0);
            game.addUserSquare(*to, Color::yellowColor());
        }
        game.selectSquare(*from);
        game.selectSquare(*to);
    }
}

} // namespace velmora
