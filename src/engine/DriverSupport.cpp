#include "engine/DriverSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

#include "chess/ChessPosition.h"
#include "engine/EngineManager.h"
#include "engine/EngineText.h"
#include "pgn/PositionValidator.h"
#include "platform/Clock.h"

namespace velmora {
namespace driverdetail {

std::string caseName(EngineType type) {
    switch (type) {
    case EngineType::classic: return "classic";
    case EngineType::nnue: return "nnue";
    case EngineType::gpu: return "gpu";
    }
    return "classic";
}

double seconds(std::chrono::milliseconds duration) { return static_cast<double>(duration.count()) / 1000.0; }

std::optional<std::string> positionProblem(const ChessPosition& position) {
    if (!position.board) return "the position has no board";
    int kings[2] = {0, 0};
    for (const auto& row : position.board->squares())
        for (const auto& square : row)
            if (square && square->type == PieceType::king) ++kings[square->color == ChessColor::white ? 0 : 1];
    if (kings[0] != 1) return kings[0] == 0 ? "White has no king" : "White has more than one king";
    if (kings[1] != 1) return kings[1] == 0 ? "Black has no king" : "Black has more than one king";
    const ChessColor notToMove = position.activeColor == ChessColor::white ? ChessColor::black : ChessColor::white;
    if (position.board->isInCheck(notToMove))
        return std::string(notToMove == ChessColor::white ? "White" : "Black") + " is in check but not to move";
    for (auto& problem : PositionValidator::validate(*position.board))
        if (problem.rfind("Pawns cannot be on rank", 0) == 0) return problem;
    return std::nullopt;
}

void DriverEvent::set() {
    if (set_) return;
    set_ = true;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto h : waiters) QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

DriverBootTimer::DriverBootTimer(QObject* parent) : QObject(parent) {}

DriverBootTimer::~DriverBootTimer() { cancel(); }

void DriverBootTimer::start(double seconds, std::function<void()> callback) {
    cancel();
    callback_ = std::move(callback);
    active_ = true;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    if (dynamic_cast<SystemClock*>(&Clock::instance())) {
        fd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ != -1) {
            itimerspec spec{};
            const double whole = std::floor(seconds);
            spec.it_value.tv_sec = static_cast<time_t>(whole);
            spec.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1; // 0 would disarm
            ::timerfd_settime(fd_, 0, &spec, nullptr);
            notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, [this] {
                std::uint64_t expirations = 0;
                [[maybe_unused]] auto r = ::read(fd_, &expirations, sizeof expirations);
                fire();
            });
            return;
        }
    }
    const auto ms = std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
    clockTimer_ = Clock::instance().singleShot(ms, this, [this] { fire(); });
}

void DriverBootTimer::cancel() {
    active_ = false;
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (fd_ != -1) {
        ::close(fd_);
        fd_ = -1;
    }
    if (clockTimer_) {
        Clock::instance().cancel(clockTimer_);
        clockTimer_ = 0;
    }
}

void DriverBootTimer::fire() {
    if (!active_) return;
    auto callback = std::move(callback_);
    cancel();
    if (callback) callback();
}

} // namespace driverdetail

namespace {

class ManagerRegistry final : public DriverEngineRegistry {
public:
    std::vector<EngineConfig> engines() const override { return EngineManager::shared().engines(); }
    std::optional<QUuid> defaultEngineID() const override { return EngineManager::shared().defaultEngineID(); }
    std::optional<EngineConfig> engine(const QUuid& id) const override { return EngineManager::shared().engine(id); }
    void addEngine(const EngineConfig& config) override { EngineManager::shared().addEngine(config); }
    void updateEngine(const EngineConfig& config) override { EngineManager::shared().updateEngine(config); }
    void setDefaultEngine(const QUuid& id) override { EngineManager::shared().setDefaultEngine(id); }
};

DriverEngineRegistry* installedRegistry = nullptr;

} // namespace

DriverEngineRegistry* DriverEngineRegistry::current() {
    static ManagerRegistry manager;
    return installedRegistry ? installedRegistry : &manager;
}
void DriverEngineRegistry::setCurrent(DriverEngineRegistry* registry) { installedRegistry = registry; }

} // namespace velmora
