#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// Network replies and timers need an event loop; the run gets a temporary home.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
