// Recent files, categories, My Games, the rules platform, the repertoire request and the shared
// opening tree's node index.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppStateTestSupport.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

QString touch(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

ChessDatabase db(const QString& path) {
    ChessDatabase d;
    d.name = QFileInfo(path).completeBaseName();
    d.filePath = path;
    return d;
}

RulesPlatformRule rule(const char* id, bool enabled, int priority) {
    RulesPlatformRule r;
    r.id = QString::fromLatin1(id);
    r.enabled = enabled;
    r.priority = priority;
    return r;
}

}  // namespace

TEST(RecentFiles, DatabasesAreDeduplicatedByPathAndCappedAtTen) {
    StoreHarness h;
    AppState& state = h.make();
    for (int i = 0; i < 11; ++i) state.rememberDatabase(db(touch(h.home() + QStringLiteral("/db%1.pgn").arg(i))));
    ASSERT_EQ(state.recentDatabases().size(), 10);
    EXPECT_EQ(state.recentDatabases().front().toLocalFile(), h.home() + "/db10.pgn");
    EXPECT_EQ(state.recentDatabases().back().toLocalFile(), h.home() + "/db1.pgn") << "the oldest is dropped";
    state.rememberDatabase(db(h.home() + "/db5.pgn"));
    EXPECT_EQ(state.recentDatabases().size(), 10);
    EXPECT_EQ(state.recentDatabases().front().toLocalFile(), h.home() + "/db5.pgn");
    state.removeRecentDatabase(h.home() + "/not-listed.pgn");
    EXPECT_EQ(state.recentDatabases().size(), 10);
    const auto stored = h.reread().optStringArray(QStringLiteral("db_recent"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->front(), QUrl::fromLocalFile(h.home() + "/db5.pgn").toString());
}

TEST(RecentFiles, StoredListsAreCutAtLoadOnlyWhereTheRuleSays) {
    StoreHarness h;
    QStringList databases, videos;
    for (int i = 0; i < 15; ++i) {
        databases << QUrl::fromLocalFile(touch(h.home() + QStringLiteral("/d%1.pgn").arg(i % 12))).toString();
        videos << QUrl::fromLocalFile(touch(h.home() + QStringLiteral("/v%1.mp4").arg(i))).toString();
    }
    databases << QStringLiteral("not a url") << QStringLiteral("https://example.org/x.pgn");
    h.defaults().setStringArray(QStringLiteral("db_recent"), databases);
    h.defaults().setStringArray(QStringLiteral("video_recent"), videos);
    AppState& state = h.make();
    EXPECT_EQ(state.recentDatabases().size(), 10) << "duplicates merged, at most ten";
    EXPECT_EQ(state.recentVideos().size(), 15) << "videos are not cut at load";
    state.rememberVideo(h.home() + "/v3.mp4");
    EXPECT_EQ(state.recentVideos().size(), 10);
    EXPECT_EQ(state.recentVideos().front().toLocalFile(), h.home() + "/v3.mp4");
}

TEST(RecentFiles, VideosThatAreGoneLeaveTheListAndTheirCategories) {
    StoreHarness h;
    const QString kept = touch(h.home() + "/keep.mp4");
    const QString gone = h.home() + "/gone.mp4";
    h.defaults().setStringArray(QStringLiteral("video_recent"), {QUrl::fromLocalFile(kept).toString(), QUrl::fromLocalFile(gone).toString()});
    VideoCategory c;
    c.name = "Lectures";
    c.videoIdentifiers = {gone, kept};
    h.defaults().setData(QStringLiteral("video_categories_v1"), json_read::serialize(encodeList(std::vector{c})));
    AppState& state = h.make();
    ASSERT_EQ(state.recentVideos().size(), 1);
    const auto it = std::find_if(state.videoCategories().begin(), state.videoCategories().end(),
                                 [](const VideoCategory& v) { return v.name == "Lectures"; });
    ASSERT_NE(it, state.videoCategories().end());
    // The entry that stays is rewritten into the identifier form of the file found.
    EXPECT_EQ(it->videoIdentifiers, QStringList{AppState::databaseIdentifier(kept)});
}

TEST(RecentFiles, SmallSettingsOfTheLibrary) {
    StoreHarness h;
    h.writeSettings(R"({"db_startup_policy": "sometimes", "db_lastGame": {"file:///a.pgn": 12, "file:///b.pgn": "x"}})");
    AppState& state = h.make();
    EXPECT_EQ(state.startupDatabasePolicy(), StartupDatabasePolicy::lastOpened);
    EXPECT_TRUE(state.lastGameFingerprintByDB().isEmpty()) << "used only when every value is an integer";
    state.setLastOpenedGame(db(h.home() + "/a.pgn"), 77);
    EXPECT_EQ(h.reread().optDictionary("db_lastGame")->value(QUrl::fromLocalFile(h.home() + "/a.pgn").toString()).toLongLong(), 77);
    state.requestPlayersPaneSelection(QStringLiteral("  \n"));
    EXPECT_FALSE(state.pendingPlayersPaneSelectionName());
    state.requestPlayersPaneSelection(QStringLiteral(" Carla "));
    EXPECT_EQ(state.pendingPlayersPaneSelectionName(), QStringLiteral("Carla"));
    state.setExpandedVideoCategoryIDs({});
    EXPECT_FALSE(h.reread().contains(QStringLiteral("video_categories_expanded")));
}

TEST(MyGames, CreatedOnFirstUseAndBackedUpLaterKeepingTheNewestBackups) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase first = await(state.getOrCreateDiVivovDatabase());
    const QString path = QFileInfo(first.filePath).absoluteFilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("Velmora/Databases/DiVivov.pgn"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath() + "/Backups")) << "a new file is not backed up";
    EXPECT_EQ(state.diVivovPath(), AppState::normalizePathForStorage(path));
    EXPECT_EQ(state.recentDatabases().front().toLocalFile(), AppState::normalizePathForStorage(path));

    touch(path, QByteArray(500, ' ') + "[Event \"x\"]\n\n1. e4 *\n");
    const QDir backups(QFileInfo(path).absolutePath() + "/Backups");
    backups.mkpath(".");
    for (const char* old : {"DiVivov_backup_2020-01-01_000000.pgn", "DiVivov_backup_2020-01-02_000000.pgn"})
        touch(backups.filePath(QString::fromLatin1(old)));
    state.setDiVivovBackupCount(2);
    await(state.getOrCreateDiVivovDatabase());
    const QStringList left = backups.entryList({"DiVivov_backup_*.pgn"}, QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left.front(), QStringLiteral("DiVivov_backup_2020-01-02_000000.pgn"));
    EXPECT_NE(left.back(), QStringLiteral("DiVivov_backup_2020-01-01_000000.pgn"));

    state.setAutoBackupDiVivov(false);
    await(state.getOrCreateDiVivovDatabase());
    EXPECT_EQ(backups.entryList({"DiVivov_backup_*.pgn"}, QDir::Files).size(), 2);
}

