// The recent-database opener on real files: moved, missing and unloadable entries; a record of a
// file that did not load is never saved over that file.
#include "lifecycle/RecentDatabaseOpener.h"

#include "appstate/AppStateTestSupport.h"
#include "database/DatabaseError.h"
#include "database/PGNImportService.h"

#include <QDir>
#include <QFile>

using namespace velmora;
using namespace velmora::testing;

namespace {

const QByteArray kTwoGames = "[Event \"A\"]\n[White \"W1\"]\n[Black \"B1\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                             "[Event \"B\"]\n[White \"W2\"]\n[Black \"B2\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n";

QString write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return QFileInfo(path).canonicalFilePath();
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The error a task ended with, if any.
std::optional<std::string> failureOf(QCoro::Task<void> task) {
    auto catching = [](QCoro::Task<void> t) -> QCoro::Task<std::optional<std::string>> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            co_return std::string(e.what());
        }
        co_return std::nullopt;
    };
    return await(catching(std::move(task)));
}

struct Opened {
    RecentDatabaseOpener::Outcome outcome;
    QStringList reports;
};

Opened open(AppState& state, const QString& path, std::optional<QString> pane = std::nullopt) {
    Opened o{};
    o.outcome = await(RecentDatabaseOpener::open(path, state, std::move(pane), [&](const QString& s) { o.reports << s; }));
    return o;
}

}  // namespace

TEST(RecentDatabaseOpener, OpensAnExistingFileAsWorkingDatabaseOrInAPane) {
    StoreHarness h;
    AppState& state = h.make();
    const QString games = write(h.home() + "/Games.pgn", kTwoGames);

    const Opened working = open(state, games);
    EXPECT_EQ(working.outcome, RecentDatabaseOpener::Outcome::opened);
    EXPECT_TRUE(working.reports.isEmpty());
    ASSERT_TRUE(state.workingDatabase());
    EXPECT_EQ(state.workingDatabase()->name, QStringLiteral("Games"));
    EXPECT_FALSE(state.workingDatabase()->notLoaded);
    EXPECT_TRUE(state.paneSelectedDatabases().empty());

    // Into a pane: the pane shows it and becomes the active pane (whose database the store then
    // works on); no other pane changes.
    state.setSelectedDatabase(*state.workingDatabase(), QStringLiteral("db1"));
    const QString other = write(h.home() + "/Other.pgn", kTwoGames);
    EXPECT_EQ(open(state, other, QStringLiteral("db2")).outcome, RecentDatabaseOpener::Outcome::opened);
    EXPECT_EQ(state.paneSelectedDatabases().at(QStringLiteral("db2")).name, QStringLiteral("Other"));
    EXPECT_EQ(state.paneSelectedDatabases().at(QStringLiteral("db1")).name, QStringLiteral("Games"));
    EXPECT_EQ(state.activeDatabasePaneId(), QStringLiteral("db2"));
}

TEST(RecentDatabaseOpener, EntriesWithoutAFileAreRemovedAndReported) {
    StoreHarness h;
    AppState& state = h.make();
    const QString folder = h.home() + "/Folder.pgn";
    QDir().mkpath(folder);
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"a file that is gone", h.home() + "/nowhere/Vanished-7f3e.pgn"},
        {"a folder named like a database", folder},
        {"an empty entry", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChessDatabase remembered(QFileInfo(c.path).completeBaseName(), c.path);
        if (!c.path.isEmpty()) state.rememberDatabase(remembered);
        const Opened o = open(state, c.path, QStringLiteral("db"));
        EXPECT_EQ(o.outcome, RecentDatabaseOpener::Outcome::removed);
        EXPECT_EQ(o.reports, QStringList{QString::fromLatin1(RecentDatabaseOpener::missingMessage)});
        for (const QUrl& url : state.recentDatabases()) EXPECT_NE(url.toLocalFile(), c.path);
        EXPECT_TRUE(state.paneSelectedDatabases().empty());
        EXPECT_FALSE(state.workingDatabase());
    }
}

