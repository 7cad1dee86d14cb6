#pragma once
// Measures how fast an engine searches: a preset position on the shared engine, without a limit,
// polled until the node count reaches the target.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "engine/EngineBenchmark.h"
#include "engine/EngineConfig.h"

namespace velmora {

class SharedEngineService;
class UCIEngineDriver;

class EngineBenchmarkService {
public:
    struct SearchSnapshot {
        std::int64_t nodes = 0;
        std::optional<std::int64_t> timeMs;
        std::optional<std::int64_t> nodesPerSecond;
        bool operator==(const SearchSnapshot&) const = default;
    };
    // Set from anywhere; the run notices it while it polls the search.
    struct Cancellation {
        std::atomic<bool> cancelled{false};
        void cancel() { cancelled = true; }
    };
    using ProgressCallback = std::function<void(const EngineBenchmarkProgress&)>;

    // Runs on the given shared engine (the application's when none is given).
    explicit EngineBenchmarkService(SharedEngineService* service = nullptr);

    // Never throws: failures and cancellation become the result's outcome.
    QCoro::Task<EngineBenchmarkResult> benchmark(EngineConfig engine, EngineBenchmarkRequest request,
                                                 ProgressCallback progress = {},
                                                 std::shared_ptr<Cancellation> cancellation = nullptr);

    static std::optional<std::int64_t> interpolatedTargetTimeMs(std::int64_t targetNodes,
                                                                const std::optional<SearchSnapshot>& previous,
                                                                const std::optional<SearchSnapshot>& current);
    static std::int64_t currentNodeCount(const UCIEngineDriver* driver);
    static SearchSnapshot currentSnapshot(const UCIEngineDriver* driver);
    static std::optional<std::string> currentBestMove(const UCIEngineDriver* driver);
    static std::optional<std::int64_t> currentReportedNps(const UCIEngineDriver* driver);

private:
    SharedEngineService* service_;
};

} // namespace velmora
