// A Qt application for the whole run (the store posts to the event loop and reads the palette),
// and a private home so that no test reaches the real settings or keychain.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"
#include "support/TestLog.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    qputenv("VELMORA_DISABLE_KEYCHAIN", "0");
    QGuiApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
