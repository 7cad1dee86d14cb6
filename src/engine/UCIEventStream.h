#pragma once
// The single-consumer stream of events of one engine launch. It holds about `capacity` events: a
// producer stops reading while it is full and goes on at `spaceAvailable`.
#include <deque>
#include <optional>

#include <QObject>
#ifndef Q_MOC_RUN // moc cannot parse the C++20 coroutine headers
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "engine/UCIEvent.h"

namespace velmora {

class UCIEventStream : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t capacity = 4096;

    explicit UCIEventStream(QObject* parent = nullptr) : QObject(parent) {}
    ~UCIEventStream() override;

    // The next event; nothing once the stream has finished and every event was taken. The
    // consumer keeps the stream alive while it waits.
    QCoro::Task<std::optional<UCIEvent>> next();
    // The next event if one is buffered.
    std::optional<UCIEvent> tryNext();

    bool isFinished() const { return finished_; }
    std::size_t buffered() const { return queue_.size(); }
    bool isFull() const { return queue_.size() >= capacity; }

    // Producer side (the engine process).
    void yield(UCIEvent event);
    void finish();

signals:
    // An event was buffered or the stream finished.
    void eventAvailable();
    // The consumer has taken a full stream down to half its capacity.
    void spaceAvailable();

private:
    struct Awaiter {
        UCIEventStream* stream;
        bool await_ready() const noexcept { return !stream->queue_.empty() || stream->finished_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { stream->waiter_ = h; }
        void await_resume() const noexcept {}
    };
    void wakeWaiter();
    void taken();

    std::deque<UCIEvent> queue_;
    bool finished_ = false;
    bool wasFull_ = false;
    std::coroutine_handle<> waiter_;
};

} // namespace velmora
