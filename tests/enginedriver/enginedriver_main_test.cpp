// The driver tests need an event loop and a private home folder.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "DriverTestSupport.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    const QByteArray root = home.path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (root + "/.local/state").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/Documents").constData(), 1);
    unsetenv("VELMORA_USE_PTY");
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("VELMORA_TEST_DEBUG")) {
        velmora::currentLogLevel = 1;
        velmora::Log::setObserver([](velmora::Log::Category, velmora::LogKind, const std::string& m) {
            fprintf(stderr, "%s\n", m.c_str());
        });
    }
    velmora::DriverEngineRegistry::setCurrent(&velmora::test::defaultTestRegistry());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
