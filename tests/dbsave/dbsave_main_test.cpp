#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "support/PrivateHome.h"

// The whole run gets a temporary home and settings store, so nothing touches the real ones.
int main(int argc, char** argv)
{
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    // The save prompt's card is a widget; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::testsupport::PrivateDefaults defaults(home.path());
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Background copies (backups on opening) still use the settings store.
    QThreadPool::globalInstance()->waitForDone();
    return rc;
}
