#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"
#include "platform/VelmoraFolderRole.h"

#include "TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace velmora;
using velmora::testing::TestHome;

namespace {
QStringList childNames(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

TEST(AppFolders, FirstCreationBuildsTreeAndMigratesOldFolder) {
    TestHome home;
    home.touch(".local/share/Velmora/instance.lock", "");
    home.touch(".local/share/Velmora/instance.pid", "42");
    home.touch(".local/share/Velmora/Databases/old.pgn", "[Event \"x\"]");
    home.touch(".local/share/Velmora/.hidden", "h");
    // The running instance's socket is not a file to copy.
    QLocalServer socket;
    ASSERT_TRUE(socket.listen(home.sub(".local/share/Velmora/instance.sock")));

    std::vector<std::string> debug;
    applyDebugLoggingSetting(true);
    Log::setObserver([&](Log::Category, LogKind, const std::string& m) { debug.push_back(m); });
    const auto root = AppFolders::velmoraAppSupportDirectory();
    Log::setObserver(nullptr);
    applyDebugLoggingSetting(false);

    ASSERT_TRUE(root);
    EXPECT_EQ(*root, home.sub("Documents/Velmora"));
    QStringList expected{"Backups", "Databases", "EngineLogs", "Engines", "Motifs", "OpeningBooks", "PdfBooks",
                         "Prepare", "Puzzles", "Settings", "Videos", "instance.lock", "instance.pid"};
    expected.sort();
    EXPECT_EQ(childNames(*root), expected) << "hidden items are not copied";
    EXPECT_TRUE(QFileInfo::exists(*root + "/Databases/old.pgn"));
    const bool summary = std::any_of(debug.begin(), debug.end(), [](const std::string& m) {
        return m.find("[MIGRATION] Complete: 3 items migrated, 1 skipped, 0 errors") != std::string::npos;
    });
    EXPECT_TRUE(summary);
    EXPECT_TRUE(QFileInfo::exists(home.sub(".local/share/Velmora/instance.pid"))) << "the old folder is left alone";
}

TEST(AppFolders, SecondCallOnlyRecreatesMissingSubfolders) {
    TestHome home;
    ASSERT_TRUE(AppFolders::velmoraAppSupportDirectory());
    QDir(home.sub("Documents/Velmora/Videos")).removeRecursively();
    home.touch(".local/share/Velmora/late.txt");
    const auto videos = AppFolders::velmoraDirectory(VelmoraDirectory::videos);
    ASSERT_TRUE(videos);
    EXPECT_TRUE(QFileInfo(*videos).isDir());
    EXPECT_FALSE(QFileInfo::exists(home.sub("Documents/Velmora/late.txt"))) << "no second migration";
}

TEST(AppFolders, UnwritableDocumentsIsAnError) {
    TestHome home;
    home.touch("Documents", "a file where the folder should be");
    QString error;
    EXPECT_FALSE(AppFolders::velmoraAppSupportDirectory(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AppFolders, EngineDiscovery) {
    TestHome home;
    const QString a = home.mkdir("a"), b = home.mkdir("b");
    home.touch("a/stockfish");
    home.touch("b/stockfish");
    home.touch("b/lc0");
    const QString onPath = home.touch("path/crafty");
    QStringList looked;
    const auto found = AppFolders::findStandardEngines({a, b}, [&](const QString& name) -> std::optional<QString> {
        looked << name;
        if (name == "crafty") return onPath + "\n";
        if (name == "fruit") return home.sub("path/missing");
        return std::nullopt;
    });
    const std::map<QString, QString> expected{{"Stockfish", a + "/stockfish"}, {"Lc0", b + "/lc0"}, {"Crafty", onPath}};
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(looked.contains("stockfish")) << "engines found in a folder are not looked up again";
    EXPECT_FALSE(looked.contains("lc0"));
    EXPECT_TRUE(looked.contains("leela"));
}

TEST(AppFolders, StandardEngineFoldersIncludeDebianGames) {
    TestHome home;
    const QStringList folders = AppFolders::standardEngineFolders();
    EXPECT_EQ(folders.first(), "/usr/games");
    EXPECT_TRUE(folders.contains(home.sub(".local/bin")));
}

TEST(AppFolders, EngineLogFileName) {
    const QDateTime when(QDate(2025, 3, 2), QTime(9, 30, 0), Qt::LocalTime);
    EXPECT_EQ(AppFolders::engineLogFileName("Stockfish 17.1", when), "Stockfish_17_1_2025-03-02_09-30-00.log");
    EXPECT_EQ(AppFolders::engineLogFileName("Lc0", when), "Lc0_2025-03-02_09-30-00.log");
    EXPECT_EQ(AppFolders::engineLogFileName("../ü♞", when), "_____" "_2025-03-02_09-30-00.log");
}

// ---- folder roles ----

TEST(FolderRoles, NamesTitlesAndDefaults) {
    EXPECT_EQ(FolderRoles::allRoles().size(), 15u);
    for (auto role : FolderRoles::allRoles()) {
        EXPECT_EQ(FolderRoles::fromRawValue(FolderRoles::rawValue(role)), role);
        EXPECT_FALSE(FolderRoles::description(role).isEmpty());
    }
    EXPECT_FALSE(FolderRoles::fromRawValue("Databases"));
    EXPECT_EQ(FolderRoles::defaultsKey(VelmoraFolderRole::pdfs), "velmora.folder.pdfs.path");
    EXPECT_EQ(FolderRoles::title(VelmoraFolderRole::pdfs), "PDFs Folder");
    EXPECT_EQ(FolderRoles::fallbackDirectory(VelmoraFolderRole::pdfs), VelmoraDirectory::pdfBooks);
    EXPECT_FALSE(FolderRoles::fallbackDirectory(VelmoraFolderRole::twicOpeningSplits));
}

TEST(FolderRoles, ConfiguredPathIsTrimmedAndBlankMeansNone) {
    TestHome home;
    using R = VelmoraFolderRole;
    FolderRoles::setConfiguredVelmoraFolderPath(QString("  /data/db \n"), R::databases);
    EXPECT_EQ(home.defaults().string("velmora.folder.databases.path"), "/data/db");
    EXPECT_EQ(FolderRoles::configuredVelmoraFolderPath(R::databases), QString("/data/db"));
    FolderRoles::setConfiguredVelmoraFolderPath(QString(" \n\t"), R::databases);
    EXPECT_FALSE(home.defaults().contains("velmora.folder.databases.path"));
    home.defaults().setString("velmora.folder.videos.path", "   ");
    EXPECT_FALSE(FolderRoles::configuredVelmoraFolderPath(R::videos));
    home.defaults().setInteger("velmora.folder.motifs.path", 3);
    EXPECT_FALSE(FolderRoles::configuredVelmoraFolderPath(R::motifs)) << "a non-text value counts as none";
}

TEST(FolderRoles, EffectiveFolders) {
    TestHome home;
    using R = VelmoraFolderRole;
    EXPECT_EQ(FolderRoles::effectiveVelmoraFolderURL(R::pdfs), home.sub("Documents/Velmora/PdfBooks"));
    EXPECT_EQ(FolderRoles::effectiveVelmoraFolderURL(R::twicOpeningSplits), home.sub("Documents/Velmora/Databases/TWIC Openings"));

    FolderRoles::setConfiguredVelmoraFolderPath(home.sub("elsewhere/db"), R::databases);
    const auto twic = FolderRoles::effectiveVelmoraFolderURL(R::twicWhitePlayerSplits);
    EXPECT_EQ(twic, home.sub("elsewhere/db/TWIC White Players"));
    EXPECT_TRUE(QFileInfo(*twic).isDir());

    QString error;
    EXPECT_FALSE(FolderRoles::effectiveVelmoraFolderURL(R::whiteRepertoire, &error));
    EXPECT_EQ(error, "No configured folder for White Repertoire Folder.");
}

// Callers tell a missing setting from a file-system failure by the error's domain and code.
TEST(FolderRoles, FolderErrorsCarryDomainAndCode) {
    TestHome home;
    using R = VelmoraFolderRole;
    const QString file = home.touch("plain-file");
    struct Case {
        R role;
        QString configured; // empty: none
        QString domain;
        int code;
        QString description;
    };
    const Case cases[] = {
        {R::whiteRepertoire, {}, "VelmoraFolderSettings", 1, "No configured folder for White Repertoire Folder."},
        {R::blackRepertoire, {}, "VelmoraFolderSettings", 1, "No configured folder for Black Repertoire Folder."},
        {R::videos, file + "/videos", "POSIX", ENOTDIR,
         "Could not create the folder " + file + "/videos: " + QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {R::twicOpeningSplits, file + "/db", "POSIX", ENOTDIR,
         "Could not create the folder " + file + "/db: " + QString::fromLocal8Bit(std::strerror(ENOTDIR))},
    };
    for (const Case& c : cases) {
        FolderRoles::setConfiguredVelmoraFolderPath(c.configured.isEmpty() ? std::nullopt : std::optional(c.configured),
                                                    c.role == R::twicOpeningSplits ? R::databases : c.role);
        FolderError error;
        EXPECT_FALSE(FolderRoles::effectiveVelmoraFolderURL(c.role, &error)) << c.description.toStdString();
        EXPECT_EQ(error.domain, c.domain) << c.description.toStdString();
        EXPECT_EQ(error.code, c.code) << c.description.toStdString();
        EXPECT_EQ(error.description, c.description);
    }
}

TEST(FolderRoles, PreferredRepertoireDirectoryDoesNotCreate) {
    TestHome home;
    using R = VelmoraFolderRole;
    EXPECT_EQ(FolderRoles::preferredRepertoireDirectory(ChessColor::white), home.sub("Documents/Velmora/OpeningBooks"));
    FolderRoles::setConfiguredVelmoraFolderPath(home.sub("lib"), R::openingRepertoire);
    FolderRoles::setConfiguredVelmoraFolderPath(home.sub("w"), R::whiteRepertoire);
    EXPECT_EQ(FolderRoles::preferredRepertoireDirectory(ChessColor::white), home.sub("w"));
    EXPECT_EQ(FolderRoles::preferredRepertoireDirectory(ChessColor::black), home.sub("lib"));
    EXPECT_EQ(FolderRoles::preferredRepertoireDirectory(std::nullopt), home.sub("lib"));
    EXPECT_FALSE(QFileInfo::exists(home.sub("w")));
}

TEST(FolderRoles, OwningSide) {
    TestHome home;
    using R = VelmoraFolderRole;
    using S = ChessColor;
    const QString whiteRoot = home.mkdir("reps/White");
    FolderRoles::setConfiguredVelmoraFolderPath(whiteRoot, R::whiteRepertoire);
    home.defaults().setString("openings_default_black_path", home.sub("reps/White/main.otb"));
    home.mkdir("linked");
    QFile::link(whiteRoot, home.sub("linked/toWhite"));

    struct Case {
        QString file;
        bool fallback;
        std::optional<S> side;
    };
    const Case cases[] = {
        {home.sub("reps/White/main.otb"), false, S::black}, // the default path is checked first
        {home.sub("reps/White/sub/x.otb"), false, S::white},
        {home.sub("linked/toWhite/y.otb"), false, S::white}, // links resolved
        {home.sub("reps/white/z.otb"), false, std::nullopt}, // case differs: not inside
        {home.sub("other/Najdorf-Black.otb"), true, S::black},
        {home.sub("other/blackmar.otb"), true, S::black},
        {home.sub("other/white-vs-black.otb"), true, std::nullopt},
        {home.sub("other/WHITE.otb"), true, S::white},
        {home.sub("other/WHITE.otb"), false, std::nullopt},
        {home.sub("other/Sicilian.otb"), true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderRoles::associatedRepertoireSide(c.file, c.fallback), c.side) << c.file.toStdString();
}

TEST(FolderRoles, OpeningBookSearchDirectoriesDropNestedAndDuplicates) {
    TestHome home;
    using R = VelmoraFolderRole;
    const QString lib = home.sub("Documents/Velmora/OpeningBooks");
    FolderRoles::setConfiguredVelmoraFolderPath(lib + "/White", R::whiteRepertoire);
    FolderRoles::setConfiguredVelmoraFolderPath(home.sub("Documents/Velmora/OpeningBooks/./"), R::blackRepertoire);
    EXPECT_EQ(FolderRoles::openingBookSearchDirectories(), QStringList{lib});

    FolderRoles::setConfiguredVelmoraFolderPath(home.sub("Documents"), R::blackRepertoire);
    EXPECT_EQ(FolderRoles::openingBookSearchDirectories(), QStringList{home.sub("Documents")});
}

TEST(FolderRoles, TreeBackups) {
    TestHome home;
    const QDateTime when(QDate(2025, 3, 2), QTime(14, 5, 9), Qt::LocalTime);
    const QString app = home.sub("Documents/Velmora");
    EXPECT_EQ(FolderRoles::otbBackupURL(app + "/OpeningBooks/White/Najdorf.otb", when),
              app + "/Backups/OTB/OpeningBooks/White/Najdorf.otb.20250302-140509.bak");
    EXPECT_EQ(FolderRoles::otbBackupDirectory(app + "/top.otb"), app + "/Backups/OTB");
    const QString outside = home.mkdir("trees/a");
    EXPECT_EQ(FolderRoles::otbBackupDirectory(outside + "/t.otb"), app + "/Backups/OTB/External" + outside);
    EXPECT_TRUE(QFileInfo(app + "/Backups/OTB/External" + outside).isDir());
}

TEST(FolderRoles, FailedBackupFolderLogsTheSystemReason) {
    TestHome home;
    const QString backups = home.mkdir("backups");
    FolderRoles::setConfiguredVelmoraFolderPath(backups, VelmoraFolderRole::backups);
    home.touch("backups/OTB", "a file where the folder should be");
    std::vector<std::string> errors;
    Log::setObserver([&](Log::Category, LogKind kind, const std::string& m) {
        if (kind == LogKind::Error) errors.push_back(m);
    });
    const QString destination = FolderRoles::otbBackupDirectory(home.mkdir("trees") + "/t.otb");
    Log::setObserver(nullptr);
    EXPECT_EQ(destination, backups) << "falls back to the backups folder";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("[BACKUP] Failed to create OTB backup directory"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(std::strerror(ENOTDIR)), std::string::npos) << errors[0];
}
