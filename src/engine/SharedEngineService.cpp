#include "engine/SharedEngineService.h"

#include <cmath>

#include "engine/DriverSupport.h"
#include "engine/UCIEngineDriver.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace velmora {

using Cat = Log::Category;
using K = UCIEngineState::Kind;

std::string displayName(EngineOwner owner) {
    switch (owner) {
    case EngineOwner::analysis: return "Analysis";
    case EngineOwner::chat: return "Chat";
    case EngineOwner::benchmark: return "Benchmark";
    case EngineOwner::batchAnalysis: return "Batch Analysis";
    case EngineOwner::playGame: return "Play Engine Game";
    case EngineOwner::scratchPlayback: return "Scratch Play Best Moves";
    }
    return "Analysis";
}

std::optional<EngineOwner> engineOwnerFromRaw(int raw) {
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<EngineOwner>(raw);
}

SharedEngineError SharedEngineError::engineInUse(EngineOwner by) {
    return {Kind::engineInUse, "Engine is in use by " + displayName(by), by};
}
SharedEngineError SharedEngineError::launchFailed(const std::string& message) {
    return {Kind::launchFailed, "Failed to launch engine: " + message, std::nullopt};
}
SharedEngineError SharedEngineError::notAcquired() {
    return {Kind::notAcquired, "Engine not acquired by this owner", std::nullopt};
}
SharedEngineError SharedEngineError::configMismatch() {
    return {Kind::configMismatch, "Engine configuration mismatch", std::nullopt};
}

namespace {

std::shared_ptr<UCIEngineDriver> makeDriver() {
    // Users may still hold the pointer of a driver the service has dropped; it is released
    // through the event loop, never under a running coroutine of its own.
    return std::shared_ptr<UCIEngineDriver>(new UCIEngineDriver, [](UCIEngineDriver* d) { d->deleteLater(); });
}

} // namespace

SharedEngineService& SharedEngineService::shared() {
    static auto* instance = new SharedEngineService;
    return *instance;
}

SharedEngineService::SharedEngineService(QObject* parent)
    : QObject(parent), idleTimer_(new driverdetail::DriverBootTimer(this)) {
    VLOG_DEBUG(Cat::Engine, "[SharedEngine] Initialized");
}

SharedEngineService::~SharedEngineService() = default;

UCIEngineState SharedEngineService::engineState() const { return driver_ ? driver_->state() : UCIEngineState(); }
std::string SharedEngineService::engineName() const { return driver_ ? driver_->engineName() : std::string(); }
bool SharedEngineService::isAnalyzing() const { return driver_ && driver_->isAnalyzing(); }
bool SharedEngineService::isReady() const { return driver_ && driver_->isReady(); }
std::optional<UCIAnalysisState> SharedEngineService::analysis() const {
    if (!driver_) return std::nullopt;
    return driver_->analysis();
}
bool SharedEngineService::isIdleTimerArmed() const { return idleTimer_->isActive(); }

void SharedEngineService::setOwner(std::optional<EngineOwner> owner) {
    if (currentOwner_ == owner) return;
    currentOwner_ = owner;
    emit currentOwnerChanged();
}

double SharedEngineService::storedIdleTimeout() {
    const double stored = UserDefaults::standard().doubleValue(idleTimeoutKey, 0);
    return std::isfinite(stored) && stored > 0 ? stored : 0;
}

double SharedEngineService::effectiveIdleTimeout() const {
    const double stored = storedIdleTimeout();
    return stored > 0 ? stored : idleTimeoutSeconds_;
}

// MARK: acquisition

QCoro::Task<std::shared_ptr<UCIEngineDriver>> SharedEngineService::acquire(EngineOwner owner,
                                                                           std::optional<EngineConfig> config) {
    auto previous = lastAcquisition_;
    auto mine = std::make_shared<driverdetail::DriverEvent>();
    lastAcquisition_ = mine;
    ++acquisitionsInFlight_;
    if (previous) co_await previous->wait();
    std::shared_ptr<UCIEngineDriver> driver;
    std::exception_ptr failure;
    try {
        driver = co_await acquireSerially(owner, std::move(config));
    } catch (...) {
        failure = std::current_exception();
    }
    --acquisitionsInFlight_;
    mine->set();
    if (lastAcquisition_ == mine) lastAcquisition_.reset();
    if (failure) std::rethrow_exception(failure);
    co_return driver;
}

