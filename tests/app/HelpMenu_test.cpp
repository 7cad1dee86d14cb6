// The Help menu on real menus (offscreen): its items and their order, rebuilding, turning generic
// help items into the application's, explain mode, guides and the feedback e-mail.
#include "app/HelpMenu.h"

#include "appstate/AppStateTestSupport.h"
#include "platform/ResourceBundleLocator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrlQuery>

using namespace velmora;
using namespace velmora::testing;

namespace {

QStringList ids(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions()) out << (a->objectName().isEmpty() ? a->text() : a->objectName());
    return out;
}

const QStringList kSix{HelpMenuIds::help, HelpMenuIds::guide, HelpMenuIds::explainMode,
                       HelpMenuIds::guidePDFs, HelpMenuIds::separator, HelpMenuIds::feedback};

}  // namespace

TEST(HelpMenu, OwnItemsLeadTheMenuOnceAndGenericHelpBecomesTheirs) {
    StoreHarness h;
    AppState& state = h.make();
    HelpMenu help(&state, QStringLiteral("help@example.org"));
    QMenuBar bar;
    QMenu* view = bar.addMenu(QStringLiteral("View"));
    QAction* stray = view->addAction(QStringLiteral("  velmora help\u2026 "));
    QMenu* platformHelp = bar.addMenu(QStringLiteral("&Help"));
    QMenu menu;
    platformHelp->addAction(QStringLiteral("Velmora Help..."));
    menu.addAction(QStringLiteral("Velmora Help"));
    menu.addAction(QStringLiteral("About Velmora"));

    help.sync(&menu, &bar);
    EXPECT_EQ(ids(menu), kSix + QStringList{"About Velmora"});
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Velmora Help"));
    // The menu bar's Help shows this menu, and the stray item elsewhere opens the help pane.
    EXPECT_EQ(bar.actions().at(1)->menu(), &menu);
    EXPECT_EQ(stray->objectName(), QString::fromLatin1(HelpMenuIds::help));
    EXPECT_EQ(stray->text(), QStringLiteral("Velmora Help"));

    // Opening it again leaves one set.
    help.sync(&menu, &bar);
    help.sync(&menu, &bar);
    EXPECT_EQ(ids(menu), kSix + QStringList{"About Velmora"});

    // The guides submenu lists what is available, or says there is none.
    QMenu* guides = menu.actions().at(3)->menu();
    ASSERT_TRUE(guides);
    EXPECT_EQ(guides->title(), QStringLiteral("Guide PDFs"));
    const auto available = GuideDocumentOpener::availablePDFGuides();
    if (available.isEmpty()) {
        ASSERT_EQ(guides->actions().size(), 1);
        EXPECT_EQ(guides->actions().front()->text(), QStringLiteral("No PDF guides available"));
        EXPECT_FALSE(guides->actions().front()->isEnabled());
    } else {
        ASSERT_EQ(guides->actions().size(), available.size());
        for (int i = 0; i < available.size(); ++i) EXPECT_EQ(guides->actions().at(i)->data().toString(), available.at(i).id);
    }
}

TEST(HelpMenu, HelpPaneAndGuideRequestsAndExplainMode) {
    StoreHarness h;
    AppState& state = h.make();
    HelpMenu help(&state, QStringLiteral("help@example.org"));
    QMenu menu;
    help.sync(&menu);
    QAction* explain = menu.findChild<QAction*>(QString::fromLatin1(HelpMenuIds::explainMode));
    ASSERT_TRUE(explain);
    EXPECT_FALSE(explain->isChecked());

    {
        NotificationRecorder panes(NotificationName::workspaceShowPane);
        menu.actions().front()->trigger();
        ASSERT_EQ(panes.posted.size(), 1u);
        EXPECT_EQ(panes.posted.front().object.toMap().value("paneId"), QVariant("help"));
    }
    {
        NotificationRecorder skills(NotificationName::aiRunSkillRequest);
        menu.findChild<QAction*>(QString::fromLatin1(HelpMenuIds::guide))->trigger();
        ASSERT_EQ(skills.posted.size(), 1u);
        EXPECT_EQ(skills.posted.front().object.toMap().value("skillID"), QVariant("velmora_guide"));
    }

    // Explain mode on from the menu: the item is ticked, and the help pane waits to be explained.
    explain->trigger();
    EXPECT_TRUE(state.isExplainModeEnabled());
    EXPECT_TRUE(explain->isChecked());
    {
        NotificationRecorder panes(NotificationName::workspaceShowPane);
        help.showHelpPane();
        EXPECT_TRUE(panes.posted.empty());
        ASSERT_TRUE(state.pendingExplainableAction());
        EXPECT_EQ(state.pendingExplainableAction()->content.actionID, QStringLiteral("showPane:help"));
        EXPECT_EQ(state.pendingExplainableAction()->source, ExplainActionSource::helpMenu);
        state.pendingExplainableAction()->perform();
        ASSERT_EQ(panes.posted.size(), 1u);
    }
    // A rebuild ticks it from the setting; off again from the menu.
    help.sync(&menu);
    explain = menu.findChild<QAction*>(QString::fromLatin1(HelpMenuIds::explainMode));
    EXPECT_TRUE(explain->isChecked());
    explain->trigger();
    EXPECT_FALSE(state.isExplainModeEnabled());
    EXPECT_FALSE(explain->isChecked());

    // A guide item that names no guide opens nothing.
    LogCapture log;
    QAction unnamed(QStringLiteral("Somewhere"));
    help.openGuidePDF(&unnamed);
    EXPECT_TRUE(log.contains("Could not resolve selected guide PDF menu item"));
}

TEST(HelpMenu, FeedbackMailOrTheAddressOnTheClipboard) {
    const QUrl url = HelpMenu::feedbackURL(QStringLiteral("help@example.org"));
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("help@example.org"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Velmora Feedback"));
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), QStringLiteral("Please enter your feedback here.\n\n"));
    EXPECT_TRUE(HelpMenu::feedbackURL(QString()).isEmpty());

    HelpMenu help(nullptr, QStringLiteral("help@example.org"));
    std::vector<LifecycleAlert> alerts;
    help.showAlert = [&](const LifecycleAlert& a) {
        alerts.push_back(a);
        return LifecycleAlertAnswer{0, {}};
    };
    QList<QUrl> opened;
    help.openURL = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    help.sendFeedbackEmail();
    EXPECT_EQ(opened, QList<QUrl>{url});
    EXPECT_TRUE(alerts.empty());

    // No mail application: the address goes to the clipboard and the alert says so.
    help.openURL = [](const QUrl&) { return false; };
    help.sendFeedbackEmail();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().message, QStringLiteral("Unable to Open Mail App"));
    EXPECT_EQ(alerts.front().informativeText,
              QStringLiteral("Please email your feedback to help@example.org. The address has been copied to your clipboard."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("help@example.org"));

    // Without the application state the help pane is still requested.
    NotificationRecorder panes(NotificationName::workspaceShowPane);
    help.showHelpPane();
    EXPECT_EQ(panes.posted.size(), 1u);
}
