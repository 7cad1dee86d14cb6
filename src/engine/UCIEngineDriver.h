#pragma once
// The client of one external UCI engine process: launch, handshake with time-outs and retries,
// options, searches with live multi-PV analysis, one shared stop, and shut-down. Lives on the GUI
// thread; every wait is a coroutine suspension on the event loop, never a blocking wait.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "engine/AnalysisModels.h"
#include "engine/EngineConfig.h"
#include "engine/UCIEvent.h"
#include "engine/UCIOption.h"

namespace velmora {

struct ChessPosition;
class UCIProcess;
class UCIEventStream;
namespace driverdetail {
class DriverEvent;
}

class UCIEngineDriver : public QObject {
    Q_OBJECT
public:
    enum class HandshakeState { waitingForUciOk, waitingForReadyOk, complete };

    static constexpr const char* startPositionFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

    explicit UCIEngineDriver(QObject* parent = nullptr);
    // Releases what it owns; sends nothing and does not end the process: owners shut down first.
    ~UCIEngineDriver() override;

    // Published state.
    const UCIEngineState& state() const { return state_; }
    const std::string& engineName() const { return engineName_; }
    const std::string& engineAuthor() const { return engineAuthor_; }
    const std::map<std::string, UCIOptionDefinition>& optionDefinitions() const { return optionDefinitions_; }
    const UCIAnalysisState& analysis() const { return analysis_; }
    const std::optional<UCIError>& lastError() const { return lastError_; }

    bool isReady() const { return state_.canAcceptCommands(); }
    bool isAnalyzing() const { return state_.kind() == UCIEngineState::Kind::analyzing; }
    const std::optional<EngineConfig>& engineConfig() const { return currentConfig_; }
    const std::optional<std::string>& currentPosition() const { return currentPosition_; }
    const std::optional<std::string>& searchingPosition() const { return searchingPosition_; }
    HandshakeState handshakeState() const { return handshakeState_; }
    std::uint64_t searchGeneration() const { return searchGeneration_; }
    // The overrides in force on the running engine: the configuration's, then every value set since.
    const std::map<std::string, UCIOptionValue>& appliedOverrides() const { return appliedOverrides_; }

    // Starts the process and the handshake; returns once "uci" has been sent (or could not be).
    // Throws UCIError.
    QCoro::Task<void> launch(EngineConfig config);
    QCoro::Task<void> shutdown();
    bool hasRunningProcess() const;
    // Throws UCIError::notReady outside ready/analyzing, or the send error.
    QCoro::Task<void> newGame();
    // Throws UCIError (configurationError) for a position no engine may be given; the running
    // search and the queue are left as they were.
    QCoro::Task<void> analyze(const ChessPosition& position, SearchLimits limits);
    QCoro::Task<void> stopAnalysis();

    // Options. setOption/triggerOption throw UCIError. During a search they are sent when it ends
    // (before the next search starts); until then they count as applied.
    QCoro::Task<void> setOption(std::string name, UCIOptionValue value);
    QCoro::Task<void> triggerOption(std::string name);
    QCoro::Task<void> applyOptionOverrides(std::map<std::string, UCIOptionValue> overrides);
    std::optional<UCIOptionValue> effectiveValue(const std::string& name) const;
    static std::optional<UCIOptionValue> normalizedOptionValue(const UCIOptionValue& value,
                                                               const UCIOptionDefinition& definition);

    struct SearchOptionUpdate {
        std::string command;
        std::string optionName;
        UCIOptionValue normalizedValue;
    };
    std::vector<SearchOptionUpdate> plannedSearchOptionUpdates(const SearchLimits& limits);

    // Tuning for tests.
    void setMaxHandshakeRetries(int retries) { maxHandshakeRetries_ = retries; }
    double handshakeTimeoutDuration() const { return handshakeTimeoutDuration_; }
    double readyTimeoutDuration() const { return readyTimeoutDuration_; }

signals:
    void stateChanged();
    void engineNameChanged();
    void engineAuthorChanged();
    void optionDefinitionsChanged();
    // The analysis was published (coalesced for info lines, at once for starts and ends).
    void analysisChanged();
    void lastErrorChanged();
    // Anything about the driver changed.
    void changed();

private:
    struct PendingAnalyze {
        std::string fen;
        SearchLimits limits;
    };
    // The timer of a running search: its time limit and the engine's health, checked every 100 ms.
    // A chain of clock timers owned by the driver rather than a detached coroutine, whose frame
    // would never be freed when the driver goes away during a sleep.
    struct Watchdog {
        bool cancelled = false;
        std::int64_t start = 0;
        int tick = 0;
        double timeLimit = 0;
        bool driverTimed = false;
        std::uint64_t generation = 0;
        std::uint64_t timer = 0;
    };
    struct StopTask {
        std::uint64_t id;
        std::shared_ptr<driverdetail::DriverEvent> done;
    };
    // Info lines taken since the last publish, merged into one line per multipv and applied to
    // `analysis` at the next publish: a flooding engine costs one SAN conversion and one publish per
    // line and interval, not per info line.
    struct StagedLine {
        PVLine line;
        bool sanDue = false;
    };
    struct StagedInfo {
        std::uint64_t generation = 0;
        std::vector<StagedLine> lines;
        std::optional<std::int64_t> currentDepth, totalNodes, nodesPerSecond, totalTimeMs, hashFull;
    };
    // A background SAN conversion waiting for the one of its line that runs.
    struct Conversion {
        std::string base;
        std::vector<std::string> pv;
        std::uint64_t generation;
    };

