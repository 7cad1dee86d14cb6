#include "platform/InstanceCoordinator.h"

#include "TestHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <sys/stat.h>

using namespace velmora;
using velmora::testing::TestHome;

namespace {

// One run of the helper program with the test's home.
class Helper {
public:
    Helper(const TestHome& home, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.sub(".local/share"));
        env.insert("XDG_CONFIG_HOME", home.sub(".config"));
        process.setProcessEnvironment(env);
        process.start(VELMORA_INSTANCE_HELPER, args);
    }
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Reads lines until one starts with prefix; the waits are bounded.
    QString waitFor(const QString& prefix) {
        for (int i = 0; i < 100; ++i) {
            for (const QString& line : lines)
                if (line.startsWith(prefix)) return line;
            if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning) {
                readLines();
                break;
            }
            readLines();
        }
        for (const QString& line : lines)
            if (line.startsWith(prefix)) return line;
        return {};
    }
    void readLines() {
        while (process.canReadLine()) lines << QString::fromUtf8(process.readLine()).trimmed();
        const QByteArray rest = process.readAllStandardOutput();
        if (!rest.isEmpty()) lines << QString::fromUtf8(rest).trimmed().split('\n');
    }
    QProcess process;
    QStringList lines;
};

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(InstanceCoordinatorProcesses, SecondStartHandsOverAndExitsZero) {
    TestHome home;
    const QString folder = home.sub(".local/share/Velmora");
    const QString game = home.touch("Downloads/game one.pgn", "[Event \"x\"]\n\n1. e4 *\n");

    Helper first(home, {});
    const QString ready = first.waitFor("READY");
    ASSERT_FALSE(ready.isEmpty()) << first.lines.join('|').toStdString();
    const QByteArray pid = ready.mid(6).toUtf8();
    EXPECT_EQ(fileText(folder + "/instance.pid"), pid);
    EXPECT_EQ(fileText(folder + "/instance.lock"), pid + "\n");
    struct stat st {};
    ::stat(QFile::encodeName(folder + "/instance.lock").constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Helper second(home, {game, home.sub("Downloads/not-there.pgn"), "relative.pgn"});
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    second.readLines();
    EXPECT_TRUE(second.lines.filter("READY").isEmpty());

    EXPECT_EQ(first.waitFor("FILE"), "FILE " + game);
    const QStringList activations = first.lines.filter("ACTIVATED");
    EXPECT_EQ(activations, (QStringList{"ACTIVATED com.velmora.velmora.ActivateExistingInstance",
                                        "ACTIVATED com.velmora.Velmora.ActivateExistingInstance"}));
    EXPECT_EQ(first.lines.filter("FILE").size(), 1) << "missing and relative paths are not forwarded";

    first.process.write("quit\n");
    ASSERT_TRUE(first.process.waitForFinished(10000));
    EXPECT_EQ(first.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/instance.pid"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/instance.lock"));
    EXPECT_EQ(QFileInfo(folder + "/instance.lock").size(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/instance.sock"));
}

TEST(InstanceCoordinatorProcesses, LockOfKilledProcessIsTakenOver) {
    TestHome home;
    const QString folder = home.sub(".local/share/Velmora");
    Helper crashed(home, {});
    ASSERT_FALSE(crashed.waitFor("READY").isEmpty());
    crashed.process.kill();
    crashed.process.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(folder + "/instance.pid"));

    Helper next(home, {});
    const QString ready = next.waitFor("READY");
    ASSERT_FALSE(ready.isEmpty()) << next.lines.join('|').toStdString();
    EXPECT_TRUE(next.lines.filter("UNGUARDED").isEmpty());
    EXPECT_EQ(fileText(folder + "/instance.pid"), ready.mid(6).toUtf8());

    // The new owner also receives activations over the socket the dead one left behind.
    Helper second(home, {});
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(next.waitFor("ACTIVATED").isEmpty());
}

TEST(InstanceCoordinatorProcesses, ChildOfKilledInstanceDoesNotKeepTheLock) {
    TestHome home;
    Helper crashed(home, {"--spawn-child"});
    const QString child = crashed.waitFor("CHILD");
    ASSERT_FALSE(crashed.waitFor("READY").isEmpty());
    ASSERT_FALSE(child.isEmpty());
    const pid_t childPid = child.mid(6).toInt();
    crashed.process.kill();
    crashed.process.waitForFinished(5000);

    Helper next(home, {});
    EXPECT_FALSE(next.waitFor("READY").isEmpty()) << next.lines.join('|').toStdString();
    if (childPid > 0) ::kill(childPid, SIGKILL);
}

TEST(InstanceCoordinator, UnopenableLockFileRunsUnguarded) {
    TestHome home;
    // A folder where the lock file should be: opening it for writing fails.
    QDir().mkpath(home.sub("guard/instance.lock"));
    InstanceCoordinator coordinator(home.sub("guard"));
    EXPECT_FALSE(coordinator.acquireOrHandoff());
    EXPECT_EQ(coordinator.state(), InstanceCoordinator::State::unguarded);
}

TEST(InstanceCoordinator, SameProcessSecondGuardHandsOff) {
    TestHome home;
    InstanceCoordinator owner(home.sub("g"));
    ASSERT_FALSE(owner.acquireOrHandoff());
    ASSERT_EQ(owner.state(), InstanceCoordinator::State::guarding);
    QSignalSpy activations(&owner, &InstanceCoordinator::activationRequested);

    // flock locks belong to open file descriptions, so a second open in this process competes.
    InstanceCoordinator other(home.sub("g"));
    // The hand-off connects to the owner's socket, which answers only when the loop runs, so
    // post from a helper thread.
    std::thread poster([&] { EXPECT_TRUE(other.acquireOrHandoff()); });
    for (int i = 0; i < 200 && activations.count() < 2; ++i) activations.wait(50);
    poster.join();
    EXPECT_EQ(activations.count(), 2);
    EXPECT_EQ(other.state(), InstanceCoordinator::State::handingOff);
}
