#include "engine/UCIEngineDriver.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "chess/ChessPosition.h"
#include "engine/DriverSupport.h"
#include "engine/UCIEventStream.h"
#include "engine/UCIProcess.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
using namespace std::chrono_literals;
using driverdetail::DriverEvent;

namespace {

std::chrono::milliseconds ms(double seconds) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0 + 0.5));
}

std::string decimal(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", seconds);
    return buffer;
}

} // namespace

std::string caseName(UCIEngineDriver::HandshakeState state) {
    switch (state) {
    case UCIEngineDriver::HandshakeState::waitingForUciOk: return "waitingForUciOk";
    case UCIEngineDriver::HandshakeState::waitingForReadyOk: return "waitingForReadyOk";
    case UCIEngineDriver::HandshakeState::complete: return "complete";
    }
    return "complete";
}

std::string caseName(const UCIEngineState& state) {
    using K = UCIEngineState::Kind;
    switch (state.kind()) {
    case K::idle: return "idle";
    case K::launching: return "launching";
    case K::handshaking: return "handshaking";
    case K::ready: return "ready";
    case K::analyzing: return "analyzing";
    case K::stopping: return "stopping";
    case K::terminated: return "terminated";
    case K::error: return "error(" + state.errorMessage() + ")";
    }
    return "idle";
}

UCIEngineDriver::UCIEngineDriver(QObject* parent) : QObject(parent) {
    VLOG_DEBUG(Cat::Engine, "UCIEngineDriver initialized");
}

UCIEngineDriver::~UCIEngineDriver() {
    ++listenerEpoch_;
    cancelHandshakeTimer();
    cancelReadyTimer();
    discardStagedInfo();
    cancelWatchdog();
}

// MARK: published state

void UCIEngineDriver::setState(UCIEngineState state) {
    if (state_ == state) return;
    state_ = std::move(state);
    emit stateChanged();
    emit changed();
}

void UCIEngineDriver::setLastError(std::optional<UCIError> error) {
    lastError_ = std::move(error);
    emit lastErrorChanged();
    emit changed();
}

void UCIEngineDriver::publishNow() {
    lastUIPublishMs_ = Clock::instance().monotonicMs();
    emit changed();
    emit analysisChanged();
}

void UCIEngineDriver::publishAnalysisCoalesced(bool force) {
    const std::int64_t now = Clock::instance().monotonicMs();
    const std::int64_t since = now - lastUIPublishMs_;
    if (!force && since < minUIPublishIntervalMs) {
        // One trailing publish, so the last line of a burst is not left unseen.
        if (!trailingPublishArmed_) {
            trailingPublishArmed_ = true;
            Clock::instance().singleShot(std::chrono::milliseconds(minUIPublishIntervalMs - since), this, [this] {
                trailingPublishArmed_ = false;
                publishNow();
            });
        }
        return;
    }
    publishNow();
}

void UCIEngineDriver::resetAnalysis() {
    analysis_.reset();
    emit changed();
    emit analysisChanged();
}

// MARK: launch and handshake

QCoro::Task<void> UCIEngineDriver::launch(EngineConfig config) {
    using K = UCIEngineState::Kind;
    if (state_.kind() != K::idle && state_.kind() != K::terminated)
        throw UCIError::configurationError("Engine not in launchable state: " + caseName(state_));
    VLOG_DEBUG(Cat::Engine, "UCIEngineDriver.launch starting for: " + config.displayName);
    setState(K::launching);
    currentConfig_ = config;
    setLastError(std::nullopt);
    lastAppliedSearchOptions_.clear();
    appliedOverrides_ = config.optionOverrides;

    const auto type = EngineTypeDetector::detectEngineType(config.displayName, config.executablePath, {});
    const auto timeouts = EngineTypeDetector::timeouts(type);
    handshakeTimeoutDuration_ = driverdetail::seconds(timeouts.uciTimeout);
    readyTimeoutDuration_ = driverdetail::seconds(timeouts.readyTimeout);
    VLOG_DEBUG(Cat::Engine, "Engine type detected: " + driverdetail::caseName(type) + ", using timeouts - UCI: " +
                                decimal(handshakeTimeoutDuration_) + "s, Ready: " + decimal(readyTimeoutDuration_) + "s");
    VLOG_DEBUG(Cat::Engine, "UCIEngineDriver.launch creating UCIProcess for: " + config.displayName);

    if (uciProcess_) uciProcess_->deleteLater();
    auto* process = new UCIProcess(config, 10.0, true, this);
    uciProcess_ = process;
    QPointer<UCIEngineDriver> self(this);
    std::shared_ptr<UCIEventStream> stream;
    std::optional<UCIError> failure;
    try {
        stream = co_await process->launch();
    } catch (const UCIError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = UCIError::launchFailed(error.what());
    }
    if (!self) co_return;
    if (failure) {
        setState(UCIEngineState::error(failure->what()));
        setLastError(failure);
        throw *failure;
    }
    listenToEvents(stream, ++listenerEpoch_);
    co_await startHandshake();
}

