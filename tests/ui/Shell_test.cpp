#include "platform/AppMetadata.h"
#include "platform/GameHolders.h"
#include "platform/NotificationCenter.h"
#include "ui/AboutPanel.h"
#include "ui/AppShellActions.h"
#include "ui/DialogSeams.h"

#include "../platform/TestHome.h"

#include <QApplication>
#include <QMainWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::TestHome;

namespace {

// A release service whose check ends when the test says so.
class ManualUpdates final : public AppUpdateChecking {
public:
    std::optional<QDateTime> lastCheckDate() const override { return checked; }
    QString releaseSummary(const AppReleaseIdentity&) const override { return summary; }
    void runCheck(AppUpdateCheckTrigger t, std::function<void()> d) override {
        trigger = t;
        done = std::move(d);
    }
    void finish(QString s) {
        summary = std::move(s);
        checked = QDateTime::currentDateTimeUtc();
        if (done) done();
    }
    std::optional<QDateTime> checked;
    QString summary = "unknown";
    std::optional<AppUpdateCheckTrigger> trigger;
    std::function<void()> done;
};

} // namespace

TEST(AboutPanel, ShowsCheckingThenRefreshesWhileActive) {
    auto updates = std::make_shared<ManualUpdates>();
    AppUpdateChecking::setShared(updates);
    AppStateAccess state;
    AboutPanel* panel = AppMetadata::presentAboutPanel(&state);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->applicationName(), "Velmora");
    EXPECT_TRUE(panel->applicationVersion().startsWith("Version "));
    EXPECT_TRUE(panel->credits().contains(QString::fromUtf8("Latest release: Checking…")));
    EXPECT_EQ(updates->trigger, AppUpdateCheckTrigger::manual);

    QApplication::setActiveWindow(panel);
    updates->finish("2.0 is available");
    EXPECT_TRUE(panel->credits().contains("Latest release: 2.0 is available")) << panel->credits().toStdString();

    // Closed before the next check ends: nothing is reopened.
    AboutPanel* again = AppMetadata::presentAboutPanel(&state);
    EXPECT_EQ(again, panel) << "one panel at a time";
    again->hide();
    updates->finish("3.0 is available");
    EXPECT_FALSE(again->isVisible());
    EXPECT_FALSE(again->credits().contains("3.0"));
    again->close();
    AppUpdateChecking::setShared(nullptr);
}

TEST(SettingsNavigator, SelectsSectionAndAlwaysShowsWindow) {
    AppStateAccess state;
    QSignalSpy changed(&state, &AppStateAccess::settingsSelectedTabChanged);
    int shown = 0;
    SettingsNavigator::showSettingsWindow() = [&] { ++shown; };
    SettingsNavigator::open(SettingsTab::openingFilters, &state);
    SettingsNavigator::open(SettingsTab::openingFilters, &state);
    SettingsNavigator::showSettingsWindow() = nullptr;
    EXPECT_EQ(state.settingsSelectedTab(), SettingsTab::openingFilters);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shown, 2);
}

TEST(GuideDocumentOpener, AlertsAndOpening) {
    TestHome home;
    std::vector<DialogSeams::AlertRequest> alerts;
    DialogSeams::setAlertHandler([&](const DialogSeams::AlertRequest& r) {
        alerts.push_back(r);
        return 0;
    });
    const PDFGuide guide = GuideDocumentOpener::catalog().first();
    GuideDocumentOpener::openPDFGuide(guide, nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Zuvezozira Diroriz Guide Unavailable");
    EXPECT_EQ(alerts[0].informativeText, "The app state was not ready, so the guide could not be opened.");

    AppStateAccess state;
    GuideDocumentOpener::openPDFGuide(guide, &state);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informativeText,
              "Velmora could not locate REPERTOIRE_BUILDER_GUIDE.pdf in the app bundle or local development assets.");

    const QString saved = QDir::currentPath();
    home.touch("work/WebsiteAssets/REPERTOIRE_BUILDER_GUIDE.pdf", "%PDF");
    QDir::setCurrent(home.sub("work"));
    Notification shown;
    const auto id = NotificationCenter::defaultCenter().addObserver(NotificationName::workspaceShowPane, nullptr,
                                                                    [&](const Notification& n) { shown = n; });
    GuideDocumentOpener::openPDFGuide(guide, &state);
    NotificationCenter::defaultCenter().removeObserver(id);
    QDir::setCurrent(saved);
    DialogSeams::setAlertHandler(nullptr);
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(state.pendingPDFPath, home.sub("work/WebsiteAssets/REPERTOIRE_BUILDER_GUIDE.pdf"));
    EXPECT_EQ(shown.userInfo.value("paneId").toString(), "pdfChessbook");
}

TEST(InstanceActivation, BringsAWindowForward) {
    bringAppToFrontAndShowMainWindow(); // no windows: only the application
    QMainWindow main;
    main.show();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(nullptr);
    bringAppToFrontAndShowMainWindow();
    QApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
}

namespace {
class FixedStore final : public GameStoreAccess {
public:
    std::vector<ChessGame> games() const override { return held; }
    std::vector<ChessGame> held;
};
} // namespace

TEST(GameManager, CopiesStoreOnceAfterConstruction) {
    auto store = std::make_shared<FixedStore>();
    store->held.resize(2);
    GameStoreAccess::setShared(store);
    GameManager manager;
    EXPECT_TRUE(manager.gameHistory().empty()) << "loaded on the event loop, not in the constructor";
    QSignalSpy loaded(&manager, &GameManager::gameHistoryChanged);
    QApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(manager.gameHistory().size(), 2u);
    store->held.resize(5);
    QApplication::processEvents();
    EXPECT_EQ(manager.gameHistory().size(), 2u);
    DatabaseManager databases;
    EXPECT_EQ(databases.databaseService(), store);
    GameStoreAccess::setShared(nullptr);
}
