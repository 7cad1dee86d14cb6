#include "platform/AppIdentifiers.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

TEST(AppIdentifiers, FixedValuesAndOrder) {
    EXPECT_EQ(AppIdentifiers::activationNotificationNames(),
              (QStringList{"com.velmora.velmora.ActivateExistingInstance", "com.velmora.Velmora.ActivateExistingInstance"}));
    EXPECT_EQ(AppIdentifiers::legacyPaneManagerAppIDs(), QStringList{"com.velmora.app"});
    EXPECT_EQ(AppIdentifiers::legacyKeychainServices(), QStringList{"com.velmora.ai"});
}

TEST(NotificationName, SeventyNineDistinctNamesInOrder) {
    const QStringList all = NotificationName::all();
    EXPECT_EQ(all.size(), 24 + 55);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(all.first(), "pastePGNToDiVivov");
    EXPECT_EQ(all.last(), "splitTreeStatsManifestUpdated");
    EXPECT_EQ(QString(NotificationName::gameLoaded), "gameLoaded");
    EXPECT_TRUE(all.contains(NotificationName::cancelTacticalTension));
}

TEST(NotificationCenter, DeliversByNameWithPayload) {
    NotificationCenter center;
    QObject owner;
    Notification got;
    int all = 0;
    center.addObserver(NotificationName::chessDatabaseChanged, &owner, [&](const Notification& n) { got = n; });
    center.addObserver(QString(), nullptr, [&](const Notification&) { ++all; });
    center.post(NotificationName::gameLoaded);
    EXPECT_TRUE(got.name.isEmpty());
    center.post(NotificationName::chessDatabaseChanged, QVariant(), {{"action", "save"}, {"paneId", "db1"}});
    EXPECT_EQ(got.name, "chessDatabaseChanged");
    EXPECT_EQ(got.userInfo.value("paneId").toString(), "db1");
    EXPECT_EQ(all, 2);
}

TEST(NotificationCenter, RemovedAndDestroyedObserversAreNotCalled) {
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    center.addObserver("n", owner.get(), [&](const Notification&) { ++calls; });
    const auto id = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
    // An observer that removes another one during the same post.
    NotificationCenter::ObserverId victim = 0;
    center.addObserver("m", nullptr, [&](const Notification&) { center.removeObserver(victim); });
    victim = center.addObserver("m", nullptr, [&](const Notification&) { ++calls; });

    owner.reset();
    center.removeObserver(id);
    center.post("n");
    center.post("m");
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, ObserverOnAnotherThreadRunsThere) {
    NotificationCenter center;
    QThread worker;
    worker.start();
    auto* context = new QObject;
    context->moveToThread(&worker);
    std::atomic<QThread*> ranOn{nullptr};
    center.addObserver("x", context, [&](const Notification&) { ranOn = QThread::currentThread(); });
    center.post("x");
    for (int i = 0; i < 400 && !ranOn; ++i) QThread::msleep(5);
    EXPECT_EQ(ranOn.load(), &worker);
    context->deleteLater();
    worker.quit();
    worker.wait();
}
