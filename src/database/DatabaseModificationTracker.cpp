#include "database/DatabaseModificationTracker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include "database/DatabaseError.h"
#include "database/DatabaseSaving.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace velmora {

namespace {

void logService(const QString& text) { VLOG_DEBUG(Log::Category::Service, text); }

void postDatabaseNotification(const char* name, const ChessDatabase& database)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), QVariant::fromValue(database));
}

}  // namespace

DatabaseModificationTracker& DatabaseModificationTracker::shared()
{
    // The service installs this tracker when it is created. It belongs to the GUI thread even
    // when a worker thread asks first.
    static DatabaseModificationTracker* instance = [] {
        auto* tracker = new DatabaseModificationTracker();
        if (auto* app = QCoreApplication::instance(); app && tracker->thread() != app->thread())
            tracker->moveToThread(app->thread());
        return tracker;
    }();
    return *instance;
}

DatabaseModificationTracker::DatabaseModificationTracker(QObject* parent) : QObject(parent)
{
    setupAppTerminationHandling();
}

QString DatabaseModificationTracker::trackerKey(const ChessDatabase& database)
{
    return database.name + QLatin1Char('|') + database.filePath;
}

std::set<QString> DatabaseModificationTracker::modifiedDatabases() const
{
    std::set<QString> out;
    for (const auto& [key, db] : modified_) out.insert(key);
    return out;
}

void DatabaseModificationTracker::registerDatabase(const ChessDatabase& database, const std::vector<ChessGame>&)
{
    logService(QStringLiteral("[ModificationTracker] Registered database: ") + database.name);
}

void DatabaseModificationTracker::markDatabaseAsModified(const ChessDatabase& database)
{
    const bool first = modified_.empty();
    const QString key = trackerKey(database);
    modified_[key] = database;
    ++revision_[key];
    logService((first ? QStringLiteral("[ModificationTracker] First database marked as modified: ")
                      : QStringLiteral("[ModificationTracker] Database marked as modified: ")) +
               database.name);
    emit modifiedDatabasesChanged();
    emit databaseModified(database);
    postDatabaseNotification("databaseModified", database);
}

void DatabaseModificationTracker::markDatabaseAsSaved(const ChessDatabase& database, const std::vector<ChessGame>&)
{
    modified_.erase(trackerKey(database));
    logService(QStringLiteral("[ModificationTracker] Database marked as saved: ") + database.name);
    emit modifiedDatabasesChanged();
    emit databaseSaved(database);
    postDatabaseNotification("databaseSaved", database);
}

void DatabaseModificationTracker::databaseMoved(const ChessDatabase& from, const ChessDatabase& to)
{
    const QString oldKey = trackerKey(from);
    if (!modified_.erase(oldKey)) return;
    logService(QStringLiteral("[ModificationTracker] Database moved: ") + from.filePath + QStringLiteral(" -> ") +
               to.filePath);
    markDatabaseAsModified(to);
}

bool DatabaseModificationTracker::isDatabaseModified(const ChessDatabase& database) const
{
    return modified_.count(trackerKey(database)) != 0;
}

QStringList DatabaseModificationTracker::getModifiedDatabaseNames() const
{
    QStringList names;
    for (const auto& [key, db] : modified_) names << db.name;
    return names;
}

QCoro::Task<void> DatabaseModificationTracker::saveDatabase(ChessDatabase database)
{
    const QString key = trackerKey(database);
    const uint64_t before = revision_[key];
    if (save_)
        co_await save_(database);
    else
        co_await DatabaseSaving::saveDatabaseToDisk(database);
    if (revision_[key] != before) {
        // The file holds the list as it was when the save began; later edits are still unsaved.
        logService(QStringLiteral("[ModificationTracker] Database changed while saving, still modified: ") +
                   database.name);
        co_return;
    }
    markDatabaseAsSaved(database, DatabaseService::shared().snapshotGames(database));
    logService(QStringLiteral("[ModificationTracker] Successfully saved database: ") + database.name);
}

