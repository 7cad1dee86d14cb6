// The game model tests need an event loop (queued book refreshes) and a private home folder.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/PrivateHome.h"
#include "support/TestLog.h"

int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home;
    if (!home.isValid()) return 2;
    QCoreApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
