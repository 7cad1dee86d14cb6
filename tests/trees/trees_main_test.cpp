#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"
#include "support/TestLog.h"

// The whole run gets a temporary home (checkpoints and moves caches land there) and settings store.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    QCoreApplication app(argc, argv);
    velmora::testsupport::PrivateDefaults defaults(home.path());
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
