// A stand-in application for the single-instance tests: takes the guard like the real start-up,
// then reports on standard output what reaches it.
#include "platform/InstanceCoordinator.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using velmora::InstanceCoordinator;

namespace {
void say(const QString& line) {
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool spawnChild = args.removeAll("--spawn-child") > 0;

    auto coordinator = InstanceCoordinator::bootstrapOrExit(args);
    if (coordinator->state() != InstanceCoordinator::State::guarding) say("UNGUARDED");
    QObject::connect(coordinator.get(), &InstanceCoordinator::activationRequested, [](const QString& name) { say("ACTIVATED " + name); });
    QObject::connect(coordinator.get(), &InstanceCoordinator::openFilesRequested, [](const QStringList& paths) {
        for (const QString& p : paths) say("FILE " + p);
    });

    QProcess child;
    if (spawnChild) {
        // Like an engine: a long-lived child that must not inherit the lock.
        child.start("/bin/sleep", {"60"});
        child.waitForStarted();
        say("CHILD " + QString::number(child.processId()));
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0 || QByteArray(buffer, int(n)).contains("quit")) {
            coordinator->cleanupOnTerminate();
            say("CLEAN");
            app.quit();
        }
    });
    say("READY " + QString::number(QCoreApplication::applicationPid()));
    return app.exec();
}
