#include "app/AppLifecycle.h"

#include "analysis/AnalysisViewModel.h"
#include "app/HelpMenu.h"
#include "app/MainWindowStartup.h"
#include "appstate/AppState.h"
#include "database/DatabaseModificationTracker.h"
#include "engine/SharedEngineService.h"
#include "lifecycle/BrowserWebsiteData.h"
#include "lifecycle/MyGamesPaste.h"
#include "platform/NotificationCenter.h"
#include "panes/WindowManager.h"
#include "platform/InstanceCoordinator.h"
#include "platform/Log.h"
#include "ui/AppShellActions.h"
#include "ui/DialogSeams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#ifndef VELMORA_FEEDBACK_ADDRESS
#define VELMORA_FEEDBACK_ADDRESS ""
#endif

#ifndef VELMORA_INSTALL_BINDIR
#define VELMORA_INSTALL_BINDIR ""
#endif

namespace velmora::AppLifecycle {

using Cat = Log::Category;

namespace {

QMessageBox::Icon iconFor(LifecycleAlert::Style style) {
    switch (style) {
    case LifecycleAlert::Style::informational: return QMessageBox::Information;
    case LifecycleAlert::Style::warning: return QMessageBox::Warning;
    case LifecycleAlert::Style::critical: return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

// Written by the signal handler, read by the event loop.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

LifecycleAlertAnswer showAlert(const LifecycleAlert& alert) {
    if (alert.checkBoxes.isEmpty()) {
        DialogSeams::AlertRequest request;
        request.icon = iconFor(alert.style);
        request.messageText = alert.message;
        request.informativeText = alert.informativeText;
        request.buttons = alert.buttons;
        return {DialogSeams::showAlert(request, QApplication::activeWindow()), {}};
    }
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(iconFor(alert.style));
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons) {
        const auto role = title == QLatin1String("Cancel") ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton* button = box.addButton(title, role);
        if (role == QMessageBox::RejectRole) box.setEscapeButton(button);
        buttons << button;
    }
    if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    auto* accessory = new QWidget(&box);
    auto* column = new QVBoxLayout(accessory);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QList<QCheckBox*> boxes;
    for (const QString& title : alert.checkBoxes) {
        auto* check = new QCheckBox(title, accessory);
        check->setChecked(true);
        column->addWidget(check);
        boxes << check;
    }
    accessory->setMinimumWidth(240);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) grid->addWidget(accessory, 2, 1, 1, grid->columnCount() - 1);
    box.exec();
    LifecycleAlertAnswer answer;
    answer.button = static_cast<int>(buttons.indexOf(box.clickedButton()));
    for (QCheckBox* check : boxes) answer.checked.push_back(check->isChecked());
    return answer;
}

bool isInstalledBuild() {
    const QString installed = QDir(QStringLiteral(VELMORA_INSTALL_BINDIR)).canonicalPath();
    return !installed.isEmpty() && QDir(QCoreApplication::applicationDirPath()).canonicalPath() == installed;
}

QCoro::Task<void> shutdownAllEngines(QPointer<AnalysisViewModel> analysis, SharedEngineService& engines) {
    VLOG_DEBUG(Cat::Service, "[AppDelegate] Shutting down all engines...");
    if (analysis) {
        auto stopping = analysis->stopAnalysis();
        co_await std::move(stopping);
    }
    auto shutting = engines.shutdown();
    co_await std::move(shutting);
    if (analysis) {
        auto releasing = analysis->stopEngine();
        co_await std::move(releasing);
        VLOG_DEBUG(Cat::Service, "[AppDelegate] Analysis engine stopped");
    }
    VLOG_DEBUG(Cat::Service, "[AppDelegate] All engines shut down");
}

Session::Session(InstanceCoordinator* guard, QObject* parent) : QObject(parent), guard_(guard) {
    QuitCoordinator::Environment env;
    env.hasUnsavedDatabases = [] { return DatabaseModificationTracker::shared().hasUnsavedChanges(); };
    env.modifiedDatabaseNames = [] { return DatabaseModificationTracker::shared().getModifiedDatabaseNames(); };
    env.treeHasUnsavedChanges = [this] { return appState_ && appState_->openingTreeHasUnsavedChanges(); };
    env.saveAllModifiedDatabases = [] { return DatabaseModificationTracker::shared().saveAllModifiedDatabases(); };
    env.showAlert = &AppLifecycle::showAlert;
    env.clearBrowserWebsiteData = [this]() -> QCoro::Task<void> {
        if (!appState_) return []() -> QCoro::Task<void> { co_return; }();
        return BrowserWebsiteData::clearWebsiteData(BrowserWebsiteData::hostsToClear(appState_->browserBookmarks()));
    };
    env.shutdownEngines = [this]() -> QCoro::Task<void> {
        QPointer<AnalysisViewModel> analysis = window_ ? window_->findChild<AnalysisViewModel*>() : nullptr;
        return shutdownAllEngines(analysis, SharedEngineService::shared());
    };
    env.closeDetachedWindows = [] { WindowManager::shared().closeDetachedWindowsForTermination(); };
    env.terminate = [this] {
        closeAllowed_ = true;
        QCoreApplication::exit(0);
    };
    quit_ = std::make_unique<QuitCoordinator>(std::move(env));
    // A cancelled quit after the main window closed brings the window back: nothing else shows
    // that the application still runs.
    connect(quit_.get(), &QuitCoordinator::quitCancelled, this, [this] {
        if (window_ && window_->isHidden()) window_->show();
    });

    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        app->setQuitOnLastWindowClosed(false);
        connect(app, &QGuiApplication::lastWindowClosed, this, [this] {
            VLOG_DEBUG(Cat::App, "[AppDelegate] Last window closed → terminating application");
            quit_->requestQuit();
        });
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (closeAllowed_) return;
            if (quit_->requestQuit() == QuitCoordinator::Answer::cancel) manager.cancel();
        });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Session::applicationWillTerminate);

    updates_ = std::make_shared<AppUpdateService>(AppUpdateService::buildOptions(isInstalledBuild()));
    updates_->showAlert = &AppLifecycle::showAlert;
    updates_->openURL = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    AppUpdateChecking::setShared(updates_);

    connect(&documents_, &DocumentQueue::activationNeeded, this, [] { bringAppToFrontAndShowMainWindow(); });
    if (guard_)
        connect(guard_, &InstanceCoordinator::openFilesRequested, this, [this](const QStringList& paths) {
            VLOG_DEBUG(Cat::App, QStringLiteral("[AppDelegate] open urls called: ") + paths.join(QStringLiteral(", ")));
            documents_.receiveFiles(paths);
        });
    installSignalHandlers();
}

