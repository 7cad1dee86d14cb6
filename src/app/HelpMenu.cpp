#include "app/HelpMenu.h"

#include "appstate/AppState.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ResourceBundleLocator.h"
#include "ui/AppShellActions.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

namespace velmora {

namespace {
using Cat = Log::Category;

const QStringList& helpIds() {
    static const QStringList ids{HelpMenuIds::help, HelpMenuIds::guide, HelpMenuIds::explainMode,
                                 HelpMenuIds::guidePDFs, HelpMenuIds::separator, HelpMenuIds::feedback};
    return ids;
}

// An item's title as the user reads it: without mnemonics, trimmed.
QString plainTitle(const QAction* action) { return QString(action->text()).remove(u'&').trimmed(); }

bool isAppHelpTitle(const QAction* action) {
    const QString title = plainTitle(action);
    for (const QString& t : HelpMenu::appHelpTitles())
        if (QString::localeAwareCompare(title.toLower(), t.toLower()) == 0) return true;
    return false;
}

void postPane(const QString& paneId) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceShowPane),
                                             QVariantMap{{QStringLiteral("paneId"), paneId}});
}
} // namespace

QStringList HelpMenu::appHelpTitles() {
    return {QStringLiteral("Velmora Help"), QStringLiteral("Velmora Help\u2026"), QStringLiteral("Velmora Help...")};
}

QUrl HelpMenu::feedbackURL(const QString& address) {
    const QByteArray query = QUrl::toPercentEncoding(QStringLiteral("subject=Velmora Feedback&body=Please enter your feedback here.\n\n"),
                                                     "=&");
    QUrl url(QStringLiteral("mailto:") + address + u'?' + QString::fromLatin1(query), QUrl::StrictMode);
    return url.isValid() && !address.trimmed().isEmpty() ? url : QUrl();
}

HelpMenu::HelpMenu(AppState* appState, QString feedbackAddress, QObject* parent)
    : QObject(parent), appState_(appState), feedbackAddress_(std::move(feedbackAddress)) {
    openURL = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void HelpMenu::attach(QMenu* menu, QMenuBar* menuBar) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu, menuBar = QPointer<QMenuBar>(menuBar)] { sync(menu, menuBar); });
    sync(menu, menuBar);
}

void HelpMenu::makeHelpItem(QAction* action) {
    action->setText(QStringLiteral("Velmora Help"));
    action->setObjectName(QString::fromLatin1(HelpMenuIds::help));
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, &HelpMenu::showHelpPane);
}

void HelpMenu::retargetDefaultHelpItems(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (!action->isSeparator() && !action->menu() && isAppHelpTitle(action)) makeHelpItem(action);
        if (QMenu* sub = action->menu()) retargetDefaultHelpItems(sub->actions());
    }
}

void HelpMenu::sync(QMenu* menu, QMenuBar* menuBar) {
    if (menuBar) {
        for (QAction* top : menuBar->actions()) {
            if (QString::localeAwareCompare(plainTitle(top).toLower(), QStringLiteral("help")) != 0) continue;
            if (top->menu() != menu) top->setMenu(menu);
            break;
        }
        retargetDefaultHelpItems(menuBar->actions());
    }
    const QList<QAction*> existing = menu->actions();
    for (auto it = existing.rbegin(); it != existing.rend(); ++it) {
        QAction* action = *it;
        if (!helpIds().contains(action->objectName()) && !(!action->menu() && isAppHelpTitle(action))) continue;
        menu->removeAction(action);
        // Items this menu made go with it; a submenu's item belongs to the submenu.
        if (QMenu* sub = action->menu(); sub && sub->parent() == menu) sub->deleteLater();
        else if (action->parent() == menu) action->deleteLater();
    }

    auto* help = new QAction(menu);
    makeHelpItem(help);
    auto* guide = new QAction(QStringLiteral("Velmora Guide"), menu);
    guide->setObjectName(QString::fromLatin1(HelpMenuIds::guide));
    connect(guide, &QAction::triggered, this, &HelpMenu::runGuide);
    auto* explain = new QAction(QStringLiteral("Explain Mode"), menu);
    explain->setObjectName(QString::fromLatin1(HelpMenuIds::explainMode));
    explain->setCheckable(true);
    explain->setChecked(appState_ && appState_->isExplainModeEnabled());
    connect(explain, &QAction::triggered, this, [this, explain] { toggleExplainMode(explain); });
    QMenu* guides = buildGuidePDFSubmenu(menu);
    QAction* guidesItem = guides->menuAction();
    guidesItem->setObjectName(QString::fromLatin1(HelpMenuIds::guidePDFs));
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setObjectName(QString::fromLatin1(HelpMenuIds::separator));
    auto* feedback = new QAction(QStringLiteral("Send Feedback\u2026"), menu);
    feedback->setObjectName(QString::fromLatin1(HelpMenuIds::feedback));
    connect(feedback, &QAction::triggered, this, &HelpMenu::sendFeedbackEmail);

    const QList<QAction*> items{help, guide, explain, guidesItem, separator, feedback};
    for (int i = 0; i < items.size(); ++i) {
        const QList<QAction*> now = menu->actions();
        menu->insertAction(i < now.size() ? now.at(i) : nullptr, items.at(i));
    }
    retargetDefaultHelpItems(menu->actions());
    VLOG_DEBUG(Cat::App, "[AppDelegate] Rebuilt Help menu with Velmora help items");
}

