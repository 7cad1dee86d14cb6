// The engine tests need an event loop, a private home folder and an in-memory keychain.
#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/KeychainService.h"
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
    velmora::KeychainService::setBackend(std::make_shared<velmora::MemoryKeychainBackend>());
    if (qEnvironmentVariableIsSet("VELMORA_TEST_DEBUG")) {
        velmora::currentLogLevel = 1;
        velmora::Log::setObserver([](velmora::Log::Category, velmora::LogKind, const std::string& m) { fprintf(stderr, "%s\n", m.c_str()); });
    }
    {
        // Qt opens process-wide descriptors on its first child process; let that happen before
        // the tests count descriptors.
        QProcess warmUp;
        warmUp.start(QStringLiteral("/bin/true"), {});
        warmUp.waitForFinished();
        QProcess failing;
        failing.start(QStringLiteral("/nonexistent/program"), {});
        failing.waitForFinished();
        // Pool threads keep a descriptor each; keep them for the whole run.
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        // (waitForDone would end the threads again.)
        QSemaphore ran;
        QThreadPool::globalInstance()->start([&ran] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            ran.release();
        });
        ran.acquire();
        QCoreApplication::processEvents();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