Session::~Session() {
    AppUpdateChecking::setShared(nullptr);
    if (signalNotifier_) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }
}

void Session::installSignalHandlers() {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        VLOG_INFO(Cat::App, "[AppDelegate] Termination signal received; quitting");
        quit_->requestQuit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

void Session::attachMainWindow(MainWindowApplication& app) {
    window_ = app.window.get();
    appState_ = app.appState.get();
    window_->installEventFilter(this);
    auto* quitAction = new QAction(QStringLiteral("Quit Velmora"), window_);
    quitAction->setObjectName(QStringLiteral("quitAction"));
    quitAction->setShortcut(QKeySequence::Quit);
    quitAction->setShortcutContext(Qt::ApplicationShortcut);
    window_->addAction(quitAction);
    connect(quitAction, &QAction::triggered, this, [this] { quit_->requestQuit(); });
    auto* help = new HelpMenu(appState_, QStringLiteral(VELMORA_FEEDBACK_ADDRESS), this);
    help->showAlert = &AppLifecycle::showAlert;
    QMenuBar* bar = app.window->menuBar();
    help->attach(bar->addMenu(QStringLiteral("&Help")), bar);
    // Game > Paste PGN and Add to DiVivov: the clipboard's games go into My Games, one alert says how.
    NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(NotificationName::pastePGNToDiVivov), this,
                                                    [this](const Notification&) { pastePGNToMyGames(); });
    // Should the state go away, documents wait again.
    connect(appState_, &QObject::destroyed, this, [this] { documents_.setReceiver({}); });
}

bool Session::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    if (event->type() == QEvent::Show && !appeared_) {
        appeared_ = true;
        QTimer::singleShot(0, this, &Session::mainWindowAppeared);
    } else if (event->type() == QEvent::Close && !closeAllowed_) {
        if (quit_->isDeciding()) {
            // The quit under way closes everything itself.
            event->ignore();
            return true;
        }
        const bool mayClose = quit_->windowShouldClose(true, [this] {
            closeAllowed_ = true;
            if (window_) window_->close();
            closeAllowed_ = false;
        });
        if (!mayClose) {
            event->ignore();
            return true;
        }
    }
    return false;
}

void Session::mainWindowAppeared() {
    VLOG_DEBUG(Cat::App, "[AppDelegate] Single-instance guard already acquired during app bootstrap");
    documents_.setReceiver([this](const QUrl& url) { openDocument(url); });
    updates_->schedulePeriodicCheckIfNeeded();
}

void Session::openDocument(const QUrl& url) {
    CustomURL::handle(url, {[this](const QString& path) { FileOpening::openItem(path, std::nullopt, appState_.data()); },
                            [this](bool enginesPage) {
                                if (enginesPage) SettingsNavigator::open(SettingsTab::engines, appState_.data());
                                else if (SettingsNavigator::showSettingsWindow()) SettingsNavigator::showSettingsWindow()();
                            }});
}

void Session::pastePGNToMyGames() {
    if (!appState_) return;
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    std::optional<QString> text;
    if (clipboard && clipboard->hasText()) text = clipboard->text();
    [](std::optional<QString> text, QPointer<AppState> app) -> QCoro::Task<void> {
        if (!app) co_return;
        auto pasting = MyGamesPaste::paste(std::move(text), *app, DatabaseModificationTracker::shared());
        const MyGamesPaste::Result result = co_await std::move(pasting);
        if (app && !result.alert.message.isEmpty()) showAlert(result.alert);
    }(std::move(text), appState_);
}

void Session::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    VLOG_DEBUG(Cat::Service, "[AppDelegate] Application will terminate - final cleanup");
    WindowManager::shared().closeDetachedWindowsForTermination();
    if (guard_) guard_->cleanupOnTerminate();
}

} // namespace velmora::AppLifecycle
