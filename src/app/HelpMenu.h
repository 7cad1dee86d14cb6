#pragma once
// The Help menu, rebuilt every time it opens: the application's own help (the help pane, the
// assistant's guided tour, explain mode, the PDF guides, a feedback e-mail) leads it, and any item
// that offers a generic "Velmora Help" is turned into the one that opens the help pane. With
// explain mode on, the help pane and the guides wait as an explainable action instead.

#include "lifecycle/LifecycleAlert.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace velmora {

class AppState;

namespace HelpMenuIds {
inline constexpr char help[] = "velmoraHelpMenuItem";
inline constexpr char guide[] = "velmoraGuideMenuItem";
inline constexpr char explainMode[] = "explainModeMenuItem";
inline constexpr char guidePDFs[] = "guidePDFsSubmenu";
inline constexpr char separator[] = "helpMenuMainSeparator";
inline constexpr char feedback[] = "feedbackMenuItem";
} // namespace HelpMenuIds

class HelpMenu : public QObject {
    Q_OBJECT
public:
    // "Velmora Help", "Velmora Help…" and "Velmora Help...".
    static QStringList appHelpTitles();
    // mailto:<address>?subject=Velmora Feedback&body=Please enter your feedback here.\n\n
    static QUrl feedbackURL(const QString& address);

    HelpMenu(AppState* appState, QString feedbackAddress, QObject* parent = nullptr);

    // Attaches to the menu: it is rebuilt whenever it is about to show.
    void attach(QMenu* menu, QMenuBar* menuBar);
    // Rebuilds `menu` (and makes it the menu bar's "Help" menu when there is one).
    void sync(QMenu* menu, QMenuBar* menuBar = nullptr);
    // Items titled with an application help title (any case, blanks around) in the tree become
    // the item that opens the help pane.
    void retargetDefaultHelpItems(const QList<QAction*>& actions);

    void showHelpPane();
    void runGuide();
    void toggleExplainMode(QAction* item);
    void openGuidePDF(QAction* item);
    void sendFeedbackEmail();

    // Seams the application fills: the desktop's opener (true when it took the URL) and alerts.
    std::function<bool(const QUrl&)> openURL;
    LifecycleAlertHandler showAlert;

private:
    QMenu* buildGuidePDFSubmenu(QMenu* parent);
    void makeHelpItem(QAction* action);

    QPointer<AppState> appState_;
    QString feedbackAddress_;
};

} // namespace velmora
