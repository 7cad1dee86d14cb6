// The media tests need a GUI application (the media backend and its audio output) and a private
// home folder (the game model's folders).
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "support/PrivateHome.h"
#include "support/TestLog.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    velmora::testsupport::PrivateHome home;
    if (!home.isValid()) return 2;
    QGuiApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
