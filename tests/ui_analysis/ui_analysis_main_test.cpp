#include <QApplication>
#include <QLocale>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/PrivateHome.h"
#include "support/TestLog.h"

// Widgets need an application object; the run gets a temporary home and an English locale.
int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    if (!home.isValid()) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    unsetenv("VELMORA_USE_PTY");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    velmora::testsupport::logToStderrWhenDebugging();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    return rc;
}
