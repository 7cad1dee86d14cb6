// A Qt application for the whole run (the list model posts to the event loop; the application
// store reads the palette) and a private home, so that no test reaches the real settings.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"
#include "support/TestLog.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_DISABLE_KEYCHAIN", "1");
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    QGuiApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
