// The analysis tests need an event loop, a private home folder and an engine registry of their own.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "enginedriver/DriverTestSupport.h"
#include "support/PrivateHome.h"
#include "support/TestLog.h"

int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    if (!home.isValid()) return 2;
    unsetenv("VELMORA_USE_PTY");
    QCoreApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    velmora::DriverEngineRegistry::setCurrent(&velmora::test::defaultTestRegistry());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