QCoro::Task<void> UCIEngineDriver::listenToEvents(std::shared_ptr<UCIEventStream> stream, std::uint64_t epoch) {
    QPointer<UCIEngineDriver> self(this);
    while (true) {
        // What is buffered is taken without suspending; the stream's capacity bounds one such run.
        auto event = stream->tryNext();
        if (!event) {
            event = co_await stream->next();
            if (!self || listenerEpoch_ != epoch) co_return;
            if (!event) break;
        }
        // Info lines, nearly all of a search's output, are merged without a coroutine each.
        if (auto* info = std::get_if<UCIEvent::Info>(&event->payload)) {
            takeInfo(std::move(info->fields));
            continue;
        }
        // Whatever the engine said before this event is seen first.
        flushStagedInfo();
        co_await processEvent(std::move(*event));
        if (!self || listenerEpoch_ != epoch) co_return;
    }
    flushStagedInfo();
    VLOG_DEBUG(Cat::Engine, "Event stream ended - this will terminate analysis");
    using K = UCIEngineState::Kind;
    switch (state_.kind()) {
    case K::launching: case K::handshaking: case K::ready: case K::analyzing: case K::stopping:
        setState(K::terminated);
        break;
    default: break;
    }
}

QCoro::Task<void> UCIEngineDriver::startHandshake() {
    QPointer<UCIEngineDriver> self(this);
    setState(UCIEngineState::Kind::handshaking);
    handshakeState_ = HandshakeState::waitingForUciOk;
    handshakeRetries_ = 0;
    armHandshakeTimer(false);
    co_await Clock::sleep(750ms, this);
    if (!self) co_return;
    try {
        co_await sendCommandWhenProcessReady("uci", 20, 150);
    } catch (const UCIError& error) {
        if (!self) co_return;
        setState(UCIEngineState::error(std::string("Failed to send UCI command: ") + error.what()));
        setLastError(error);
    }
}

void UCIEngineDriver::armHandshakeTimer(bool retry) {
    cancelHandshakeTimer();
    handshakeTimer_ = Clock::instance().singleShot(ms(handshakeTimeoutDuration_), this, [this, retry] {
        handshakeTimer_ = 0;
        const bool due = retry ? handshakeState_ == HandshakeState::waitingForUciOk
                               : handshakeState_ != HandshakeState::complete;
        if (due) handleHandshakeTimeout();
    });
}

void UCIEngineDriver::armReadyTimer(bool retry) {
    cancelReadyTimer();
    readyTimer_ = Clock::instance().singleShot(ms(readyTimeoutDuration_), this, [this, retry] {
        readyTimer_ = 0;
        if (retry) {
            if (state_.kind() != UCIEngineState::Kind::ready) handleHandshakeTimeout();
            return;
        }
        if (handshakeState_ != HandshakeState::waitingForReadyOk) return;
        if (!isReady()) handleReadyTimeout();
        else handshakeState_ = HandshakeState::complete;
    });
}

void UCIEngineDriver::cancelHandshakeTimer() {
    if (handshakeTimer_) Clock::instance().cancel(std::exchange(handshakeTimer_, 0));
}

void UCIEngineDriver::cancelReadyTimer() {
    if (readyTimer_) Clock::instance().cancel(std::exchange(readyTimer_, 0));
}

