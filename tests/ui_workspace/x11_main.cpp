#include <QApplication>

#include <cstdio>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// Runs on an X server (xvfb-run starts one); without a display the tests are skipped.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home;
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("ui_workspace_x11: skipped, no X display (install xvfb to run the window placement tests)");
        return 77;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
