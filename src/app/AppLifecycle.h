#pragma once
// The application's lifecycle on Qt: documents and links queued until the main window appears,
// every way of quitting (Quit shortcut, closing the main or last window, the session manager,
// SIGTERM/SIGINT/SIGHUP) routed to one quit coordinator, the release check, and the final clean-up.

#include "lifecycle/AppUpdateService.h"
#include "lifecycle/LaunchDocuments.h"
#include "lifecycle/LifecycleAlert.h"
#include "lifecycle/QuitCoordinator.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;
class QSocketNotifier;

namespace velmora {

class AnalysisViewModel;
class AppState;
class InstanceCoordinator;
class SharedEngineService;
struct MainWindowApplication;

namespace AppLifecycle {

// A lifecycle alert as a message box; check boxes stand ticked under the text. Alerts without
// check boxes go through the dialog seam, so tests can answer them.
LifecycleAlertAnswer showAlert(const LifecycleAlert& alert);

// True when the program runs from the install prefix's bin folder (not from a build tree).
bool isInstalledBuild();

// Stops the analysis, shuts the shared engine down and releases the analysis's hold on it.
QCoro::Task<void> shutdownAllEngines(QPointer<AnalysisViewModel> analysis, SharedEngineService& engines);

class Session : public QObject {
    Q_OBJECT
public:
    // guard may be absent (unguarded start).
    explicit Session(InstanceCoordinator* guard, QObject* parent = nullptr);
    ~Session() override;

    DocumentQueue& documents() { return documents_; }
    QuitCoordinator& quit() { return *quit_; }
    AppUpdateService& updates() { return *updates_; }

    // The main window exists: its close asks first, its appearance replays the queued documents
    // and starts the periodic release check.
    void attachMainWindow(MainWindowApplication& app);
    // Will-terminate: detached windows closed, the single-instance lock released (once).
    void applicationWillTerminate();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mainWindowAppeared();
    void openDocument(const QUrl& url);
    void pastePGNToMyGames();
    void installSignalHandlers();

    InstanceCoordinator* guard_;
    DocumentQueue documents_;
    std::unique_ptr<QuitCoordinator> quit_;
    std::shared_ptr<AppUpdateService> updates_;
    QPointer<QWidget> window_;
    QPointer<AppState> appState_;
    bool appeared_ = false;
    bool closeAllowed_ = false;
    bool terminated_ = false;
    QSocketNotifier* signalNotifier_ = nullptr;
};

} // namespace AppLifecycle
} // namespace velmora
