#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/UCIEventStream.h"

using namespace velmora;

namespace {

QCoro::Task<std::vector<UCIEvent>> drain(std::shared_ptr<UCIEventStream> stream) {
    std::vector<UCIEvent> events;
    while (auto event = co_await stream->next()) events.push_back(*event);
    co_return events;
}

TEST(UCIEventStreamTest, DeliversInOrderThenEnds) {
    auto stream = std::make_shared<UCIEventStream>();
    stream->yield(UCIEvent{UCIEvent::UciOk{}});
    bool done = false;
    std::vector<UCIEvent> events;
    auto consumer = [](std::shared_ptr<UCIEventStream> s, bool& finished, std::vector<UCIEvent>& out) -> QCoro::Task<void> {
        out = co_await drain(s);
        finished = true;
    }(stream, done, events);
    test::pumpOnce(nullptr);
    stream->yield(UCIEvent{UCIEvent::EngineReady{}});
    test::pumpOnce(nullptr);
    stream->yield(UCIEvent{UCIEvent::Terminated{}});
    stream->finish();
    stream->yield(UCIEvent{UCIEvent::UciOk{}}); // after the end: dropped
    ASSERT_TRUE(test::pumpUntil([&] { return done; }, nullptr, std::chrono::seconds(5)));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[1].is<UCIEvent::EngineReady>());
    EXPECT_TRUE(events[2].is<UCIEvent::Terminated>());
}

TEST(UCIEventStreamTest, SaysOnceWhenAFullStreamHasRoomAgain) {
    UCIEventStream stream;
    int announced = 0;
    QObject::connect(&stream, &UCIEventStream::spaceAvailable, [&] { ++announced; });
    for (std::size_t i = 0; i + 1 < UCIEventStream::capacity; ++i) stream.yield(UCIEvent{UCIEvent::UciOk{}});
    EXPECT_FALSE(stream.isFull());
    // Never full: taking events says nothing.
    stream.tryNext();
    EXPECT_EQ(announced, 0);
    stream.yield(UCIEvent{UCIEvent::UciOk{}});
    stream.yield(UCIEvent{UCIEvent::UciOk{}});
    EXPECT_TRUE(stream.isFull());
    while (stream.buffered() > UCIEventStream::capacity / 2 + 1) stream.tryNext();
    EXPECT_EQ(announced, 0);
    stream.tryNext();
    EXPECT_EQ(announced, 1);
    while (stream.tryNext()) {
    }
    EXPECT_EQ(announced, 1);
}

} // namespace