bool SharedEngineService::canReuse(const UCIEngineDriver& driver) const {
    switch (driver.state().kind()) {
    case K::launching: case K::handshaking: case K::ready: case K::analyzing: case K::stopping:
        return driver.hasRunningProcess();
    default: return false;
    }
}

bool SharedEngineService::sameConfiguration(const EngineConfig& wanted) const {
    if (!driver_ || !currentConfig_ || currentConfig_->id != wanted.id) return false;
    // An engine whose launch fields or options were edited since it started is relaunched; the
    // options set on the running engine count as applied.
    const auto& running = *currentConfig_;
    return running.executablePath == wanted.executablePath && running.arguments == wanted.arguments &&
           running.workingDirectory == wanted.workingDirectory && running.environment == wanted.environment &&
           driver_->appliedOverrides() == wanted.optionOverrides;
}

QCoro::Task<std::shared_ptr<UCIEngineDriver>> SharedEngineService::acquireSerially(EngineOwner owner,
                                                                                   std::optional<EngineConfig> config) {
    const std::string who = displayName(owner);
    while (true) {
        const auto holder = currentOwner_;
        if (holder == EngineOwner::scratchPlayback) throw SharedEngineError::engineInUse(EngineOwner::scratchPlayback);
        if (owner == EngineOwner::scratchPlayback && holder && holder != EngineOwner::analysis)
            throw SharedEngineError::engineInUse(*holder);
        cancelIdleTimeout();

        std::optional<EngineConfig> resolved = config;
        if (!resolved) resolved = currentConfig_;
        if (!resolved)
            if (auto* registry = DriverEngineRegistry::current())
                if (auto id = registry->defaultEngineID()) resolved = registry->engine(*id);
        if (!resolved) throw SharedEngineError::launchFailed("No engine configured");
        const EngineConfig& wanted = *resolved;
        const std::uint64_t epoch = epoch_;

        // Relaunches with the configuration; the shared tail of most rows.
        auto relaunch = [&]() -> QCoro::Task<std::shared_ptr<UCIEngineDriver>> {
            co_await shutdownInternal();
            co_return co_await launchAndAssign(owner, wanted);
        };
        auto notReusable = [&](const char* what) {
            VLOG_INFO(Cat::Engine, std::string("[SharedEngine] ") + what + " is not reusable (state=" +
                                       caseName(driver_->state()) + "); relaunching " + wanted.displayName);
        };

        if (holder == owner) {
            if (sameConfiguration(wanted) && canReuse(*driver_)) {
                VLOG_DEBUG(Cat::Engine, "[SharedEngine] " + who + " re-acquired (same config)");
                co_return std::shared_ptr<UCIEngineDriver>(driver_); // a copy: co_return moves from lvalues
            }
            if (sameConfiguration(wanted)) notReusable("Existing driver");
            else VLOG_DEBUG(Cat::Engine, "[SharedEngine] " + who + " changing config, relaunching...");
            co_return co_await relaunch();
        }
        if (!holder) {
            if (sameConfiguration(wanted) && canReuse(*driver_)) {
                setOwner(owner);
                VLOG_DEBUG(Cat::Engine, "[SharedEngine] " + who + " acquired existing engine");
                co_return std::shared_ptr<UCIEngineDriver>(driver_); // a copy: co_return moves from lvalues
            }
            if (sameConfiguration(wanted)) notReusable("Existing unowned driver");
            co_return co_await relaunch();
        }
        if (rawValue(*holder) < rawValue(owner)) {
            VLOG_DEBUG(Cat::Engine, "[SharedEngine] " + who + " preempting " + displayName(*holder));
            co_await stopCurrentSearch();
            if (epoch != epoch_) continue; // shut down meanwhile: decide again
            if (sameConfiguration(wanted) && canReuse(*driver_)) {
                setOwner(owner);
                co_return std::shared_ptr<UCIEngineDriver>(driver_); // a copy: co_return moves from lvalues
            }
            if (sameConfiguration(wanted)) notReusable("Preempted driver");
            co_return co_await relaunch();
        }
        if (driver_ && driver_->state().kind() != K::analyzing && !driver_->analysis().isSearching) {
            VLOG_DEBUG(Cat::Engine, "[SharedEngine] Transferring ownership from " + displayName(*holder) + " to " + who +
                                        " (engine idle)");
            if (sameConfiguration(wanted) && canReuse(*driver_)) {
                setOwner(owner);
                co_return std::shared_ptr<UCIEngineDriver>(driver_); // a copy: co_return moves from lvalues
            }
            if (sameConfiguration(wanted)) notReusable("Idle driver");
            co_return co_await relaunch();
        }
        throw SharedEngineError::engineInUse(*holder);
    }
}

