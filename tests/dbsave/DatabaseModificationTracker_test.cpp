#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "database/DatabaseError.h"
#include "database/DatabaseModificationTracker.h"
#include "platform/NotificationCenter.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

ChessDatabase db(const QString& name, const QString& path = {})
{
    ChessDatabase d;
    d.name = name;
    d.filePath = path.isEmpty() ? QStringLiteral("/data/") + name + QStringLiteral(".pgn") : path;
    return d;
}

int postedCount(const char* name, const std::function<void()>& body)
{
    int n = 0;
    const auto id = NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name), nullptr,
                                                                    [&](const Notification&) { ++n; });
    body();
    NotificationCenter::defaultCenter().removeObserver(id);
    return n;
}

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tracker.setSaveFunction([this](ChessDatabase d) -> QCoro::Task<void> {
            saved << d.name;
            if (failing.contains(d.name))
                throw DatabaseError(DatabaseError::Kind::operationFailed, QStringLiteral("disk full"));
            co_return;
        });
        tracker.setDatabaseList([this] { return known; });
    }

    DatabaseModificationTracker tracker;
    std::vector<ChessDatabase> known;
    QStringList saved;
    QStringList failing;
};

TEST_F(TrackerTest, MarksAndSavesKeepTheUnsavedFlagInStep)
{
    const ChessDatabase a = db("A"), b = db("B");
    EXPECT_EQ(postedCount("databaseModified", [&] {
                  tracker.markDatabaseAsModified(a);
                  tracker.markDatabaseAsModified(a);
              }),
              2);
    EXPECT_EQ(tracker.modifiedDatabases().size(), 1u);
    tracker.markDatabaseAsModified(b);
    tracker.markDatabaseAsSaved(a);
    EXPECT_TRUE(tracker.hasUnsavedChanges());
    EXPECT_FALSE(tracker.isDatabaseModified(a));
    tracker.markDatabaseAsSaved(b);
    EXPECT_FALSE(tracker.hasUnsavedChanges());
    // Saving a database that was never marked changes nothing but still tells the observers.
    EXPECT_EQ(postedCount("databaseSaved", [&] { tracker.markDatabaseAsSaved(db("C")); }), 1);
    EXPECT_FALSE(tracker.hasUnsavedChanges());
}

TEST_F(TrackerTest, NameWithBarIsListedWholeAndSaved)
{
    const ChessDatabase odd = db("Club|2024");
    known = {odd};
    tracker.markDatabaseAsModified(odd);
    EXPECT_EQ(tracker.getModifiedDatabaseNames(), QStringList{QStringLiteral("Club|2024")});
    run(tracker.saveAllModifiedDatabases());
    EXPECT_EQ(saved, QStringList{QStringLiteral("Club|2024")});
    EXPECT_FALSE(tracker.hasUnsavedChanges());
}

TEST_F(TrackerTest, MovedDatabaseTakesItsMarkAlong)
{
    const ChessDatabase old = db("Club", QStringLiteral("/old/Club.pgn"));
    const ChessDatabase moved = db("Club", QStringLiteral("/new/Club.pgn"));
    const ChessDatabase clean = db("Clean");
    tracker.databaseMoved(clean, db("Clean", QStringLiteral("/new/Clean.pgn")));  // nothing to move
    EXPECT_FALSE(tracker.hasUnsavedChanges());
    tracker.markDatabaseAsModified(old);
    EXPECT_EQ(postedCount("databaseModified", [&] { tracker.databaseMoved(old, moved); }), 1);
    EXPECT_EQ(tracker.modifiedDatabases(), std::set<QString>{QStringLiteral("Club|/new/Club.pgn")});
    known = {moved};
    run(tracker.saveAllModifiedDatabases());
    EXPECT_EQ(saved, QStringList{QStringLiteral("Club")});
    EXPECT_FALSE(tracker.hasUnsavedChanges());
}

TEST_F(TrackerTest, DatabaseGoneFromTheRegistryIsReportedNotSkipped)
{
    const ChessDatabase gone = db("Gone"), here = db("Here");
    known = {here};
    tracker.markDatabaseAsModified(gone);
    tracker.markDatabaseAsModified(here);
    try {
        run(tracker.saveAllModifiedDatabases());
        FAIL() << "expected an error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Gone")));
    }
    EXPECT_EQ(saved, QStringList{QStringLiteral("Here")});
    EXPECT_EQ(tracker.getModifiedDatabaseNames(), QStringList{QStringLiteral("Gone")});
}

