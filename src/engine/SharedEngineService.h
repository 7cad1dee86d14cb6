#pragma once
// The one engine process of the application, handed to one owner at a time: serialised
// acquisitions, reuse, pre-emption by priority, idle hand-over, relaunch with another
// configuration, and shut-down once nobody has held the engine for the idle time-out.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QObject>
#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "engine/AnalysisModels.h"
#include "engine/EngineConfig.h"

namespace velmora {

class UCIEngineDriver;
namespace driverdetail {
class DriverEvent;
class DriverBootTimer;
}

// Who holds the engine; the raw value is the priority (higher pre-empts lower).
enum class EngineOwner { analysis = 0, chat = 1, benchmark = 2, batchAnalysis = 3, playGame = 4, scratchPlayback = 5 };
std::string displayName(EngineOwner owner);
std::optional<EngineOwner> engineOwnerFromRaw(int raw);
inline int rawValue(EngineOwner owner) { return static_cast<int>(owner); }

class SharedEngineError : public std::runtime_error {
public:
    enum class Kind { engineInUse, launchFailed, notAcquired, configMismatch };
    static SharedEngineError engineInUse(EngineOwner by);
    static SharedEngineError launchFailed(const std::string& message);
    static SharedEngineError notAcquired();
    static SharedEngineError configMismatch();
    Kind kind() const { return kind_; }
    std::optional<EngineOwner> owner() const { return owner_; }

private:
    SharedEngineError(Kind kind, std::string text, std::optional<EngineOwner> owner)
        : std::runtime_error(std::move(text)), kind_(kind), owner_(owner) {}
    Kind kind_;
    std::optional<EngineOwner> owner_;
};

class SharedEngineService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* idleTimeoutKey = "engine.idleTimeoutSeconds";

    // The application's instance. Tests make their own.
    static SharedEngineService& shared();
    explicit SharedEngineService(QObject* parent = nullptr);
    ~SharedEngineService() override;

    // The shared driver, now held by owner. No configuration: the running engine, else the
    // registry's default. Throws SharedEngineError.
    QCoro::Task<std::shared_ptr<UCIEngineDriver>> acquire(EngineOwner owner,
                                                          std::optional<EngineConfig> config = std::nullopt);
    void release(EngineOwner owner);
    QCoro::Task<void> stopCurrentSearch();
    QCoro::Task<void> shutdown();
    void setIdleTimeout(double seconds);
    double effectiveIdleTimeout() const;

    std::optional<EngineOwner> currentOwner() const { return currentOwner_; }
    const std::optional<EngineConfig>& currentConfig() const { return currentConfig_; }
    std::shared_ptr<UCIEngineDriver> observableDriver() const { return driver_; }
    bool isAcquired() const { return currentOwner_.has_value(); }
    UCIEngineState engineState() const;
    std::string engineName() const;
    bool isAnalyzing() const;
    bool isReady() const;
    std::optional<UCIAnalysisState> analysis() const;
    double idleTimeoutSeconds() const { return idleTimeoutSeconds_; }
    bool isIdleTimerArmed() const;

signals:
    void currentOwnerChanged();
    void currentConfigChanged();

private:
    QCoro::Task<std::shared_ptr<UCIEngineDriver>> acquireSerially(EngineOwner owner, std::optional<EngineConfig> config);
    bool canReuse(const UCIEngineDriver& driver) const;
    bool sameConfiguration(const EngineConfig& wanted) const;
    QCoro::Task<std::shared_ptr<UCIEngineDriver>> launchAndAssign(EngineOwner owner, EngineConfig config);
    QCoro::Task<void> shutdownInternal();
    void scheduleIdleTimeout();
    void cancelIdleTimeout();
    void setOwner(std::optional<EngineOwner> owner);
    static double storedIdleTimeout();

    std::optional<EngineOwner> currentOwner_;
    std::optional<EngineConfig> currentConfig_;
    std::shared_ptr<UCIEngineDriver> driver_;
    std::shared_ptr<driverdetail::DriverEvent> lastAcquisition_;
    int acquisitionsInFlight_ = 0;
    // Counts shut-downs; an acquisition that sees it change while it waits decides again.
    std::uint64_t epoch_ = 0;
    driverdetail::DriverBootTimer* idleTimer_;
    double idleTimeoutSeconds_ = 180.0;
};

} // namespace velmora