QCoro::Task<void> DatabaseModificationTracker::saveAllModifiedDatabases()
{
    std::vector<std::pair<QString, ChessDatabase>> pending(modified_.begin(), modified_.end());
    QStringList missing;
    for (const auto& [key, marked] : pending) {
        std::vector<ChessDatabase> known = databaseList_ ? databaseList_() : DatabaseService::shared().databases();
        std::optional<ChessDatabase> found;
        for (const auto& db : known) {
            if (db.name == marked.name && db.filePath == marked.filePath) {
                found = db;
                break;
            }
        }
        if (!found) {
            logService(QStringLiteral("[ModificationTracker] Could not find database for key: ") + key);
            missing << marked.name;
            continue;
        }
        co_await saveDatabase(*found);
    }
    logService(QStringLiteral("[ModificationTracker] Saved all modified databases"));
    if (!missing.isEmpty())
        throw DatabaseError(DatabaseError::Kind::operationFailed,
                            QStringLiteral("These databases are no longer open and were not saved: ") +
                                missing.join(QStringLiteral(", ")));
}

// ---- the save prompt ---------------------------------------------------------------------------

QString DatabaseModificationTracker::promptFileName() const
{
    return promptDatabase_ ? QFileInfo(promptDatabase_->filePath).fileName() : QString();
}

void DatabaseModificationTracker::setPrompt(std::optional<ChessDatabase> database, bool showing, bool saving)
{
    promptDatabase_ = std::move(database);
    showingSavePrompt_ = showing;
    isSavingPromptDatabase_ = saving;
    emit promptChanged();
}

void DatabaseModificationTracker::promptToSaveChangesBeforeAction(const ChessDatabase& database, const QString&,
                                                                  Action action)
{
    if (!isDatabaseModified(database)) {
        if (action) action();
        return;
    }
    ++promptGeneration_;
    pendingAction_ = std::move(action);
    setPrompt(database, true, false);
    logService(QStringLiteral("[ModificationTracker] Prompting to save changes for: ") + database.name);
}

void DatabaseModificationTracker::userChoseToSave()
{
    if (!promptDatabase_ || isSavingPromptDatabase_) return;
    isSavingPromptDatabase_ = true;
    emit promptChanged();
    runPromptSave(*promptDatabase_, promptGeneration_);
}

QCoro::Task<void> DatabaseModificationTracker::runPromptSave(ChessDatabase database, uint64_t generation)
{
    QPointer<DatabaseModificationTracker> self(this);
    QString failure;
    try {
        co_await saveDatabase(database);
    } catch (const std::exception& e) {
        failure = errorDescription(e);
    }
    if (!self) co_return;
    if (promptGeneration_ != generation) {
        // Another request took the prompt over while this save ran; it keeps its own answer.
        isSavingPromptDatabase_ = false;
        emit promptChanged();
        if (!failure.isEmpty()) emit promptSaveFailed(failure);
        co_return;
    }
    if (failure.isEmpty()) {
        // Closed before the action runs, so an action that asks again opens a fresh prompt.
        Action action = std::move(pendingAction_);
        clearPromptState();
        if (action) action();
        co_return;
    }
    logService(QStringLiteral("[ModificationTracker] Save failed: ") + failure);
    clearPromptState();
    emit promptSaveFailed(failure);
}

void DatabaseModificationTracker::userChoseToDiscard()
{
    if (!promptDatabase_ || isSavingPromptDatabase_) return;
    markDatabaseAsSaved(*promptDatabase_, {});
    Action action = std::move(pendingAction_);
    clearPromptState();
    if (action) action();
}

void DatabaseModificationTracker::userCanceledAction()
{
    if (isSavingPromptDatabase_) return;
    const uint64_t generation = promptGeneration_;
    QPointer<DatabaseModificationTracker> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            if (self && self->promptGeneration_ == generation) self->clearPromptState();
        },
        Qt::QueuedConnection);
}

void DatabaseModificationTracker::clearPromptState()
{
    ++promptGeneration_;
    pendingAction_ = nullptr;
    setPrompt(std::nullopt, false, false);
}

void DatabaseModificationTracker::handleApplicationWillTerminate()
{
    if (hasUnsavedChanges())
        logService(QStringLiteral("[ModificationTracker] Application terminating with unsaved changes"));
}

void DatabaseModificationTracker::handleWindowWillClose(bool isMainWindow)
{
    if (isMainWindow && hasUnsavedChanges())
        logService(QStringLiteral("[ModificationTracker] Main window closing with unsaved changes"));
}

void DatabaseModificationTracker::setupAppTerminationHandling()
{
    if (auto* app = QCoreApplication::instance()) {
        QPointer<DatabaseModificationTracker> self(this);
        connect(app, &QCoreApplication::aboutToQuit, this, [self] {
            if (self) self->handleApplicationWillTerminate();
        });
    }
}

}  // namespace velmora
