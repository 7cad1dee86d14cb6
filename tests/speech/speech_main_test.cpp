// The speech tests need an event loop (the engine reports its state through it).
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/TestLog.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
