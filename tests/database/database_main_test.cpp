#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// The whole run gets a temporary home and settings store, so nothing touches the real ones.
int main(int argc, char** argv)
{
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    QCoreApplication app(argc, argv);
    velmora::testsupport::PrivateDefaults defaults(home.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
