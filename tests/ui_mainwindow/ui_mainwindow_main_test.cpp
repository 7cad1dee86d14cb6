#include <QApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// Widgets need an application object; the run gets a temporary home.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    qputenv("VELMORA_DISABLE_KEYCHAIN", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