QCoro::Task<void> UCIEngineDriver::handleHandshakeTimeout() {
    QPointer<UCIEngineDriver> self(this);
    co_await Clock::sleep(1000ms, this);
    if (!self) co_return;
    if (handshakeState_ == HandshakeState::complete || state_.kind() == UCIEngineState::Kind::ready) co_return;
    // Retrying against an engine that is gone would only replace the recorded cause with a time-out.
    if (state_.kind() == UCIEngineState::Kind::error && !hasRunningProcess()) co_return;
    VLOG_ERROR(Cat::Engine, "[QUIT DEBUG] UCI handshake timed out (state=" + caseName(handshakeState_) +
                                ", retries=" + std::to_string(handshakeRetries_) + ")");
    if (handshakeRetries_ >= maxHandshakeRetries_) {
        VLOG_ERROR(Cat::Engine, "[QUIT DEBUG] Handshake gave up after " + std::to_string(maxHandshakeRetries_) +
                                    " retries, setting error state but NOT shutting down");
        setState(UCIEngineState::error("Handshake timed out after " + std::to_string(maxHandshakeRetries_) + " attempts"));
        setLastError(UCIError(UCIError::Kind::handshakeTimeout));
        co_return;
    }
    ++handshakeRetries_;
    switch (handshakeState_) {
    case HandshakeState::waitingForUciOk:
        try {
            send("uci");
        } catch (const UCIError&) {
        }
        armHandshakeTimer(true);
        break;
    case HandshakeState::waitingForReadyOk:
        try {
            send("isready");
        } catch (const UCIError&) {
        }
        armReadyTimer(true);
        break;
    case HandshakeState::complete: break;
    }
}

QCoro::Task<void> UCIEngineDriver::handleReadyTimeout() {
    if (handshakeState_ == HandshakeState::complete || state_.kind() == UCIEngineState::Kind::analyzing) co_return;
    VLOG_ERROR(Cat::Engine, "[QUIT DEBUG] Engine ready timeout");
    VLOG_ERROR(Cat::Engine, "[QUIT DEBUG] Ready timeout - setting error state but NOT shutting down");
    const std::string name = currentConfig_ ? currentConfig_->displayName : "Unknown Engine";
    setState(UCIEngineState::error(
        "Engine '" + name +
        "' is not responding to ready check. This may indicate the engine is still initializing, crashed, or requires "
        "special configuration. Try restarting the engine or check the engine configuration."));
    setLastError(UCIError(UCIError::Kind::handshakeTimeout));
}

void UCIEngineDriver::send(const std::string& command) {
    if (uciProcess_) uciProcess_->sendCommand(command);
}

QCoro::Task<void> UCIEngineDriver::sendCommandWhenProcessReady(std::string command, int attempts, int delayMs) {
    QPointer<UCIEngineDriver> self(this);
    if (!uciProcess_) throw UCIError::notReady();
    const int maxAttempts = std::max(attempts, 1);
    const auto delay = std::chrono::milliseconds(std::max(delayMs, 1));
    UCIError last = UCIError::notReady();
    for (int attempt = 1;; ++attempt) {
        if (!self || !uciProcess_) throw UCIError::notReady();
        UCIProcess* process = uciProcess_;
        if (process->status().isRunning() && process->processIsRunning()) {
            try {
                process->sendCommand(command);
                co_return;
            } catch (const UCIError& error) {
                if (auto reason = process->startupFailureReason()) throw UCIError::launchFailed(*reason);
                last = error;
            }
        } else {
            if (auto reason = process->startupFailureReason()) throw UCIError::launchFailed(*reason);
            last = UCIError::notReady();
        }
        if (attempt >= maxAttempts) {
            if (auto reason = process->startupFailureReason()) throw UCIError::launchFailed(*reason);
            throw last;
        }
        co_await Clock::sleep(delay, this);
    }
}

QCoro::Task<void> UCIEngineDriver::completeHandshake() {
    QPointer<UCIEngineDriver> self(this);
    cancelHandshakeTimer();
    handshakeState_ = HandshakeState::complete;
    if (currentConfig_) co_await applyOptionOverrides(currentConfig_->optionOverrides);
    if (!self) co_return;
    co_await sendIsReady();
}

