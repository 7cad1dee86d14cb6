#include "lifecycle/QuitCoordinator.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace velmora {

using Cat = Log::Category;

namespace {

const QString kTree = QStringLiteral("Zuvezozira Diroriz");

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// One wait for the tree's answer: the completion and the time-out race, the first one wins.
class TreeSaveWait : public QObject {
    Q_OBJECT
public:
    std::optional<bool> result;
    void finish(bool value) {
        if (result) return;
        result = value;
        emit finished();
    }
signals:
    void finished();
};

} // namespace

QuitCoordinator::QuitCoordinator(Environment environment, NotificationCenter* center, QObject* parent)
    : QObject(parent), env_(std::move(environment)), center_(center ? center : &NotificationCenter::defaultCenter()) {}

LifecycleAlertAnswer QuitCoordinator::ask(const LifecycleAlert& alert) {
    if (!env_.showAlert) return {};
    return env_.showAlert(alert);
}

LifecycleAlert QuitCoordinator::terminationAlert(bool hasDbChanges, bool hasTreeChanges, const QStringList& items) {
    LifecycleAlert a;
    a.style = LifecycleAlert::Style::warning;
    if (items.size() == 1) {
        a.message = QStringLiteral("Save changes to \"") + items.front() + QStringLiteral("\" before quitting?");
        a.informativeText = QStringLiteral("Your changes will be lost if you don't save them.");
    } else {
        a.message = QStringLiteral("Save changes to %1 items before quitting?").arg(items.size());
        a.informativeText = QStringLiteral("The following have unsaved changes:\n• ") + items.join(QStringLiteral("\n• ")) +
                            QStringLiteral("\n\nYour changes will be lost if you don't save them.");
    }
    if (hasDbChanges) a.checkBoxes << QStringLiteral("Databases");
    if (hasTreeChanges) a.checkBoxes << kTree;
    a.buttons = {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
    return a;
}

LifecycleAlert QuitCoordinator::windowCloseAlert(const QStringList& names) {
    LifecycleAlert a;
    a.style = LifecycleAlert::Style::warning;
    if (names.size() == 1) {
        a.message = QStringLiteral("Save changes to \"") + names.front() + QStringLiteral("\" before closing?");
    } else {
        a.message = QStringLiteral("Save changes to %1 databases before closing?").arg(names.size());
        a.informativeText = QStringLiteral("The following databases have unsaved changes:\n• ") + names.join(QStringLiteral("\n• "));
    }
    a.buttons = {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
    return a;
}

LifecycleAlert QuitCoordinator::saveErrorAlert(const QString& description) {
    return {LifecycleAlert::Style::critical, QStringLiteral("Could not save databases"),
            QStringLiteral("An error occurred while saving your databases:\n\n") + description +
                QStringLiteral("\n\nDo you want to quit anyway? Your changes will be lost."),
            {QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")},
            {}};
}

LifecycleAlert QuitCoordinator::treeTimeoutAlert() {
    return {LifecycleAlert::Style::critical, QStringLiteral("Could not save ") + kTree,
            QStringLiteral("Velmora did not receive a save completion signal for the ") + kTree +
                QStringLiteral(". This can happen if the ") + kTree + QStringLiteral(" pane is not active.\n\nQuit anyway? Your ") +
                kTree + QStringLiteral(" changes may be lost."),
            {QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")},
            {}};
}

QuitCoordinator::Answer QuitCoordinator::requestQuit() {
    if (state_ != State::idle) {
        VLOG_DEBUG(Cat::App, "[AppDelegate] Quit already being decided or carried out");
        return Answer::later;
    }
    state_ = State::deciding;
    if (suppressUnsavedPromptOnNextTerminate) {
        VLOG_DEBUG(Cat::Service, "[AppDelegate] Suppressing unsaved-changes prompt (user selected Don't Save)");
        suppressUnsavedPromptOnNextTerminate = false;
        runQuitSequence();
        return Answer::later;
    }
    const bool db = env_.hasUnsavedDatabases && env_.hasUnsavedDatabases();
    const bool tree = env_.treeHasUnsavedChanges && env_.treeHasUnsavedChanges();
    if (!db && !tree) {
        VLOG_DEBUG(Cat::Service, "[AppDelegate] No unsaved changes, shutting down engines before termination");
        runQuitSequence();
        return Answer::later;
    }
    VLOG_DEBUG(Cat::Service, QStringLiteral("[AppDelegate] Unsaved changes detected (db=%1, tree=%2), prompting user")
                                 .arg(boolText(db), boolText(tree)));
    QStringList items = env_.modifiedDatabaseNames ? env_.modifiedDatabaseNames() : QStringList();
    if (tree) items << kTree;
    const LifecycleAlert alert = terminationAlert(db, tree, items);
    const LifecycleAlertAnswer answer = ask(alert);
    auto ticked = [&](const QString& box) {
        const auto i = alert.checkBoxes.indexOf(box);
        return i >= 0 && (static_cast<std::size_t>(i) >= answer.checked.size() || answer.checked[static_cast<std::size_t>(i)]);
    };
    switch (answer.button) {
    case 0: {
        const bool b1 = ticked(QStringLiteral("Databases"));
        const bool b2 = ticked(kTree);
        if (b1 || b2) {
            VLOG_DEBUG(Cat::Service, QStringLiteral("[AppDelegate] User chose to save before quitting (saveDatabases=%1, saveOpeningTree=%2)")
                                         .arg(boolText(b1), boolText(b2)));
            saveSelectionAndQuit(b1, b2);
        } else {
            VLOG_DEBUG(Cat::Service, "[AppDelegate] User clicked Save but selected nothing → discarding changes and quitting");
            runQuitSequence();
        }
        return Answer::later;
    }
    case 1:
        VLOG_DEBUG(Cat::Service, "[AppDelegate] User chose to discard changes and quit");
        runQuitSequence();
        return Answer::later;
    case 2: VLOG_DEBUG(Cat::Service, "[AppDelegate] User canceled quit"); break;
    default: break;
    }
    cancel();
    return Answer::cancel;
}

void QuitCoordinator::cancel() {
    state_ = State::idle;
    emit quitCancelled();
}

QCoro::Task<void> QuitCoordinator::runQuitSequence() {
    state_ = State::quitting;
    QPointer<QuitCoordinator> self(this);
    if (env_.clearBrowserWebsiteData) {
        auto step = env_.clearBrowserWebsiteData();
        co_await std::move(step);
    }
    if (!self) co_return;
    if (env_.cancelGenerations) {
        auto step = env_.cancelGenerations();
        co_await std::move(step);
    }
    if (!self) co_return;
    if (env_.shutdownEngines) {
        auto step = env_.shutdownEngines();
        co_await std::move(step);
    }
    if (!self) co_return;
    if (env_.closeDetachedWindows) env_.closeDetachedWindows();
    if (env_.terminate) env_.terminate();
}

QCoro::Task<bool> QuitCoordinator::saveOpeningTreeAndWait(double timeoutSeconds) {
    auto wait = std::make_shared<TreeSaveWait>();
    // Registered before the request is posted, so a pane that answers during the post is caught.
    const auto observer = center_->addObserver(QString::fromLatin1(NotificationName::openingTreeSaveCompleted), wait.get(),
                                               [w = wait.get()](const Notification&) { w->finish(true); });
    center_->post(QString::fromLatin1(NotificationName::openingTreeSaveRequest));
    const auto ms = static_cast<std::int64_t>(std::max(timeoutSeconds, 0.5) * 1000.0);
    Clock::instance().singleShot(std::chrono::milliseconds(ms), wait.get(), [w = wait.get()] { w->finish(false); });
    if (!wait->result) co_await qCoro(wait.get(), &TreeSaveWait::finished);
    center_->removeObserver(observer);
    const bool saved = *wait->result;
    co_return saved;
}

QCoro::Task<void> QuitCoordinator::saveSelectionAndQuit(bool saveDatabases, bool saveOpeningTree) {
    QPointer<QuitCoordinator> self(this);
    auto treeUnsaved = [this] { return env_.treeHasUnsavedChanges && env_.treeHasUnsavedChanges(); };
    if (saveDatabases) {
        std::optional<QString> failure;
        try {
            auto saving = env_.saveAllModifiedDatabases ? env_.saveAllModifiedDatabases() : QCoro::Task<void>();
            if (env_.saveAllModifiedDatabases) co_await std::move(saving);
            VLOG_DEBUG(Cat::Service, "[AppDelegate] Successfully saved all databases");
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self) co_return;
        if (failure) {
            VLOG_DEBUG(Cat::Service, QStringLiteral("[AppDelegate] Failed to save databases: ") + *failure);
            if (saveOpeningTree && treeUnsaved()) {
                VLOG_DEBUG(Cat::Service, "[AppDelegate] Database save failed; attempting Zuvezozira Diroriz save anyway...");
                auto waiting = saveOpeningTreeAndWait(treeSaveTimeoutSeconds);
                co_await std::move(waiting);
                if (!self) co_return;
                VLOG_DEBUG(Cat::Service, "[AppDelegate] Zuvezozira Diroriz save attempt completed");
            }
            if (ask(saveErrorAlert(*failure)).button == 0) {
                auto quitting = runQuitSequence();
                co_await std::move(quitting);
            } else {
                cancel();
            }
            co_return;
        }
    }
    if (saveOpeningTree && treeUnsaved()) {
        VLOG_DEBUG(Cat::Service, "[AppDelegate] Requesting Zuvezozira Diroriz save...");
        auto waiting = saveOpeningTreeAndWait(treeSaveTimeoutSeconds);
        const bool saved = co_await std::move(waiting);
        if (!self) co_return;
        if (saved) {
            VLOG_DEBUG(Cat::Service, "[AppDelegate] Zuvezozira Diroriz save completed");
        } else {
            VLOG_ERROR(Cat::Service, "[AppDelegate] Zuvezozira Diroriz save timed out - pane may not be active");
            if (ask(treeTimeoutAlert()).button == 1) {
                cancel();
                co_return;
            }
        }
    }
    VLOG_DEBUG(Cat::Service, "[AppDelegate] Preparing services for termination after save...");
    auto quitting = runQuitSequence();
    co_await std::move(quitting);
}

bool QuitCoordinator::windowShouldClose(bool isMainWindow, std::function<void()> closeWindow) {
    if (!isMainWindow || !env_.hasUnsavedDatabases || !env_.hasUnsavedDatabases()) return true;
    VLOG_DEBUG(Cat::Service, "[WindowDelegate] Unsaved changes detected, prompting user before window close");
    const QStringList names = env_.modifiedDatabaseNames ? env_.modifiedDatabaseNames() : QStringList();
    switch (ask(windowCloseAlert(names)).button) {
    case 0: saveAllAndClose(std::move(closeWindow)); break;
    case 1:
        suppressUnsavedPromptOnNextTerminate = true;
        VLOG_DEBUG(Cat::UI, "[WindowDelegate] User selected Don't Save → suppressing termination prompt");
        if (closeWindow) closeWindow();
        break;
    default: break;
    }
    return false;
}

QCoro::Task<void> QuitCoordinator::saveAllAndClose(std::function<void()> closeWindow) {
    QPointer<QuitCoordinator> self(this);
    std::optional<QString> failure;
    try {
        if (env_.saveAllModifiedDatabases) {
            auto saving = env_.saveAllModifiedDatabases();
            co_await std::move(saving);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (failure) {
        ask({LifecycleAlert::Style::critical, QStringLiteral("Could not save databases"), QStringLiteral("Error: ") + *failure,
             {QStringLiteral("OK")}, {}});
        co_return;
    }
    if (closeWindow) closeWindow();
}

} // namespace velmora

#include "QuitCoordinator.moc"
