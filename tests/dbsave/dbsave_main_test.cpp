#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "platform/UserDefaults.h"

// The whole run gets a temporary home and settings store, so nothing touches the real ones.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QString path = QDir(home.path()).canonicalPath();
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (path + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (path + "/.cache").toUtf8());
    qputenv("XDG_STATE_HOME", (path + "/.local/state").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (path + "/Documents").toUtf8());
    // The save prompt's card is a widget; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::UserDefaults defaults(path + "/.config/Velmora/defaults.json");
    velmora::UserDefaults::setStandard(&defaults);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Background copies (backups on opening) still use the settings store.
    QThreadPool::globalInstance()->waitForDone();
    velmora::UserDefaults::setStandard(nullptr);
    return rc;
}
