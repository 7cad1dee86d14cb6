#include "ui/AboutPanel.h"

#include "platform/AppMetadata.h"
#include "platform/ResourceBundleLocator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace velmora {

AboutPanel::AboutPanel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Velmora"));
    setAttribute(Qt::WA_DeleteOnClose);
    icon_ = new QLabel(this);
    name_ = new QLabel(QStringLiteral("Velmora"), this);
    QFont bold = name_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name_->setFont(bold);
    version_ = new QLabel(AppReleaseIdentity::fromBundle().displayString(), this);
    credits_ = new QLabel(this);
    QFont small = credits_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    credits_->setFont(small);
    credits_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    credits_->setAlignment(Qt::AlignHCenter);

    QPixmap pixmap;
    if (const auto image = AppMetadata::bundledImage(QStringLiteral("velmora-icon"), QStringLiteral("png"))) {
        pixmap = QPixmap::fromImage(*image);
    } else if (const auto path = ResourceBundleLocator::url(QStringLiteral("velmora-icon"), QStringLiteral("png"))) {
        pixmap.load(*path);
    }
    if (pixmap.isNull() && !QApplication::windowIcon().isNull()) pixmap = QApplication::windowIcon().pixmap(64, 64);
    if (!pixmap.isNull()) icon_->setPixmap(pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else icon_->hide();

    auto* layout = new QVBoxLayout(this);
    for (QLabel* l : {icon_, name_, version_, credits_}) {
        l->setAlignment(Qt::AlignHCenter);
        layout->addWidget(l);
    }
}

void AboutPanel::setCredits(const QString& credits) { credits_->setText(credits); }
QString AboutPanel::applicationName() const { return name_->text(); }
QString AboutPanel::applicationVersion() const { return version_->text(); }
QString AboutPanel::credits() const { return credits_->text(); }

namespace AppMetadata {

AboutPanel* presentAboutPanel(AppStateAccess* appState) {
    static QPointer<AboutPanel> open;
    if (!open) open = new AboutPanel(QApplication::activeWindow());
    AboutPanel* panel = open;
    panel->setCredits(aboutCredits(appState, true));
    panel->show();
    panel->raise();
    panel->activateWindow();

    QPointer<AppStateAccess> state(appState);
    QPointer<AboutPanel> window(panel);
    AppUpdateChecking::shared().runCheck(AppUpdateCheckTrigger::manual, [state, window] {
        // Only refresh the panel the user is still looking at.
        if (!window || !window->isVisible()) return;
        if (QApplication::activeWindow() != window.data()) return;
        window->setCredits(aboutCredits(state.data(), false));
    });
    return panel;
}

} // namespace AppMetadata
} // namespace velmora