// A file that exists but does not load is selected as a stand-in marked not loaded; nothing done
// through that stand-in may write over the file.
TEST(RecentDatabaseOpener, AnUnloadableFileBecomesARecordThatIsNeverSaved) {
    StoreHarness h;
    AppState& state = h.make();
    const QByteArray damaged("VMRDB? not a database at all", 28);
    const QString path = write(h.home() + "/Damaged.vmrdb", damaged);

    const Opened o = open(state, path);
    EXPECT_EQ(o.outcome, RecentDatabaseOpener::Outcome::placeholder);
    EXPECT_EQ(o.reports, QStringList{QString::fromLatin1(RecentDatabaseOpener::loadFailedMessage)});
    ASSERT_TRUE(state.workingDatabase());
    const ChessDatabase record = *state.workingDatabase();
    EXPECT_TRUE(record.notLoaded);
    EXPECT_EQ(record.name, QStringLiteral("Damaged"));
    EXPECT_EQ(record.filePath, path);
    EXPECT_EQ(record.gameCount, 0);
    EXPECT_EQ(record.playerCount, 0);
    EXPECT_EQ(record.tournamentCount, 0);
    EXPECT_EQ(record.fileSize, QStringLiteral("0 KB"));

    // In a pane the pane gets the stand-in and the working database stays.
    EXPECT_EQ(open(state, path, QStringLiteral("db3")).outcome, RecentDatabaseOpener::Outcome::placeholder);
    EXPECT_TRUE(state.paneSelectedDatabases().at(QStringLiteral("db3")).notLoaded);
    EXPECT_EQ(contents(path), damaged);
}

TEST(RecentDatabaseOpener, ARecordMarkedNotLoadedRefusesToBeSavedOverItsFile) {
    StoreHarness h;
    DatabaseService& service = DatabaseService::shared();
    const QString path = write(h.home() + "/Real.pgn", kTwoGames);
    const ChessDatabase standIn = RecentDatabaseOpener::placeholderRecord(path);
    ASSERT_TRUE(standIn.notLoaded);

    // A game added through the stand-in: saving would have written that one game over the two.
    service.saveGame(PGNImportService::parseGames("[White \"N\"]\n[Black \"M\"]\n\n1. c4 *\n").front(), standIn);
    const std::optional<std::string> refused = failureOf(service.saveDatabaseToDisk(standIn));
    ASSERT_TRUE(refused) << "the save went through";
    EXPECT_NE(refused->find("could not be loaded"), std::string::npos) << *refused;
    EXPECT_EQ(contents(path), kTwoGames);

    // The same file opened for real (in a fresh store) saves as before.
    service.resetForTesting();
    const ChessDatabase real = await(service.openDatabase(path));
    EXPECT_FALSE(real.notLoaded);
    (void)await(service.loadGames(real));
    service.saveGame(PGNImportService::parseGames("[White \"N\"]\n[Black \"M\"]\n\n1. c4 *\n").front(), real);
    await(service.saveDatabaseToDisk(real));
    EXPECT_EQ(PGNImportService::parseGames(contents(path).toStdString()).size(), 3u);
}

TEST(RecentDatabaseOpener, AMovedFileIsFoundInTheDatabasesFolder) {
    StoreHarness h;
    AppState& state = h.make();
    // Stored on another machine; the file now lies in this machine's Documents folder.
    const QString here = write(QDir::homePath() + "/Documents/Moved-Recent-1c9.pgn", kTwoGames);
    const QString stored = "/Users/someone/Library/Mobile Documents/Moved-Recent-1c9.pgn";
    ASSERT_EQ(RecentDatabaseOpener::resolvedPath(stored), std::optional<QString>(here));
    EXPECT_EQ(open(state, stored).outcome, RecentDatabaseOpener::Outcome::opened);
    EXPECT_EQ(QFileInfo(state.workingDatabase()->filePath).canonicalFilePath(), here);
    QFile::remove(here);
}
