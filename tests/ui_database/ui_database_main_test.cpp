// A widget application for the whole run, offscreen, with a private home.
#include <QApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"
#include "support/TestLog.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_DISABLE_KEYCHAIN", "1");
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    QApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
