// Speech through the desktop's engine: without one nothing is said and nothing waits; with one the
// segments of a request are spoken one after another, and the output says it is speaking until the
// last one ends or the engine fails (then playback must not wait for it).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include "speech/QtSpeechOutput.h"

namespace velmora {
namespace {

template <typename Predicate>
bool pumpUntil(Predicate&& done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

TEST(QtSpeechOutput, WithoutAnEngineNothingIsSaidAndNothingWaits) {
    QtSpeechOutput output(QStringLiteral("no-such-engine"));
    QSignalSpy changes(&output, &QtSpeechOutput::speakingChanged);
    EXPECT_FALSE(output.isAvailable());
    output.speak({{"1, ", 0.5}, {"e 4", std::nullopt}}, std::string("Nobody"));
    EXPECT_FALSE(output.isSpeaking());
    output.stop();
    EXPECT_EQ(changes.count(), 0);
}

TEST(QtSpeechOutput, ARequestIsSpokenToItsLastSegmentOrToAFailure) {
    QtSpeechOutput output;
    if (!output.isAvailable()) GTEST_SKIP() << "no speech engine on this system";
    QSignalSpy changes(&output, &QtSpeechOutput::speakingChanged);
    output.speak({{"  ", 0.5}}, std::nullopt);  // nothing to say
    EXPECT_FALSE(output.isSpeaking());
    output.speak({{"One, ", 0.5}, {"e 4", 0.8}}, std::string("no such voice"));
    EXPECT_TRUE(output.isSpeaking());
    output.speak({{"Knight f 3", std::nullopt}}, std::nullopt);  // queued behind the first request
    ASSERT_TRUE(pumpUntil([&] { return !output.isSpeaking(); }));
    EXPECT_EQ(changes.count(), 2);  // on once, off after the last segment
}

}  // namespace
}  // namespace velmora
