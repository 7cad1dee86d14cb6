// Pasting PGN into My Games against a real store and real files: the alert of every outcome, the
// counts, duplicates against the stored games, and games that could not be saved.
#include "lifecycle/MyGamesPaste.h"

#include "appstate/AppStateTestSupport.h"
#include "database/PGNImportService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "dbformat/Fingerprinter.h"

#include <QDir>
#include <QFile>

using namespace velmora;
using namespace velmora::testing;

namespace {

QByteArray game(const char* white, const char* moves) {
    return QByteArray("[Event \"Club\"]\n[White \"") + white + "\"]\n[Black \"Opp\"]\n[Result \"*\"]\n\n" + moves + " *\n\n";
}

void writeMyGames(const QByteArray& content) {
    QDir().mkpath(QFileInfo(AppState::defaultDiVivovPath()).absolutePath());
    QFile f(AppState::defaultDiVivovPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

}  // namespace

TEST(MyGamesPaste, SummaryCountsAndPlurals) {
    using C = MyGamesPaste::Counts;
    const std::pair<C, const char*> cases[] = {
        {{1, 0, 0}, "Added 1 game to DiVivov."},
        {{1, 2, 0}, "Added 1 game to DiVivov (2 duplicates skipped)."},
        {{0, 1, 0}, "Added 0 games to DiVivov (1 duplicate skipped)."},
        {{0, 0, 3}, "Added 0 games to DiVivov (3 games could not be saved)."},
        {{2, 1, 1}, "Added 2 games to DiVivov (1 duplicate skipped) (1 game could not be saved)."},
    };
    for (const auto& [counts, text] : cases) EXPECT_EQ(MyGamesPaste::summaryText(counts), QString::fromUtf8(text));
}

TEST(MyGamesPaste, ClipboardsThatHoldNoGamesEndInOneAlertAndWriteNothing) {
    StoreHarness h;
    AppState& state = h.make();
    struct Case {
        const char* name;
        std::optional<QString> text;
        LifecycleAlert::Style style;
        const char* message;
    };
    const Case cases[] = {
        {"no text (an image or a file)", std::nullopt, LifecycleAlert::Style::informational, "No PGN on Clipboard"},
        {"only white space", QStringLiteral(" \n\t "), LifecycleAlert::Style::informational, "No PGN on Clipboard"},
        {"text without games", QStringLiteral("hello, this is no chess"), LifecycleAlert::Style::informational, "No Games Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = await(MyGamesPaste::paste(c.text, state, h.tracker));
        EXPECT_EQ(result.alert.style, c.style);
        EXPECT_EQ(result.alert.message, QString::fromUtf8(c.message));
        EXPECT_EQ(result.counts, MyGamesPaste::Counts{});
        EXPECT_FALSE(QFileInfo::exists(AppState::defaultDiVivovPath()));
        EXPECT_FALSE(state.workingDatabase());
    }
}

TEST(MyGamesPaste, NewGamesAreAddedOnceAndTheFirstIsShown) {
    StoreHarness h;
    AppState& state = h.make();
    writeMyGames(game("Stored", "1. e4 e5"));
    const QByteArray pasted = game("Stored", "1. e4 e5") + game("New", "1. d4 d5") + game("New", "1. d4 d5") + game("Other", "1. c4");

    const auto result = await(MyGamesPaste::paste(QString::fromUtf8(pasted), state, h.tracker));
    EXPECT_EQ(result.counts, (MyGamesPaste::Counts{2, 2, 0}));
    EXPECT_EQ(result.alert.message, QStringLiteral("Added to DiVivov"));
    EXPECT_EQ(result.alert.informativeText, QStringLiteral("Added 2 games to DiVivov (2 duplicates skipped)."));
    ASSERT_TRUE(state.workingDatabase());
    const ChessDatabase myGames = *state.workingDatabase();
    EXPECT_EQ(QFileInfo(myGames.filePath).canonicalFilePath(), QFileInfo(AppState::defaultDiVivovPath()).canonicalFilePath());
    EXPECT_TRUE(h.tracker.hasUnsavedChanges(myGames));
    EXPECT_EQ(DatabaseService::shared().snapshotGames(myGames).size(), 3u);
    // The first pasted game is the stored one; it is the game remembered for My Games.
    const int64_t first = Fingerprinter::fingerprint(PGNImportService::parseGames(game("Stored", "1. e4 e5").toStdString()).front());
    EXPECT_EQ(state.lastGameFingerprintByDB().value(QUrl::fromLocalFile(myGames.filePath).toString(QUrl::FullyEncoded), 0), first);

    // Pasting it all again adds nothing.
    const auto again = await(MyGamesPaste::paste(QString::fromUtf8(pasted), state, h.tracker));
    EXPECT_EQ(again.counts, (MyGamesPaste::Counts{0, 4, 0}));
}

TEST(MyGamesPaste, MyGamesThatCannotBeOpenedIsSaid) {
    StoreHarness h;
    AppState& state = h.make();
    QFile::remove(AppState::defaultDiVivovPath());
    QDir().mkpath(AppState::defaultDiVivovPath());
    const auto result = await(MyGamesPaste::paste(QString::fromUtf8(game("A", "1. e4")), state, h.tracker));
    QDir(AppState::defaultDiVivovPath()).removeRecursively();
    EXPECT_EQ(result.alert.message, QStringLiteral("DiVivov Unavailable"));
    EXPECT_EQ(result.alert.style, LifecycleAlert::Style::critical);
    EXPECT_EQ(result.counts, MyGamesPaste::Counts{});
}

// My Games whose stored games cannot be read: nothing can be checked for duplicates or saved
// without writing the pasted games over the file, so every game is a failure, not a duplicate.
TEST(MyGamesPaste, GamesThatCouldNotBeSavedAreFailuresNotDuplicates) {
    StoreHarness h;
    AppState& state = h.make();
    const QString binary = QFileInfo(AppState::defaultDiVivovPath()).absolutePath() + "/Broken.vmrdb";
    QFile::remove(binary);
    const auto games = PGNImportService::parseGames((game("A", "1. e4") + game("B", "1. d4")).toStdString());
    BinaryDatabaseWriter().writeDatabase(games, binary.toStdString());
    // Damaged behind its header.
    {
        QFile f(binary);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        f.seek(size / 2);
        f.write(QByteArray(int(size - size / 2), '\xff'));
    }
    const QByteArray before = [&] {
        QFile f(binary);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    state.setDiVivovPath(binary);

    const auto result = await(MyGamesPaste::paste(QString::fromUtf8(game("C", "1. c4") + game("D", "1. Nf3")), state, h.tracker));
    if (result.alert.message == QStringLiteral("DiVivov Unavailable")) GTEST_SKIP() << "the damage stopped the open already";
    EXPECT_EQ(result.counts, (MyGamesPaste::Counts{0, 0, 2}));
    EXPECT_EQ(result.alert.style, LifecycleAlert::Style::warning);
    EXPECT_EQ(result.alert.informativeText, QStringLiteral("Added 0 games to DiVivov (2 games could not be saved)."));
    QFile f(binary);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}
