// Widgets need an application object; the run gets a temporary home and no keychain.
#include <QApplication>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

int main(int argc, char** argv)
{
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_DISABLE_KEYCHAIN", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
