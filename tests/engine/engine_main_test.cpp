// The engine tests need an event loop, a private home folder and an in-memory keychain.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/KeychainService.h"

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
    velmora::KeychainService::setBackend(std::make_shared<velmora::MemoryKeychainBackend>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
