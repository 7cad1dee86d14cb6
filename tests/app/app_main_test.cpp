#include <QApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// The start-up wiring needs an event loop, the Help menu widgets (offscreen); the run gets a
// temporary home.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
