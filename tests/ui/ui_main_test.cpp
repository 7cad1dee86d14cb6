#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Widgets need an application object; the run gets a temporary home.
int main(int argc, char** argv) {
    QTemporaryDir home;
    const QString path = QDir(home.path()).canonicalPath();
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (path + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (path + "/.cache").toUtf8());
    qputenv("XDG_STATE_HOME", (path + "/.local/state").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
