#include <QFileInfo>

#include <gtest/gtest.h>

#include "database/DatabaseBackupService.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/VelmoraFolderRole.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

class BackupTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // 23:58 local time on the 5th of December 2025.
        clock.setNow(QDateTime(QDate(2025, 12, 5), QTime(23, 58), Qt::LocalTime).toUTC());
        Clock::setInstance(&clock);
        UserDefaults::standard().remove(QString::fromLatin1(DatabaseBackupService::enabledKey));
        UserDefaults::standard().remove(QString::fromLatin1(DatabaseBackupService::dailyCountKey));
        folder = FolderRoles::effectiveVelmoraFolderURL(VelmoraFolderRole::backups).value();
        QDir(folder).removeRecursively();
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        ScratchTest::TearDown();
    }
    QString backup(const QString& file) { return QFileInfo(service.createBackupIfNeeded(file).value_or(QString())).fileName(); }

    ManualClock clock;
    DatabaseBackupService service;
    QString folder;
};

TEST_F(BackupTest, NamesCountPerBaseNameAndDay)
{
    const QString pgn = write(QStringLiteral("a/Games.PGN"), "[Event \"x\"]\n\n*\n");
    const QString bin = writeBinary(QStringLiteral("b/Games.vmrdb"), makeGames(1));
    EXPECT_EQ(backup(pgn), QStringLiteral("Games-05122025-1.pgn"));
    EXPECT_EQ(backup(pgn), QStringLiteral("Games-05122025-2.pgn"));
    EXPECT_EQ(backup(bin), QStringLiteral("Games-05122025-3.vmrdb"));
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("Games-05122025-3.vmrdb"))), readAll(bin));
    clock.advance(std::chrono::minutes(3));  // past midnight
    EXPECT_EQ(backup(pgn), QStringLiteral("Games-06122025-1.pgn"));
    // Only the current day's count is kept.
    EXPECT_EQ(UserDefaults::standard().data(QString::fromLatin1(DatabaseBackupService::dailyCountKey)),
              QByteArray("{\"Games\":{\"06122025\":1}}"));
}

TEST_F(BackupTest, FilesThatAreNotCopied)
{
    const QString tree = write(QStringLiteral("rep.otb"), "x");
    EXPECT_FALSE(service.createBackupIfNeeded(tree));
    EXPECT_FALSE(service.createBackupIfNeeded(path(QStringLiteral("missing.pgn"))));
    UserDefaults::standard().setBool(QString::fromLatin1(DatabaseBackupService::enabledKey), false);
    EXPECT_FALSE(service.createBackupIfNeeded(write(QStringLiteral("off.pgn"), "*")));
    EXPECT_TRUE(UserDefaults::standard().data(QString::fromLatin1(DatabaseBackupService::dailyCountKey)).isEmpty());
}

TEST_F(BackupTest, DamagedCountsRestartWithoutOverwriting)
{
    const QString pgn = write(QStringLiteral("Club.pgn"), "first");
    EXPECT_EQ(backup(pgn), QStringLiteral("Club-05122025-1.pgn"));
    UserDefaults::standard().setData(QString::fromLatin1(DatabaseBackupService::dailyCountKey), "not json");
    write(QStringLiteral("Club.pgn"), "second");
    EXPECT_EQ(backup(pgn), QStringLiteral("Club-05122025-1.pgn"));
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("Club-05122025-1.pgn"))), QByteArray("first"));
}

TEST_F(BackupTest, ListingKeepsEligibleVisibleFiles)
{
    QDir(folder).mkpath(QStringLiteral("sub.pgn"));
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(QStringLiteral(".hidden.pgn"), "hidden");
    put(QStringLiteral("notes.txt"), "text");
    put(QStringLiteral("A-01012025-1.pgn"), "12345");
    put(QStringLiteral("B-01012025-1.VMRDB"), "123");
    QStringList names;
    for (const QString& p : service.listBackups()) names << QFileInfo(p).fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("A-01012025-1.pgn"), QStringLiteral("B-01012025-1.VMRDB")}));
    EXPECT_EQ(service.totalBackupSize(), 8);
}

}  // namespace
}  // namespace velmora::savetest
