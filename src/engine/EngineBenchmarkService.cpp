#include "engine/EngineBenchmarkService.h"

#include <QLocale>

#include <cmath>

#include "chess/ChessPosition.h"
#include "engine/DriverSupport.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
using K = UCIEngineState::Kind;
using namespace std::chrono_literals;

namespace {

struct Cancelled {};

std::int64_t nowMs() { return Clock::instance().monotonicMs(); }

QCoro::Task<bool> waitUntilReady(std::shared_ptr<UCIEngineDriver> driver, double timeout) {
    const std::int64_t deadline = nowMs() + static_cast<std::int64_t>(timeout * 1000);
    while (nowMs() < deadline) {
        switch (driver->state().kind()) {
        case K::ready: case K::analyzing: co_return true;
        case K::error: case K::terminated: co_return false;
        default: break;
        }
        co_await Clock::sleep(100ms);
    }
    co_return driver->isReady();
}

QCoro::Task<bool> waitUntilSearchStops(std::shared_ptr<UCIEngineDriver> driver, double timeout) {
    const std::int64_t deadline = nowMs() + static_cast<std::int64_t>(timeout * 1000);
    while (nowMs() < deadline) {
        if (driver->state().kind() != K::analyzing && driver->state().kind() != K::stopping) co_return true;
        co_await Clock::sleep(50ms);
    }
    co_return driver->state().kind() != K::analyzing;
}

const PVLine* firstLine(const UCIEngineDriver* driver) {
    return driver && !driver->analysis().lines.empty() ? &driver->analysis().lines.front() : nullptr;
}

} // namespace

EngineBenchmarkService::EngineBenchmarkService(SharedEngineService* service)
    : service_(service ? service : &SharedEngineService::shared()) {}

std::int64_t EngineBenchmarkService::currentNodeCount(const UCIEngineDriver* driver) {
    if (!driver) return 0;
    const PVLine* line = firstLine(driver);
    const std::int64_t lineNodes = line && line->nodes ? *line->nodes : 0;
    return std::max(lineNodes, driver->analysis().totalNodes.value_or(0));
}

EngineBenchmarkService::SearchSnapshot EngineBenchmarkService::currentSnapshot(const UCIEngineDriver* driver) {
    if (!driver) return {};
    const PVLine* line = firstLine(driver);
    SearchSnapshot s;
    s.nodes = currentNodeCount(driver);
    s.timeMs = line && line->timeMs ? line->timeMs : driver->analysis().totalTimeMs;
    s.nodesPerSecond = line && line->nodesPerSecond ? line->nodesPerSecond : driver->analysis().nodesPerSecond;
    return s;
}

std::optional<std::string> EngineBenchmarkService::currentBestMove(const UCIEngineDriver* driver) {
    if (!driver) return std::nullopt;
    if (const PVLine* line = firstLine(driver); line && !line->uciMoves.empty()) return line->uciMoves.front();
    return driver->analysis().lastBestMoveUCI;
}

std::optional<std::int64_t> EngineBenchmarkService::currentReportedNps(const UCIEngineDriver* driver) {
    if (!driver) return std::nullopt;
    if (const PVLine* line = firstLine(driver); line && line->nodesPerSecond) return line->nodesPerSecond;
    return driver->analysis().nodesPerSecond;
}

std::optional<std::int64_t> EngineBenchmarkService::interpolatedTargetTimeMs(std::int64_t target,
                                                                             const std::optional<SearchSnapshot>& previous,
                                                                             const std::optional<SearchSnapshot>& current) {
    if (!previous || !current || !previous->timeMs || !current->timeMs) return std::nullopt;
    if (previous->nodes >= target || current->nodes < target || *current->timeMs < *previous->timeMs) return std::nullopt;
    const double f = static_cast<double>(target - previous->nodes) / static_cast<double>(current->nodes - previous->nodes);
    const double t = f * static_cast<double>(*current->timeMs - *previous->timeMs) + static_cast<double>(*previous->timeMs);
    return std::max<std::int64_t>(static_cast<std::int64_t>(std::llround(t)), 1);
}

