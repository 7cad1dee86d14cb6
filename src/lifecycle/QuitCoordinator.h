#pragma once
// Every way of quitting (the Quit command, closing the last window, the session manager, a
// termination signal) asks here, and the answer is given once: with nothing unsaved, or after the
// user chose what to save, the quit sequence runs (browser data of sites marked to log out, model
// generations, engines, detached windows) and only then the application is allowed to end.
// Closing the main window with modified databases asks first; its "Don't Save" spares the quit
// that follows a second question.

#include "lifecycle/LifecycleAlert.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velmora {

class NotificationCenter;

class QuitCoordinator : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::function<bool()> hasUnsavedDatabases;
        std::function<QStringList()> modifiedDatabaseNames; // in the tracker's order
        std::function<bool()> treeHasUnsavedChanges;         // false without an application state
        // Throws (std::exception) when a database could not be saved.
        std::function<QCoro::Task<void>()> saveAllModifiedDatabases;
        LifecycleAlertHandler showAlert;
        // The quit sequence, in this order; a missing step is skipped.
        std::function<QCoro::Task<void>()> clearBrowserWebsiteData;
        std::function<QCoro::Task<void>()> cancelGenerations;
        std::function<QCoro::Task<void>()> shutdownEngines;
        std::function<void()> closeDetachedWindows;
        // Lets the application end (the event loop quits).
        std::function<void()> terminate;
    };

    enum class Answer { cancel, later };

    explicit QuitCoordinator(Environment environment, NotificationCenter* center = nullptr, QObject* parent = nullptr);

    // A termination request. "later" means a decision is pending or made; `terminate` is called
    // once the quit sequence has run. Requests while one is being decided or carried out change
    // nothing.
    Answer requestQuit();
    bool isQuitting() const { return state_ == State::quitting; }
    bool isDeciding() const { return state_ != State::idle; }

    // The main window asks before it closes; true lets it close now. Otherwise the question runs
    // and `closeWindow` is called when the user decided the window may close.
    bool windowShouldClose(bool isMainWindow, std::function<void()> closeWindow);

    bool suppressUnsavedPromptOnNextTerminate = false;

    // Posts "openingTreeSaveRequest" and waits for "openingTreeSaveCompleted" (at least 0.5 s).
    QCoro::Task<bool> saveOpeningTreeAndWait(double timeoutSeconds);

    static LifecycleAlert terminationAlert(bool hasDbChanges, bool hasTreeChanges, const QStringList& items);
    static LifecycleAlert windowCloseAlert(const QStringList& modifiedDatabases);
    static LifecycleAlert saveErrorAlert(const QString& description);
    static LifecycleAlert treeTimeoutAlert();
    static constexpr double treeSaveTimeoutSeconds = 8.0;

signals:
    void quitCancelled();

private:
    enum class State { idle, deciding, quitting };
    QCoro::Task<void> runQuitSequence();
    QCoro::Task<void> saveSelectionAndQuit(bool saveDatabases, bool saveOpeningTree);
    QCoro::Task<void> saveAllAndClose(std::function<void()> closeWindow);
    void cancel();
    LifecycleAlertAnswer ask(const LifecycleAlert& alert);

    Environment env_;
    NotificationCenter* center_;
    State state_ = State::idle;
};

} // namespace velmora
