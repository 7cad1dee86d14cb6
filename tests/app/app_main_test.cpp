#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// The start-up wiring needs an event loop but no window; the run gets a temporary home.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
