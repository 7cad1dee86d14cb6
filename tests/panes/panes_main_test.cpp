#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// The pane manager posts notifications and schedules on the event loop; the run gets a
// temporary home so nothing reaches the real one.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