QCoro::Task<EngineBenchmarkResult> EngineBenchmarkService::benchmark(EngineConfig engine, EngineBenchmarkRequest request,
                                                                    ProgressCallback progress,
                                                                    std::shared_ptr<Cancellation> cancellation) {
    SharedEngineService* service = service_;
    EngineBenchmarkResult result;
    result.id = QUuid::createUuid();
    result.engineName = engine.displayName;
    result.presetName = request.preset.name;
    result.targetNodes = request.targetNodes;
    const std::int64_t target = request.targetNodes;

    if (!engine.isPathUsable()) {
        result.outcome = EngineBenchmarkOutcome::failed("Engine path is unavailable or not executable.");
        co_return result;
    }
    std::optional<ChessPosition> position;
    try {
        position.emplace(request.preset.fen);
    } catch (const std::exception& error) {
        VLOG_ERROR(Cat::Engine, "[BENCH] Invalid benchmark FEN for preset " + request.preset.name + ": " + error.what());
        result.outcome = EngineBenchmarkOutcome::failed("Benchmark position is invalid.");
        co_return result;
    }
    std::vector<std::string> optionNames;
    for (const auto& [name, _] : engine.optionDefinitions) optionNames.push_back(name);
    const bool gpu =
        EngineTypeDetector::detectEngineType(engine.displayName, engine.executablePath, optionNames) == EngineType::gpu;

    auto cleanup = [service, gpu]() -> QCoro::Task<void> {
        if (auto d = service->observableDriver(); d && d->isAnalyzing()) {
            co_await service->stopCurrentSearch();
            co_await waitUntilSearchStops(d, 2);
        }
        co_await service->shutdown();
        if (gpu) co_await Clock::sleep(500ms);
    };

    const auto owner = service->currentOwner();
    const bool keep = owner == EngineOwner::batchAnalysis || owner == EngineOwner::playGame ||
                      owner == EngineOwner::scratchPlayback;
    if (!keep && (owner || service->observableDriver())) {
        VLOG_DEBUG(Cat::Engine, "[BENCH] Resetting shared engine before benchmarking " + engine.displayName);
        co_await service->shutdown();
        if (gpu) co_await Clock::sleep(500ms);
    }

    std::shared_ptr<UCIEngineDriver> driver;
    bool acquired = false;
    std::optional<std::int64_t> searchStart;
    std::optional<SearchSnapshot> latest, previous;
    bool reached = false;
    std::optional<EngineBenchmarkOutcome> errorOutcome;

    auto timeFigures = [&](const UCIEngineDriver* source) {
        if (searchStart) result.wallElapsedMs = nowMs() - *searchStart;
        if (auto t = interpolatedTargetTimeMs(target, previous, latest)) {
            result.elapsedMs = t;
            result.elapsedSource = EngineBenchmarkResult::ElapsedSource::engine;
            return;
        }
        const PVLine* line = firstLine(source);
        std::int64_t reported = 0;
        if (line && line->timeMs) reported = *line->timeMs;
        else if (source && source->analysis().totalTimeMs) reported = *source->analysis().totalTimeMs;
        if (reported > 0) {
            result.elapsedMs = reported;
            result.elapsedSource = EngineBenchmarkResult::ElapsedSource::engine;
        } else if (result.wallElapsedMs && *result.wallElapsedMs >= 1) {
            result.elapsedMs = result.wallElapsedMs;
            result.elapsedSource = EngineBenchmarkResult::ElapsedSource::wall;
        } else {
            result.elapsedMs.reset();
            result.elapsedSource = EngineBenchmarkResult::ElapsedSource::unavailable;
        }
    };
    auto failWith = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Cancelled&) {
            errorOutcome = EngineBenchmarkOutcome::cancelled();
        } catch (const std::exception& e) {
            VLOG_ERROR(Cat::Engine, "[BENCH] Benchmark failed for " + engine.displayName + ": " + e.what());
            errorOutcome = EngineBenchmarkOutcome::failed(e.what());
        }
    };

    std::exception_ptr failure;
    try {
        VLOG_DEBUG(Cat::Engine, "[BENCH] Launching benchmark for " + engine.displayName);
        driver = co_await service->acquire(EngineOwner::benchmark, engine);
        acquired = true;
    } catch (...) {
        failure = std::current_exception();
    }

    if (acquired) {
        if (!co_await waitUntilReady(driver, request.readyTimeout)) {
            const auto& state = driver->state();
            result.outcome = EngineBenchmarkOutcome::failed(state.kind() == K::error        ? state.errorMessage()
                                                            : state.kind() == K::terminated ? "Engine process terminated during benchmark."
                                                                                            : "Engine did not become ready in time.");
            result.finalNodes = currentNodeCount(driver.get());
            result.reportedNps = currentReportedNps(driver.get());
            result.bestMove = currentBestMove(driver.get());
            co_await cleanup();
            co_return result;
        }
        try {
            co_await driver->newGame();
        } catch (const std::exception&) {
        }
        co_await waitUntilReady(driver, 5);
        if (auto it = driver->optionDefinitions().find("Clear Hash");
            it != driver->optionDefinitions().end() && it->second.kind == UCIOptionKind::button) {
            try {
                co_await driver->triggerOption("Clear Hash");
            } catch (const std::exception&) {
            }
            co_await waitUntilReady(driver, 5);
        }
        try {
            searchStart = nowMs();
            co_await driver->analyze(*position, SearchLimits(SearchLimits::Infinite{}, 1, std::nullopt, true));
            const std::int64_t deadline = nowMs() + static_cast<std::int64_t>(request.searchTimeout * 1000);
            while (true) {
                if (nowMs() >= deadline) {
                    reached = currentNodeCount(driver.get()) >= target;
                    break;
                }
                if (cancellation && cancellation->cancelled) throw Cancelled{};
                const SearchSnapshot s = currentSnapshot(driver.get());
                if (!latest || !(s == *latest)) {
                    previous = latest;
                    latest = s;
                }
                if (progress) progress({engine.id, engine.displayName, s.nodes, target});
                if (s.nodes >= target) {
                    reached = true;
                    break;
                }
                if (driver->state().kind() == K::error || driver->state().kind() == K::terminated) break;
                co_await Clock::sleep(100ms);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }

    if (failure) {
        failWith(failure);
        // Only the benchmark's own search is stopped: a failed acquisition leaves the holder's alone.
        auto current = service->observableDriver();
        if (acquired && current && current->isAnalyzing()) co_await service->stopCurrentSearch();
        const UCIEngineDriver* source = acquired ? current.get() : nullptr;
        timeFigures(source ? source : current.get());
        result.finalNodes = currentNodeCount(current.get());
        result.reportedNps = currentReportedNps(current.get());
        result.bestMove = currentBestMove(current.get());
        result.outcome = *errorOutcome;
        if (acquired) co_await cleanup();
        co_return result;
    }

    timeFigures(driver.get());
    if (driver->isAnalyzing()) {
        co_await driver->stopAnalysis();
        co_await waitUntilSearchStops(driver, 5);
    }
    result.finalNodes = currentNodeCount(driver.get());
    result.reportedNps = currentReportedNps(driver.get());
    result.bestMove = currentBestMove(driver.get());
    result.outcome = reached ? EngineBenchmarkOutcome::completed()
                             : EngineBenchmarkOutcome::failed("Timed out before reaching " +
                                                              QLocale().toString(static_cast<qint64>(target)).toStdString() +
                                                              " nodes.");
    co_await cleanup();
    co_return result;
}

} // namespace velmora