TEST(RulesPlatform, AManifestReplacesRulesByIdAndKeepsTheOthers) {
    StoreHarness h;
    AppState& state = h.make();
    state.setRulesPlatformRules({rule("b", true, 5), rule("keep", true, 1)});
    state.setRulesPlatformBundles({{"z", "zeta", "", {"b"}}});
    RulesPlatformSeedManifest manifest;
    manifest.seedSetId = "seed-2";
    manifest.rules = {rule("b", false, 5), rule("a", true, 5)};
    manifest.bundles = {{"y", "Alpha", "", {"a", "b"}}, {"x", "beta", "", {}}};
    state.installRulesPlatformSeedManifest(manifest);
    QStringList order;
    for (const auto& r : state.rulesPlatformRules()) order << r.id;
    EXPECT_EQ(order, (QStringList{"keep", "a", "b"})) << "by priority, then id";
    EXPECT_FALSE(state.rulesPlatformRules()[2].enabled) << "the manifest's rule replaces the stored one whole";
    QStringList bundles;
    for (const auto& b : state.rulesPlatformBundles()) bundles << b.name;
    EXPECT_EQ(bundles, (QStringList{"Alpha", "beta", "zeta"}));
    EXPECT_EQ(state.rulesPlatformSeedSetID(), QStringLiteral("seed-2"));

    EXPECT_EQ(state.rulesPlatformEnabledRuleCount("y"), 1);
    EXPECT_FALSE(state.isRulesPlatformBundleFullyEnabled("y"));
    state.setRulesPlatformBundleEnabled("y", true);
    EXPECT_EQ(state.rulesPlatformEnabledRuleCount("y"), 2);
    EXPECT_TRUE(state.isRulesPlatformBundleFullyEnabled("y"));
    EXPECT_FALSE(state.isRulesPlatformBundleFullyEnabled("x")) << "an empty bundle is never fully enabled";
    EXPECT_EQ(state.rulesPlatformEnabledRuleCount("missing"), 0);
    state.setAllRulesPlatformRulesEnabled(false);
    EXPECT_EQ(state.rulesPlatformEnabledRuleCount("y"), 0);
}

