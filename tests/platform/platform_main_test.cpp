#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// Qt needs an application object; the whole run gets a temporary home so that nothing (not even
// a test that forgets its own fixture) touches the real one.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