QMenu* HelpMenu::buildGuidePDFSubmenu(QMenu* parent) {
    auto* sub = new QMenu(QStringLiteral("Guide PDFs"), parent);
    const QList<PDFGuide> guides = GuideDocumentOpener::availablePDFGuides();
    if (guides.isEmpty()) {
        sub->addAction(QStringLiteral("No PDF guides available"))->setEnabled(false);
        return sub;
    }
    for (const PDFGuide& guide : guides) {
        QAction* item = sub->addAction(guide.title);
        item->setData(guide.id);
        connect(item, &QAction::triggered, this, [this, item] { openGuidePDF(item); });
    }
    return sub;
}

void HelpMenu::showHelpPane() {
    if (appState_ && appState_->isExplainModeEnabled()) {
        ExplainableActionRequest request;
        request.content = ExplainModeService::content(QStringLiteral("showPane:help"));
        request.source = ExplainActionSource::helpMenu;
        request.perform = [] { postPane(QStringLiteral("help")); };
        appState_->setPendingExplainableAction(std::move(request));
    } else {
        postPane(QStringLiteral("help"));
    }
    VLOG_DEBUG(Cat::App, "[AppDelegate] Opened Help pane from Velmora Help menu");
}

void HelpMenu::runGuide() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::aiRunSkillRequest),
                                             QVariantMap{{QStringLiteral("skillID"), QStringLiteral("velmora_guide")}});
}

void HelpMenu::toggleExplainMode(QAction* item) {
    if (appState_ && appState_->isExplainModeEnabled()) appState_->setIsExplainModeEnabled(false);
    else if (appState_) appState_->setExplainModeEnabled(true, ExplainActionSource::helpMenu);
    if (item) item->setChecked(appState_ && appState_->isExplainModeEnabled());
}

void HelpMenu::openGuidePDF(QAction* item) {
    std::optional<PDFGuide> guide;
    if (item && item->data().typeId() == QMetaType::QString)
        for (const PDFGuide& g : GuideDocumentOpener::catalog())
            if (g.id == item->data().toString()) guide = g;
    if (!guide) {
        VLOG_ERROR(Cat::App, "[AppDelegate] Could not resolve selected guide PDF menu item");
        return;
    }
    if (appState_ && appState_->isExplainModeEnabled()) {
        ExplainableActionRequest request;
        request.content = ExplainModeService::content(QStringLiteral("openGuidePDF:") + guide->id);
        request.source = ExplainActionSource::helpMenu;
        request.perform = [g = *guide, app = appState_] { GuideDocumentOpener::openPDFGuide(g, app.data()); };
        appState_->setPendingExplainableAction(std::move(request));
    } else {
        GuideDocumentOpener::openPDFGuide(*guide, appState_.data());
    }
    VLOG_DEBUG(Cat::App, QStringLiteral("[AppDelegate] Opened guide PDF from Help menu: ") + guide->id);
}

void HelpMenu::sendFeedbackEmail() {
    const QUrl url = feedbackURL(feedbackAddress_);
    if (!url.isValid() || url.isEmpty()) {
        VLOG_ERROR(Cat::App, "[AppDelegate] Failed to construct feedback mailto URL");
        return;
    }
    bringAppToFrontAndShowMainWindow();
    if (openURL && openURL(url)) {
        VLOG_DEBUG(Cat::App, "[AppDelegate] Opened feedback email composer");
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(feedbackAddress_);
    }
    if (showAlert) {
        LifecycleAlert alert;
        alert.style = LifecycleAlert::Style::informational;
        alert.message = QStringLiteral("Unable to Open Mail App");
        alert.informativeText = QStringLiteral("Please email your feedback to ") + feedbackAddress_ +
                                QStringLiteral(". The address has been copied to your clipboard.");
        showAlert(alert);
    }
    VLOG_ERROR(Cat::App, "[AppDelegate] Unable to open mail app; copied feedback address to clipboard");
}

} // namespace velmora
