#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Qt needs an application object; the whole run gets a temporary home so that nothing (not even
// a test that forgets its own fixture) touches the real one.
int main(int argc, char** argv) {
    QTemporaryDir home;
    const QString path = QDir(home.path()).canonicalPath();
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (path + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (path + "/.cache").toUtf8());
    qputenv("XDG_STATE_HOME", (path + "/.local/state").toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