QCoro::Task<std::shared_ptr<UCIEngineDriver>> SharedEngineService::launchAndAssign(EngineOwner owner, EngineConfig config) {
    QPointer<SharedEngineService> self(this);
    auto driver = makeDriver();
    const auto type = EngineTypeDetector::detectEngineType(config.displayName, config.executablePath, {});
    const double stored = storedIdleTimeout();
    idleTimeoutSeconds_ = stored > 0 ? stored : (type == EngineType::gpu ? 180.0 : 300.0);
    const std::uint64_t epoch = epoch_;
    std::optional<std::string> failure;
    try {
        co_await driver->launch(config);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure) throw SharedEngineError::launchFailed(*failure);
    if (!self || epoch != epoch_) {
        // A shut-down arrived while the engine started: it must not come back to life.
        co_await driver->shutdown();
        throw SharedEngineError::launchFailed("Engine was shut down while it was launching");
    }
    driver_ = driver;
    currentConfig_ = config;
    emit currentConfigChanged();
    setOwner(owner);
    VLOG_DEBUG(Cat::Engine, "[SharedEngine] Launched " + config.displayName + " for " + displayName(owner));
    co_return driver;
}

// MARK: shut-down, release, stop

QCoro::Task<void> SharedEngineService::shutdownInternal() {
    if (!driver_) co_return;
    const std::string name = currentConfig_ ? currentConfig_->displayName : "unknown";
    // Forget the engine first: nothing may reuse a driver that is going down.
    auto driver = std::move(driver_);
    driver_.reset();
    ++epoch_;
    currentConfig_.reset();
    emit currentConfigChanged();
    setOwner(std::nullopt);
    co_await driver->shutdown();
    VLOG_DEBUG(Cat::Engine, "[SharedEngine] Shut down " + name);
}

QCoro::Task<void> SharedEngineService::shutdown() {
    cancelIdleTimeout();
    ++epoch_; // also ends an acquisition that is launching an engine right now
    co_await shutdownInternal();
    VLOG_DEBUG(Cat::Engine, "[SharedEngine] Shut down by explicit request");
}

QCoro::Task<void> SharedEngineService::stopCurrentSearch() {
    if (currentOwner_ == EngineOwner::scratchPlayback) co_return;
    if (auto driver = driver_; driver && (driver->isAnalyzing() || driver->analysis().isSearching)) {
        co_await driver->stopAnalysis();
        VLOG_DEBUG(Cat::Engine, "[SharedEngine] Stopped current search");
    }
}

void SharedEngineService::release(EngineOwner owner) {
    if (currentOwner_ && *currentOwner_ == owner) {
        VLOG_DEBUG(Cat::Engine, "[SharedEngine] " + displayName(owner) + " released");
        setOwner(std::nullopt);
        scheduleIdleTimeout();
        return;
    }
    VLOG_DEBUG(Cat::Engine, "[SharedEngine] Release ignored - " + displayName(owner) + " is not current owner");
}

// MARK: idle time-out

void SharedEngineService::cancelIdleTimeout() { idleTimer_->cancel(); }

void SharedEngineService::scheduleIdleTimeout() {
    cancelIdleTimeout();
    const double duration = effectiveIdleTimeout();
    idleTimer_->start(duration, [this, duration] {
        // An acquisition in progress decides for itself; the engine may be about to be handed out.
        if (currentOwner_ || acquisitionsInFlight_ > 0) return;
        VLOG_DEBUG(Cat::Engine, "[SharedEngine] Idle timeout (" + std::to_string(static_cast<std::int64_t>(duration)) +
                                    "s) - shutting down");
        shutdownInternal();
    });
}

void SharedEngineService::setIdleTimeout(double seconds) {
    double value = seconds;
    if (std::isnan(value) || value < 15) value = 15;
    if (value > 3600) value = 3600;
    UserDefaults::standard().setDouble(idleTimeoutKey, value);
    VLOG_DEBUG(Cat::Engine, "[SharedEngine] Idle timeout updated to " + std::to_string(static_cast<std::int64_t>(value)) + "s");
    if (!currentOwner_) scheduleIdleTimeout();
}

} // namespace velmora
