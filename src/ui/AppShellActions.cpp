#include "ui/AppShellActions.h"

#include "platform/InstanceCoordinator.h"
#include "platform/Log.h"
#include "ui/DialogSeams.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace velmora {

namespace SettingsNavigator {
std::function<void()>& showSettingsWindow() {
    static auto* fn = new std::function<void()>;
    return *fn;
}

void open(SettingsTab tab, AppStateAccess* appState) {
    if (appState && appState->settingsSelectedTab() != tab) appState->setSettingsSelectedTab(tab);
    if (showSettingsWindow()) showSettingsWindow()();
}
} // namespace SettingsNavigator

void bringAppToFrontAndShowMainWindow() {
    QWidget* target = QApplication::activeWindow();
    if (!target) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && !w->isHidden()) {
                target = w;
                break;
            }
    }
    if (!target) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && !w->isHidden()) {
                target = w;
                break;
            }
    }
    if (!target) return;
    if (target->isMinimized()) target->showNormal();
    target->raise();
    target->activateWindow();
}

void connectInstanceActivation(InstanceCoordinator& coordinator) {
    QObject::connect(&coordinator, &InstanceCoordinator::activationRequested, qApp,
                     [](const QString&) { bringAppToFrontAndShowMainWindow(); });
}

namespace GuideDocumentOpener {
void openPDFGuide(const PDFGuide& guide, AppStateAccess* appState) {
    if (!appState) {
        DialogSeams::showAlert({QMessageBox::Warning, guide.title + QStringLiteral(" Unavailable"),
                                QStringLiteral("The app state was not ready, so the guide could not be opened."), {}});
        return;
    }
    const auto path = pdfURL(guide);
    if (!path) {
        DialogSeams::showAlert({QMessageBox::Warning, guide.title + QStringLiteral(" Unavailable"),
                                QStringLiteral("Velmora could not locate ") + guide.developmentFallbackFileName +
                                    QStringLiteral(" in the app bundle or local development assets."),
                                {}});
        VLOG_ERROR(Log::Category::App, QStringLiteral("[GuideDocumentOpener] Missing guide PDF: ") + guide.developmentFallbackFileName);
        return;
    }
    FileOpening::openItem(*path, std::nullopt, appState);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[GuideDocumentOpener] Opened guide PDF %1 at %2").arg(guide.id, *path));
}
} // namespace GuideDocumentOpener

} // namespace velmora
