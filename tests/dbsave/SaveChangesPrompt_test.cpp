#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "database/DatabaseError.h"
#include "database/DatabaseModificationTracker.h"
#include "ui/DialogSeams.h"
#include "ui/SaveChangesPrompt.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

TEST(SaveChangesPromptTest, ShowsThePromptAndForwardsTheAnswers)
{
    DatabaseModificationTracker tracker;
    bool failSave = false;
    int saves = 0;
    tracker.setSaveFunction([&](ChessDatabase) -> QCoro::Task<void> {
        ++saves;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failSave) throw DatabaseError(DatabaseError::Kind::operationFailed, QStringLiteral("disk full"));
    });
    QStringList alerts;
    DialogSeams::setAlertHandler([&](const DialogSeams::AlertRequest& r) {
        alerts << r.messageText + QStringLiteral(" / ") + r.informativeText;
        return 0;
    });
    QWidget window;
    SaveChangesPrompt card(&tracker, &window);
    window.show();
    EXPECT_FALSE(card.isVisible());

    ChessDatabase db;
    db.name = QStringLiteral("Club");
    db.filePath = QStringLiteral("/very/deep/folder/Club Games.pgn");
    tracker.markDatabaseAsModified(db);
    int ran = 0;
    tracker.promptToSaveChangesBeforeAction(db, {}, [&] { ++ran; });
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.messageText(), QStringLiteral("The Database \"Club\" has unsaved changes. Do you want to save them "
                                                 "before continuing?\nLocation: Club Games.pgn"));

    failSave = true;
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(card.saveButton()->isEnabled());
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card.isVisible(); }, 2000));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Could not save database / Error: Operation failed: disk full")});
    EXPECT_TRUE(tracker.isDatabaseModified(db));

    tracker.promptToSaveChangesBeforeAction(db, {}, [&] { ++ran; });
    QTest::mouseClick(card.discardButton(), Qt::LeftButton);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(tracker.isDatabaseModified(db));
    DialogSeams::setAlertHandler({});
}

}  // namespace
}  // namespace velmora::savetest