TEST_F(TrackerTest, SaveAllStopsAtTheFirstFailure)
{
    known = {db("A"), db("B"), db("C")};
    for (const auto& d : known) tracker.markDatabaseAsModified(d);
    failing << QStringLiteral("B");
    EXPECT_THROW(run(tracker.saveAllModifiedDatabases()), DatabaseError);
    EXPECT_EQ(saved, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(tracker.getModifiedDatabaseNames(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(TrackerTest, EditDuringSaveKeepsTheMark)
{
    const ChessDatabase a = db("A");
    tracker.markDatabaseAsModified(a);
    tracker.setSaveFunction([&](ChessDatabase d) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        tracker.markDatabaseAsModified(d);  // the user edits while the file is written
    });
    run(tracker.saveDatabase(a));
    EXPECT_TRUE(tracker.isDatabaseModified(a));
    tracker.setSaveFunction([](ChessDatabase) -> QCoro::Task<void> { co_return; });
    run(tracker.saveDatabase(a));
    EXPECT_FALSE(tracker.isDatabaseModified(a));
}

// ---- the prompt ----------------------------------------------------------------------------------

TEST_F(TrackerTest, UnmodifiedDatabaseRunsTheActionAtOnce)
{
    int ran = 0;
    tracker.promptToSaveChangesBeforeAction(db("A"), QStringLiteral("switch"), [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(tracker.showingSavePrompt());
}

TEST_F(TrackerTest, PromptAnswers)
{
    struct Case {
        const char* name;
        std::function<void(DatabaseModificationTracker&)> answer;
        bool failSave;
        QStringList expectedRuns;
        bool stillMarked;
        bool errorShown;
    };
    const std::vector<Case> cases = {
        {"save runs the newest action", [](auto& t) { t.userChoseToSave(); }, false, {"B"}, false, false},
        {"don't save runs it and clears the mark", [](auto& t) { t.userChoseToDiscard(); }, false, {"B"}, false, false},
        {"cancel drops it", [](auto& t) { t.userCanceledAction(); }, false, {}, true, false},
        {"failed save drops it and shows the error", [](auto& t) { t.userChoseToSave(); }, true, {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseModificationTracker t;
        QStringList failures;
        t.setSaveFunction([&](ChessDatabase) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (c.failSave) throw DatabaseError(DatabaseError::Kind::operationFailed, QStringLiteral("disk full"));
        });
        QObject::connect(&t, &DatabaseModificationTracker::promptSaveFailed, [&](const QString& m) { failures << m; });
        const ChessDatabase a = db("A"), b = db("B", QStringLiteral("/deep/folder/tree/Games B.vmrdb"));
        t.markDatabaseAsModified(a);
        t.markDatabaseAsModified(b);
        QStringList runs;
        t.promptToSaveChangesBeforeAction(a, {}, [&] { runs << QStringLiteral("A"); });
        t.promptToSaveChangesBeforeAction(b, {}, [&] { runs << QStringLiteral("B"); });
        EXPECT_EQ(t.promptDatabaseName(), QStringLiteral("B"));
        EXPECT_EQ(t.promptFileName(), QStringLiteral("Games B.vmrdb"));
        c.answer(t);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !t.showingSavePrompt(); }, 2000));
        EXPECT_EQ(runs, c.expectedRuns);
        EXPECT_EQ(t.isDatabaseModified(b), c.stillMarked);
        EXPECT_EQ(failures.size(), c.errorShown ? 1 : 0);
        if (c.errorShown) {
            EXPECT_TRUE(failures.value(0).contains(QStringLiteral("disk full")));
        }
    }
}

TEST_F(TrackerTest, SecondSavePressStartsNoSecondSave)
{
    int saves = 0;
    tracker.setSaveFunction([&](ChessDatabase) -> QCoro::Task<void> {
        ++saves;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    });
    const ChessDatabase a = db("A");
    tracker.markDatabaseAsModified(a);
    tracker.promptToSaveChangesBeforeAction(a, {}, [] {});
    tracker.userChoseToSave();
    EXPECT_TRUE(tracker.isSavingPromptDatabase());
    tracker.userChoseToSave();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tracker.showingSavePrompt(); }, 2000));
    EXPECT_EQ(saves, 1);
}

TEST_F(TrackerTest, LateCancelDoesNotCloseANewerPrompt)
{
    const ChessDatabase a = db("A"), b = db("B");
    tracker.markDatabaseAsModified(a);
    tracker.markDatabaseAsModified(b);
    tracker.promptToSaveChangesBeforeAction(a, {}, [] {});
    tracker.userCanceledAction();
    int ran = 0;
    tracker.promptToSaveChangesBeforeAction(b, {}, [&] { ++ran; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(tracker.showingSavePrompt());
    EXPECT_EQ(tracker.promptDatabaseName(), QStringLiteral("B"));
    tracker.userChoseToDiscard();
    EXPECT_EQ(ran, 1);
}

TEST_F(TrackerTest, SharedTrackerReceivesTheServiceEdits)
{
    auto& shared = DatabaseModificationTracker::shared();
    DatabaseService::shared().resetForTesting();
    DatabaseService::shared().setModificationTracker(&shared);
    const ChessDatabase a = db("Edits");
    DatabaseService::shared().saveGame(makeGame(1), a);
    EXPECT_TRUE(shared.isDatabaseModified(a));
    shared.markDatabaseAsSaved(a);
    DatabaseService::shared().resetForTesting();
}

}  // namespace
}  // namespace velmora::savetest

namespace velmora::savetest {
namespace {

TEST_F(TrackerTest, ActionThatAsksAgainOpensAFreshPrompt)
{
    const ChessDatabase a = db("A"), b = db("B");
    tracker.markDatabaseAsModified(a);
    tracker.markDatabaseAsModified(b);
    tracker.promptToSaveChangesBeforeAction(a, {}, [&] { tracker.promptToSaveChangesBeforeAction(b, {}, [] {}); });
    tracker.userChoseToDiscard();
    EXPECT_TRUE(tracker.showingSavePrompt());
    EXPECT_EQ(tracker.promptDatabaseName(), QStringLiteral("B"));
}

}  // namespace
}  // namespace velmora::savetest