TEST(RepertoireRequests, TheSamePathAgainReloadsAndANewerRequestWins) {
    StoreHarness h;
    AppState& state = h.make();
    state.requestOpeningTreeAutoLoadRepertoire(QStringLiteral(" \n"));
    EXPECT_FALSE(state.openingTreeAutoLoadRepertoirePath());
    state.requestOpeningTreeAutoLoadRepertoire(QStringLiteral("  /r/white.otb\n"));
    EXPECT_EQ(state.openingTreeAutoLoadRepertoirePath(), QStringLiteral("/r/white.otb"));
    QStringList seen;
    QObject::connect(&state, &AppState::propertyChanged, [&](const QString& n) {
        if (n == "openingTreeAutoLoadRepertoirePath") seen << state.openingTreeAutoLoadRepertoirePath().value_or("none");
    });
    state.requestOpeningTreeAutoLoadRepertoire(QStringLiteral("/r/white.otb"));
    EXPECT_EQ(state.openingTreeAutoLoadRepertoirePath(), QString());
    pumpFor(20);
    EXPECT_EQ(state.openingTreeAutoLoadRepertoirePath(), QStringLiteral("/r/white.otb"));

    // A request for another path made before the deferred one runs is not overwritten.
    state.requestOpeningTreeAutoLoadRepertoire(QStringLiteral("/r/white.otb"));
    state.requestOpeningTreeAutoLoadRepertoire(QStringLiteral("/r/black.otb"));
    pumpFor(20);
    EXPECT_EQ(state.openingTreeAutoLoadRepertoirePath(), QStringLiteral("/r/black.otb"));
}

TEST(OpeningTreeState, OnlyTheNewestTreesIndexIsInstalled) {
    StoreHarness h;
    AppState& state = h.make();
    auto big = std::make_shared<OTBFileModel>();
    for (int i = 0; i < 200000; ++i) big->nodes.push_back({"8/8/8/8/8/8/8/K6k w - - 0 " + std::to_string(i)});
    auto small = std::make_shared<OTBFileModel>();
    small->nodes = {{"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
                    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
                    {"short fen"}};
    const int counter = state.openingTreeUpdateCounter();
    state.setOpeningTreeBuiltModel(big);
    state.setOpeningTreeBuiltModel(small);
    EXPECT_FALSE(state.openingTreeOverlayNodeIndicesByFenKey()) << "none until the build is done";
    ASSERT_TRUE(pumpUntil([&] { return state.openingTreeOverlayNodeIndicesByFenKey() != nullptr; }));
    pumpFor(50);
    EXPECT_EQ(state.openingTreeOverlayIndexRevision(), 1u) << "the older build is dropped";
    const auto& index = *state.openingTreeOverlayNodeIndicesByFenKey();
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"), (std::vector<int>{0, 1}));
    EXPECT_EQ(index.at("short fen"), (std::vector<int>{2}));
    EXPECT_EQ(state.openingTreeUpdateCounter(), counter + 2);

    state.setOpeningTreeBuiltModel(nullptr);
    EXPECT_FALSE(state.openingTreeOverlayNodeIndicesByFenKey());
    EXPECT_FALSE(state.isOpeningTreeOverlayIndexBuilding());
    EXPECT_EQ(state.openingTreeUpdateCounter(), counter + 3);
}

TEST(OpeningTreeState, FENsMatchWithoutTheirCounters) {
    using OpeningTreeRanking::fensMatchIgnoringCounters;
    EXPECT_TRUE(fensMatchIgnoringCounters("8/8/8/8/8/8/8/K6k w - - 0 1", "8/8/8/8/8/8/8/K6k  w - -  9 40"));
    EXPECT_FALSE(fensMatchIgnoringCounters("8/8/8/8/8/8/8/K6k w - e3 0 1", "8/8/8/8/8/8/8/K6k w - - 0 1"));
    EXPECT_FALSE(fensMatchIgnoringCounters("8/8/8/8/8/8/8/K6k w -", "8/8/8/8/8/8/8/K6k w -")) << "fewer than four fields";
}