QCoro::Task<void> UCIEngineDriver::sendIsReady() {
    QPointer<UCIEngineDriver> self(this);
    handshakeState_ = HandshakeState::waitingForReadyOk;
    armReadyTimer(false);
    try {
        co_await sendCommandWhenProcessReady("isready", 10, 100);
    } catch (const UCIError& error) {
        if (!self) co_return;
        setState(UCIEngineState::error(std::string("Failed to send isready command: ") + error.what()));
        setLastError(error);
    }
}

// MARK: shut-down, new game, analyse

QCoro::Task<void> UCIEngineDriver::shutdown() {
    if (state_.kind() == UCIEngineState::Kind::idle) co_return;
    // A second caller waits for the shut-down in progress instead of ending the process twice.
    if (auto running = shutdownDone_) {
        co_await running->wait();
        co_return;
    }
    auto done = std::make_shared<DriverEvent>();
    shutdownDone_ = done;
    co_await shutdownBody();
    done->set();
    if (shutdownDone_ == done) shutdownDone_.reset();
}

QCoro::Task<void> UCIEngineDriver::shutdownBody() {
    QPointer<UCIEngineDriver> self(this);
    const std::string name = currentConfig_ ? currentConfig_->displayName : "unknown";
    VLOG_DEBUG(Cat::Engine, "UCIEngineDriver.shutdown starting for: " + name);
    cancelHandshakeTimer();
    cancelReadyTimer();
    cancelWatchdog();
    if (state_.kind() == UCIEngineState::Kind::analyzing) co_await stopAnalysis();
    if (!self) co_return;
    ++listenerEpoch_; // the listener ends without touching the driver
    if (QPointer<UCIProcess> process = uciProcess_) {
        co_await process->terminate();
        if (!self) co_return;
        if (process) process->deleteLater();
    }
    // A search started meanwhile must not outlive the process.
    cancelWatchdog();
    ++searchGeneration_;
    discardStagedInfo();
    setState(UCIEngineState::Kind::idle);
    engineName_.clear();
    engineAuthor_.clear();
    optionDefinitions_.clear();
    analysis_.reset();
    currentConfig_.reset();
    currentPosition_.reset();
    searchingPosition_.reset();
    lastAppliedSearchOptions_.clear();
    appliedOverrides_.clear();
    uciProcess_ = nullptr;
    emit engineNameChanged();
    emit engineAuthorChanged();
    emit optionDefinitionsChanged();
    publishNow();
    VLOG_DEBUG(Cat::Engine, "UCIEngineDriver.shutdown complete for: " + name);
}

bool UCIEngineDriver::hasRunningProcess() const {
    if (!uciProcess_) return false;
    return uciProcess_->status().isRunning() && uciProcess_->processIsRunning();
}

QCoro::Task<void> UCIEngineDriver::newGame() {
    if (!isReady()) throw UCIError::notReady();
    VLOG_DEBUG(Cat::Engine, "New game");
    send("ucinewgame");
    discardStagedInfo();
    analysis_.reset();
    currentPosition_.reset();
    searchingPosition_.reset();
    publishNow();
    co_await sendIsReady();
}

void UCIEngineDriver::queueRequest(std::string fen, SearchLimits limits) {
    pendingAnalyze_ = PendingAnalyze{std::move(fen), std::move(limits)};
    discardStagedInfo();
    analysis_.reset();
    publishNow();
}

QCoro::Task<void> UCIEngineDriver::analyze(const ChessPosition& position, SearchLimits limits) {
    // Engines are not written for impossible positions; some crash on them.
    if (auto problem = driverdetail::positionProblem(position)) {
        UCIError error = UCIError::configurationError("Position cannot be sent to the engine: " + *problem);
        VLOG_ERROR(Cat::Engine, error.what());
        setLastError(error);
        throw error;
    }
    std::string fen = position.toFEN();
    currentPosition_ = fen;
    using K = UCIEngineState::Kind;
    switch (state_.kind()) {
    case K::ready:
        co_await startSearch(std::move(fen), std::move(limits));
        break;
    case K::analyzing:
        queueRequest(std::move(fen), std::move(limits));
        VLOG_DEBUG(Cat::Engine, "[ANALYZE] Stopping current analysis before starting new one");
        co_await stopAnalysis();
        break;
    default:
        queueRequest(std::move(fen), std::move(limits));
        break;
    }
}

} // namespace velmora
