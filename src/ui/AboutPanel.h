#pragma once

#include "platform/ServiceStandIns.h"

#include <QDialog>
#include <QPointer>

class QLabel;

namespace velmora {

// The About window: name, release, credits and icon. Opening it starts a release check and the
// credits are refreshed when the check ends, if the window is still the active one.
class AboutPanel : public QDialog {
    Q_OBJECT
public:
    explicit AboutPanel(QWidget* parent = nullptr);

    void setCredits(const QString& credits);
    QString applicationName() const;
    QString applicationVersion() const;
    QString credits() const;

private:
    QLabel* name_;
    QLabel* version_;
    QLabel* credits_;
    QLabel* icon_;
};

namespace AppMetadata {
// Shows (or raises) the About panel for the application state (which may be absent).
AboutPanel* presentAboutPanel(AppStateAccess* appState);
} // namespace AppMetadata

} // namespace velmora
