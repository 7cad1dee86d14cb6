#pragma once
// An older, self-contained wrapper around one UCI engine process, configured by its own small
// record. It shares nothing with the driver and the shared engine.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "engine/EngineConfiguration.h"
#include "engine/EngineLaunchConfig.h"
#include "engine/EngineLogFile.h"
#include "engine/EnginePVLine.h"  // EngineMetadata, the one engine header record
#include "engine/UCIOption.h"

class QFile;
class QProcess;

namespace velmora {

enum class EngineState {
    notStarted,
    starting,
    sentUci,
    collectingOptions,
    waitingReadyAfterInit,
    idle,
    waitingReadyAfterOptions,
    waitingReadyAfterNewGame,
    analyzing,
    terminated
};

struct EngineScoreV2 {
    enum class Kind { cp, mate, lowerBound, upperBound };
    Kind kind = Kind::cp;
    int value = 0;
    bool operator==(const EngineScoreV2&) const = default;
};

struct PVLineV2 {
    PVLineV2(int multipv, int depth, EngineScoreV2 score, std::vector<std::string> pv);
    std::string id; // "<multipv>-<depth>"
    int multipv;
    int depth;
    std::optional<int> seldepth;
    EngineScoreV2 score;
    std::optional<std::int64_t> nodes;
    std::optional<std::int64_t> nps;
    std::optional<std::int64_t> timeMs;
    std::vector<std::string> pv;
    std::vector<std::string> pvSAN;
    std::optional<std::string> currmove;
    std::optional<int> currmovenumber;

    // Whether this line should take the place of old in the same slot.
    bool shouldReplace(const PVLineV2& old) const;
    bool operator==(const PVLineV2&) const = default;
};

struct EngineAnalysisResult {
    double evaluation = 0;
    std::string bestMove;
    std::vector<std::string> principalVariation;
    std::vector<std::string> candidateMoves;
    int depth = 0;
};

class EngineServiceV2 : public QObject {
    Q_OBJECT
public:
    explicit EngineServiceV2(EngineConfiguration configuration, QObject* parent = nullptr);
    ~EngineServiceV2() override;

    EngineState state() const { return state_; }
    const EngineMetadata& meta() const { return meta_; }
    const std::vector<PVLineV2>& pvLines() const { return pvLines_; }
    const std::optional<EngineServiceError>& lastError() const { return lastError_; }
    std::optional<int> currentDepth() const { return currentDepth_; }
    std::optional<std::int64_t> currentNodes() const { return currentNodes_; }
    std::optional<std::int64_t> currentNps() const { return currentNps_; }
    std::optional<int> hashfullPercent() const { return hashfullPercent_; }
    const EngineTimeouts& timeouts() const { return timeouts_; }

    // Starts the engine and its handshake; the state moves on as the engine answers.
    bool start();
    // Searches a position to a depth; the result goes to the callback on "bestmove".
    void analyze(const std::string& fen, int depth, int multipv, std::function<void(const EngineAnalysisResult&)> callback);
    void terminateEngine(bool force);

signals:
    void stateChanged();
    void pvLinesChanged();
    void lastErrorChanged();

private:
    enum class ReadyPhase { afterInit, beforeOptions, afterOptions, afterNewGame };

    void send(const std::string& command);
    void cleanup();
    void cleanupLogging();
    void setState(EngineState state);
    void readOutput();
    void handleLine(const std::string& line);
    void logTraffic(const std::string& prefix, const std::string& line);

    EngineConfiguration configuration_;
    EngineTimeouts timeouts_;
    EngineState state_ = EngineState::notStarted;
    EngineMetadata meta_;
    std::vector<PVLineV2> pvLines_;
    std::optional<EngineServiceError> lastError_;
    std::optional<int> currentDepth_;
    std::optional<std::int64_t> currentNodes_;
    std::optional<std::int64_t> currentNps_;
    std::optional<int> hashfullPercent_;
    QPointer<QProcess> engineProcess_;
    QByteArray outputBuffer_;
    std::map<std::string, UCIOptionDefinition> optionDefinitions_;
    std::map<std::string, UCIOptionValue> pendingOptionUpdates_;
    ReadyPhase readyPhase_ = ReadyPhase::afterInit;
    std::map<int, PVLineV2> currentAnalysis_;
    std::function<void(const EngineAnalysisResult&)> analysisCallback_;
    std::optional<std::string> baseFEN_;
    std::optional<std::string> currentPosition_;
    std::optional<EngineScoreV2> lastPrincipalScore_;
    EngineLogFile logFile_;
};

// Decides whether an analysis request is wanted now.
class AnalysisPolicyProviding {
public:
    virtual ~AnalysisPolicyProviding() = default;
    virtual bool shouldAnalyze(const std::string& key) const = 0;
};

// Something that can be asked for an analysis.
class EngineServiceProtocol {
public:
    virtual ~EngineServiceProtocol() = default;
    virtual void requestAnalysis(const std::string& fen) = 0;
};

class DefaultAnalysisPolicyProvider : public AnalysisPolicyProviding {
public:
    explicit DefaultAnalysisPolicyProvider(QObject* appState = nullptr) : appState(appState) {}
    bool shouldAnalyze(const std::string&) const override { return appState != nullptr; }
    QPointer<QObject> appState;
};

// Made once at start-up; holds its collaborators and counters and does nothing else.
class EngineAnalysisCoordinator {
public:
    EngineAnalysisCoordinator(QObject* center, std::shared_ptr<AnalysisPolicyProviding> policy,
                              std::shared_ptr<EngineServiceProtocol> engineService)
        : center(center), policy(std::move(policy)), engineService(std::move(engineService)) {}
    QPointer<QObject> center;
    std::shared_ptr<AnalysisPolicyProviding> policy;
    std::shared_ptr<EngineServiceProtocol> engineService;
    std::map<std::string, std::int64_t> recentKeys;
    double keyTTL = 1.0;
    std::optional<int> observer;
    int totalReceived = 0;
    int totalDeduped = 0;
    int totalSuppressed = 0;
    int totalTriggered = 0;
};

} // namespace velmora