    void setState(UCIEngineState state);
    void setLastError(std::optional<UCIError> error);
    void publishNow();
    void publishAnalysisCoalesced(bool force);
    void resetAnalysis();

    QCoro::Task<void> shutdownBody();
    QCoro::Task<void> listenToEvents(std::shared_ptr<UCIEventStream> stream, std::uint64_t epoch);
    QCoro::Task<void> processEvent(UCIEvent event);
    QCoro::Task<void> startHandshake();
    void armHandshakeTimer(bool retry);
    void armReadyTimer(bool retry);
    void cancelHandshakeTimer();
    void cancelReadyTimer();
    QCoro::Task<void> handleHandshakeTimeout();
    QCoro::Task<void> handleReadyTimeout();
    QCoro::Task<void> sendCommandWhenProcessReady(std::string command, int attempts, int delayMs);
    QCoro::Task<void> completeHandshake();
    QCoro::Task<void> sendIsReady();
    void send(const std::string& command);

    QCoro::Task<void> startSearch(std::string fen, SearchLimits limits);
    void runWatchdog(const std::shared_ptr<Watchdog>& watchdog);
    void watchdogTick(const std::shared_ptr<Watchdog>& watchdog);
    void cancelWatchdog();
    void takeInfo(UCIEvent::InfoFields fields);
    void flushStagedInfo();
    void discardStagedInfo();
    void fillSAN(PVLine& line);
    QCoro::Task<void> processBestMove(std::string move, std::optional<std::string> ponder);
    void convertInBackground(std::string fen, std::vector<std::string> pv, std::int64_t id, std::uint64_t generation);
    QCoro::Task<void> performStopAnalysis();
    void queueRequest(std::string fen, SearchLimits limits);

    std::optional<std::string> normalizedOptionCommand(const std::string& name, const UCIOptionValue& value,
                                                       bool logMissingOption) const;
    std::optional<SearchOptionUpdate> pendingSearchOptionCommand(const std::string& name, const UCIOptionValue& value,
                                                                 bool logMissingOption) const;
    void storeOverrideInRegistry(const std::string& name, const UCIOptionValue& value);
    // value: none for a button.
    void deferOptionCommand(const std::string& name, std::string command, std::optional<UCIOptionValue> value);
    void sendDeferredOptions();
    void rememberSearchOption(const std::string& name, const UCIOptionValue& value, bool sent);

    UCIEngineState state_;
    std::string engineName_;
    std::string engineAuthor_;
    std::map<std::string, UCIOptionDefinition> optionDefinitions_;
    UCIAnalysisState analysis_;
    std::optional<UCIError> lastError_;
    QPointer<UCIProcess> uciProcess_;
    std::uint64_t listenerEpoch_ = 0;
    std::optional<EngineConfig> currentConfig_;
    std::optional<std::string> currentPosition_;
    std::optional<std::string> searchingPosition_;
    std::uint64_t handshakeTimer_ = 0;
    std::uint64_t readyTimer_ = 0;
    std::shared_ptr<Watchdog> searchTask_;
    std::optional<StopTask> stopTask_;
    std::shared_ptr<driverdetail::DriverEvent> shutdownDone_; // set while a shut-down runs
    std::uint64_t nextStopID_ = 1;
    bool isStartingSearch_ = false;
    std::uint64_t searchGeneration_ = 0;
    std::optional<AnalysisScore> lastPrincipalScore_;
    std::optional<PendingAnalyze> pendingAnalyze_;
    std::optional<SearchLimits> currentSearchLimits_;
    std::int64_t lastUIPublishMs_ = 0;
    bool trailingPublishArmed_ = false;
    std::optional<StagedInfo> staged_;
    std::uint64_t stagedFlushTimer_ = 0;
    // Line id -> the conversion waiting behind the running one; an entry exists while one runs.
    std::map<std::int64_t, std::optional<Conversion>> conversions_;
    static constexpr std::int64_t minUIPublishIntervalMs = 50;
    HandshakeState handshakeState_ = HandshakeState::complete;
    int handshakeRetries_ = 0;
    int maxHandshakeRetries_ = 10;
    std::map<std::string, UCIOptionValue> lastAppliedSearchOptions_;
    std::map<std::string, UCIOptionValue> appliedOverrides_;
    struct DeferredOption {
        std::string name;
        std::string command;
        std::optional<UCIOptionValue> value;
    };
    // Options set during a search, sent when it ends.
    std::vector<DeferredOption> deferredOptions_;
    double handshakeTimeoutDuration_ = 60.0;
    double readyTimeoutDuration_ = 90.0;
};

std::string caseName(UCIEngineDriver::HandshakeState state);
// The state as its case name; the error case with its message in parentheses.
std::string caseName(const UCIEngineState& state);

} // namespace velmora
