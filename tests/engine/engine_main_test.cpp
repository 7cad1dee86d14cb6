// The engine tests need an event loop, a private home folder and an in-memory keychain.
#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/KeychainService.h"
#include "support/PrivateHome.h"
#include "support/TestLog.h"

int main(int argc, char** argv) {
    velmora::testsupport::PrivateHome home(velmora::testsupport::Documents::inHome);
    if (!home.isValid()) return 2;
    unsetenv("VELMORA_USE_PTY");
    QCoreApplication app(argc, argv);
    velmora::KeychainService::setBackend(std::make_shared<velmora::MemoryKeychainBackend>());
    velmora::testsupport::logToStderrWhenDebugging();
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
