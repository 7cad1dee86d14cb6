#include <gtest/gtest.h>

#include "database/DatabaseCreation.h"
#include "database/DatabaseError.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "platform/NotificationCenter.h"
#include "platform/VelmoraFolderRole.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

class CreationTest : public ScratchTest {
protected:
    void TearDown() override
    {
        NewDatabaseCoordinator::setSeams({});
        ScratchTest::TearDown();
    }
};

TEST_F(CreationTest, EmptyFiles)
{
    const QString deep = path(QStringLiteral("x/y/z/New.VMRDB"));
    DatabaseCreation::createEmptyDatabase(deep, DatabaseFormatChoice::vmrdb);
    EXPECT_EQ(QFileInfo(deep).size(), 64);
    EXPECT_EQ(BinaryDatabaseReader(deep.toStdString()).gameCount(), 0);

    const QString existing = write(QStringLiteral("Old.pgn"), "[Event \"x\"]\n\n*\n");
    DatabaseCreation::createEmptyDatabase(existing, DatabaseFormatChoice::pgnStandard);
    EXPECT_EQ(QFileInfo(existing).size(), 0);

    const QString index = write(QStringLiteral("Old.pgn.vmri"), "keep");
    DatabaseCreation::ensureIndexForPGN(existing);
    EXPECT_EQ(readAll(index), QByteArray("keep"));
    const QString fresh = path(QStringLiteral("Fresh.pgn"));
    DatabaseCreation::ensureIndexForPGN(fresh);
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral(".vmri")));

    write(QStringLiteral("file"), "x");
    EXPECT_ANY_THROW(DatabaseCreation::createEmptyDatabase(path(QStringLiteral("file/a.pgn")), DatabaseFormatChoice::pgnStandard));
}

TEST_F(CreationTest, DatabasesByName)
{
    const ChessDatabase db = DatabaseService::shared().createDatabase(QStringLiteral("Imported"));
    const QString folder = FolderRoles::effectiveVelmoraFolderURL(VelmoraFolderRole::databases).value();
    EXPECT_EQ(db.filePath, QDir(folder).filePath(QStringLiteral("Imported.pgn")));
    EXPECT_FALSE(QFileInfo::exists(db.filePath));
    DatabaseService::shared().saveGame(makeGame(1), db);
    // Asking again for the same name keeps the registered database and its games.
    const ChessDatabase again = DatabaseService::shared().createDatabase(QStringLiteral("Imported"));
    EXPECT_EQ(again.id, db.id);
    EXPECT_EQ(DatabaseService::shared().snapshotGames(db).size(), 1u);
    for (const char* bad : {"", "../escape", "a/b", ".hidden", "tab\there"})
        EXPECT_THROW(DatabaseService::shared().createDatabase(QString::fromLatin1(bad)), DatabaseError) << bad;
}

TEST_F(CreationTest, CoordinatorFlow)
{
    struct Case {
        const char* name;
        QString chosen;
        bool indexChecked;
        bool expectOpened;
        QString expectAlert;
        bool expectPlaceholder;
    };
    write(QStringLiteral("blocker"), "x");
    const std::vector<Case> cases = {
        {"indexed PGN", path(QStringLiteral("n1/New Database.pgn")), true, true, {}, true},
        {"binary ignores the check box", path(QStringLiteral("n2/New.VMRDB")), true, true, {}, false},
        {"cancelled", QString(), true, false, {}, false},
        {"folder cannot be made", path(QStringLiteral("blocker/New.pgn")), false, false,
         QStringLiteral("Could not create database"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList alerts;
        std::optional<ChessDatabase> working;
        NewDatabaseCoordinator::Seams seams;
        seams.panel = [&](const NewDatabaseCoordinator::PanelRequest& r) -> std::optional<NewDatabaseCoordinator::PanelAnswer> {
            EXPECT_EQ(r.title, QStringLiteral("New Database"));
            if (c.chosen.isEmpty()) return std::nullopt;
            return NewDatabaseCoordinator::PanelAnswer{c.chosen, c.indexChecked};
        };
        seams.alert = [&](const QString& title, const QString&) { alerts << title; };
        seams.setWorkingDatabase = [&](const ChessDatabase& d) { working = d; };
        NewDatabaseCoordinator::setSeams(seams);
        int created = 0;
        const auto id = NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(NotificationName::newDatabaseCreated), nullptr, [&](const Notification&) { ++created; });
        const auto opened = run(NewDatabaseCoordinator::presentAndCreate());
        NotificationCenter::defaultCenter().removeObserver(id);
        EXPECT_EQ(opened.has_value(), c.expectOpened);
        EXPECT_EQ(working.has_value(), c.expectOpened);
        EXPECT_EQ(created, c.expectOpened ? 1 : 0);
        EXPECT_EQ(alerts, c.expectAlert.isEmpty() ? QStringList{} : QStringList{c.expectAlert});
        if (!c.chosen.isEmpty()) {
            EXPECT_EQ(QFileInfo::exists(c.chosen + QStringLiteral(".vmri")), c.expectPlaceholder);
        }
    }
}

}  // namespace
}  // namespace velmora::savetest
