#include <QGuiApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// Network replies and timers need an event loop, the application state a GUI application (it
// reads the palette); the run gets a temporary home.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    qputenv("VELMORA_DISABLE_KEYCHAIN", "0");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
