#pragma once
// Small pieces the engine driver, the shared engine and the benchmark share: the engine class
// with its time-outs, the position check before a search, a registry seam, a one-shot event for
// coroutines, and a timer on the clock that keeps running while the computer sleeps.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QUuid>
#ifndef Q_MOC_RUN
#include <coroutine>
#endif

#include "engine/EngineConfig.h"
#include "engine/EngineLaunchConfig.h"

class QSocketNotifier;

namespace velmora {

struct ChessPosition;

namespace driverdetail {

std::string caseName(EngineType type);
double seconds(std::chrono::milliseconds duration);

// Why an engine must not be given this position (a king missing or doubled, the side not to move
// in check, a pawn on the first or last rank); nothing when it may.
std::optional<std::string> positionProblem(const ChessPosition& position);

// A one-shot event: coroutines wait for it, set() wakes them all on the next loop turn.
class DriverEvent {
public:
    bool isSet() const { return set_; }
    void set();
    auto wait() {
        struct Awaiter {
            DriverEvent* event;
            bool await_ready() const noexcept { return event->set_; }
            void await_suspend(std::coroutine_handle<> h) { event->waiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool set_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// A single-shot timer. With the system clock it runs on CLOCK_BOOTTIME, so time the computer
// spends asleep counts; with any other clock (tests) it goes through the clock's timers.
class DriverBootTimer : public QObject {
    Q_OBJECT
public:
    explicit DriverBootTimer(QObject* parent = nullptr);
    ~DriverBootTimer() override;
    void start(double seconds, std::function<void()> callback);
    void cancel();
    bool isActive() const { return active_; }

private:
    void fire();
    std::function<void()> callback_;
    bool active_ = false;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::uint64_t clockTimer_ = 0;
};

} // namespace driverdetail

// What the engine side needs of the engine registry: the application's EngineManager unless
// another registry is installed (tests).
class DriverEngineRegistry {
public:
    virtual ~DriverEngineRegistry() = default;
    virtual std::vector<EngineConfig> engines() const = 0;
    virtual std::optional<QUuid> defaultEngineID() const = 0;
    virtual std::optional<EngineConfig> engine(const QUuid& id) const = 0;
    // Each saves the list; each throws std::exception on failure.
    virtual void addEngine(const EngineConfig& config) = 0;
    virtual void updateEngine(const EngineConfig& config) = 0;
    virtual void setDefaultEngine(const QUuid& id) = 0;

    static DriverEngineRegistry* current();
    static void setCurrent(DriverEngineRegistry* registry);
};

} // namespace velmora
