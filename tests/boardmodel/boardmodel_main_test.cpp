#include <QGuiApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// Piece images and fonts need a GUI application object; nothing opens a window.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
