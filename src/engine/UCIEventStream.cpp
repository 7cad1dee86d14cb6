#include "engine/UCIEventStream.h"

namespace velmora {

UCIEventStream::~UCIEventStream() = default;

QCoro::Task<std::optional<UCIEvent>> UCIEventStream::next() {
    while (queue_.empty() && !finished_) co_await Awaiter{this};
    if (queue_.empty()) co_return std::nullopt;
    UCIEvent event = std::move(queue_.front());
    queue_.pop_front();
    taken();
    co_return event;
}

std::optional<UCIEvent> UCIEventStream::tryNext() {
    if (queue_.empty()) return std::nullopt;
    UCIEvent event = std::move(queue_.front());
    queue_.pop_front();
    taken();
    return event;
}

void UCIEventStream::taken() {
    if (!wasFull_ || queue_.size() > capacity / 2) return;
    wasFull_ = false;
    emit spaceAvailable();
}

void UCIEventStream::yield(UCIEvent event) {
    if (finished_) return;
    queue_.push_back(std::move(event));
    if (isFull()) wasFull_ = true;
    wakeWaiter();
    emit eventAvailable();
}

void UCIEventStream::finish() {
    if (finished_) return;
    finished_ = true;
    wakeWaiter();
    emit eventAvailable();
}

void UCIEventStream::wakeWaiter() {
    if (!waiter_) return;
    auto h = std::exchange(waiter_, {});
    // Resume on the next loop turn so the producer never re-enters its own reader.
    QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
}

} // namespace velmora
