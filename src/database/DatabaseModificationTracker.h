#pragma once
// Which databases hold changes in memory that are not yet in their files, and the save prompt
// that asks before an action would leave such a database behind. Lives on the GUI thread.
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "chess/ChessGame.h"
#include "database/ChessDatabase.h"
#include "database/DatabaseService.h"

namespace velmora {

class DatabaseModificationTracker : public QObject, public DatabaseModificationTracking {
    Q_OBJECT
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY modifiedDatabasesChanged)
    Q_PROPERTY(QStringList modifiedDatabaseNames READ getModifiedDatabaseNames NOTIFY modifiedDatabasesChanged)
    Q_PROPERTY(bool showingSavePrompt READ showingSavePrompt NOTIFY promptChanged)
    Q_PROPERTY(bool isSavingPromptDatabase READ isSavingPromptDatabase NOTIFY promptChanged)
    Q_PROPERTY(QString promptDatabaseName READ promptDatabaseName NOTIFY promptChanged)
    Q_PROPERTY(QString promptFileName READ promptFileName NOTIFY promptChanged)

public:
    using Action = std::function<void()>;
    // Writes one database to its file; the default is the service's save.
    using SaveFunction = std::function<QCoro::Task<void>(ChessDatabase)>;
    // The databases the service knows; the default is the service's registry.
    using DatabaseList = std::function<std::vector<ChessDatabase>()>;

    // The process's tracker; DatabaseService::shared() reports its edits to it.
    static DatabaseModificationTracker& shared();
    explicit DatabaseModificationTracker(QObject* parent = nullptr);

    // "name|path": the text the tracker knows a database by.
    static QString trackerKey(const ChessDatabase& database);

    std::set<QString> modifiedDatabases() const;
    bool hasUnsavedChanges() const { return !modified_.empty(); }

    void registerDatabase(const ChessDatabase& database, const std::vector<ChessGame>& games);
    void markDatabaseAsModified(const ChessDatabase& database) override;
    void markDatabaseAsSaved(const ChessDatabase& database, const std::vector<ChessGame>& games = {});
    bool isDatabaseModified(const ChessDatabase& database) const;
    bool hasUnsavedChanges(const ChessDatabase& database) const override { return isDatabaseModified(database); }
    // A modified database now known by another record (its file moved): the mark moves along,
    // so the old record is no longer listed as unsaved and the new one is.
    void databaseMoved(const ChessDatabase& from, const ChessDatabase& to) override;
    // The names of the modified databases, whole (a name may hold "|").
    QStringList getModifiedDatabaseNames() const;

    // Saves and marks saved; an edit made while the file is written keeps the mark.
    QCoro::Task<void> saveDatabase(ChessDatabase database);
    // Saves every modified database, one after another. Throws the first save error; a modified
    // database that cannot be found in the registry stays marked and is reported in the error.
    QCoro::Task<void> saveAllModifiedDatabases();

    // ---- the save prompt -----------------------------------------------------------------------
    bool showingSavePrompt() const { return showingSavePrompt_; }
    bool isSavingPromptDatabase() const { return isSavingPromptDatabase_; }
    std::optional<ChessDatabase> promptDatabase() const { return promptDatabase_; }
    QString promptDatabaseName() const { return promptDatabase_ ? promptDatabase_->name : QString(); }
    QString promptFileName() const;
    bool hasPendingAction() const { return bool(pendingAction_); }

    void promptToSaveChangesBeforeAction(const ChessDatabase& database, const QString& actionDescription, Action action);
    Q_INVOKABLE void userChoseToSave();
    Q_INVOKABLE void userChoseToDiscard();
    Q_INVOKABLE void userCanceledAction();
    void clearPromptState();

    void handleApplicationWillTerminate();
    void handleWindowWillClose(bool isMainWindow);

    // ---- seams -----------------------------------------------------------------------------------
    void setSaveFunction(SaveFunction save) { save_ = std::move(save); }
    void setDatabaseList(DatabaseList list) { databaseList_ = std::move(list); }

signals:
    void modifiedDatabasesChanged();
    void promptChanged();
    // The prompt's save failed; the card closed and shows this error.
    void promptSaveFailed(const QString& message);
    // The same notifications the default centre carries, for direct observers.
    void databaseModified(const velmora::ChessDatabase& database);
    void databaseSaved(const velmora::ChessDatabase& database);

private:
    void setupAppTerminationHandling();
    void setPrompt(std::optional<ChessDatabase> database, bool showing, bool saving);
    QCoro::Task<void> runPromptSave(ChessDatabase database, uint64_t generation);

    // key -> the record last marked under it, so the key never has to be split again.
    std::map<QString, ChessDatabase> modified_;
    // Counts the marks of each key; a save compares it to tell edits made while it wrote.
    std::map<QString, uint64_t> revision_;

    bool showingSavePrompt_ = false;
    bool isSavingPromptDatabase_ = false;
    std::optional<ChessDatabase> promptDatabase_;
    Action pendingAction_;
    // Bumped whenever the prompt is taken over or closed, so late answers are dropped.
    uint64_t promptGeneration_ = 0;

    SaveFunction save_;
    DatabaseList databaseList_;
};

}  // namespace velmora
