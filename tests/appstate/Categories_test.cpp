// Database categories and favourites, video categories, the removals from the recent lists, the
// colour palette and the appearance choices, the diagram comment waiting for its set-up.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppStateTestSupport.h"
#include "game/GameViewModel.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

QString touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
}

ChessDatabase databaseAt(const QString& path) {
    ChessDatabase db;
    db.name = QFileInfo(path).completeBaseName();
    db.filePath = path;
    return db;
}

}  // namespace

TEST(DatabaseCategories, FirstRunAndLegacyFavourites) {
    {
        StoreHarness h;
        AppState& state = h.make();
        ASSERT_EQ(state.databaseCategories().size(), 1u);
        const DatabaseCategory& favourites = state.databaseCategories().front();
        EXPECT_EQ(favourites.name, QStringLiteral("Favorites"));
        EXPECT_EQ(favourites.kind, CategoryKind::favorites);
        EXPECT_FALSE(favourites.isRemovable);
        EXPECT_TRUE(state.expandedDatabaseCategoryIDs().contains(favourites.id));
        const UserDefaults stored = h.reread();
        EXPECT_TRUE(stored.contains(QStringLiteral("db_categories_v2")));
        EXPECT_FALSE(stored.contains(QStringLiteral("db_favorites")));
    }
    {
        StoreHarness h;
        h.defaults().setStringArray(QStringLiteral("db_favorites"), {QStringLiteral("/old/plain.pgn")});
        AppState& state = h.make();
        EXPECT_EQ(state.favoritesCategory()->databaseIdentifiers, QStringList{QStringLiteral("/old/plain.pgn")});
        EXPECT_EQ(state.favoriteDatabases(), QSet<QString>{QStringLiteral("/old/plain.pgn")});
    }
}

TEST(DatabaseCategories, OrderNamesAndMembership) {
    StoreHarness h;
    // Stored: two custom categories, then a favourites category with a blank name.
    DatabaseCategory a, b, fav;
    a.name = "Openings";
    b.name = "Endgames";
    fav.name = "   ";
    fav.kind = CategoryKind::favorites;
    fav.isRemovable = true;
    h.defaults().setData(QStringLiteral("db_categories_v2"), json_read::serialize(encodeList(std::vector{a, b, fav})));
    AppState& state = h.make();
    ASSERT_EQ(state.databaseCategories().size(), 3u);
    EXPECT_EQ(state.databaseCategories()[2].name, QStringLiteral("Favorites")) << "repaired in memory, in place";
    EXPECT_FALSE(state.databaseCategories()[2].isRemovable);

    // Names: trimmed, unique whatever the case; the favourites name is taken.
    const auto added = state.addDatabaseCategory(QStringLiteral("  Repertoire  "));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, QStringLiteral("Repertoire"));
    EXPECT_FALSE(state.addDatabaseCategory(QStringLiteral("REPERTOIRE")));
    EXPECT_FALSE(state.addDatabaseCategory(QStringLiteral("FAVORITES")));
    EXPECT_FALSE(state.addDatabaseCategory(QStringLiteral("   ")));
    // After a persist the favourites come first, the others keep their order.
    QStringList names;
    for (const auto& c : state.databaseCategories()) names.push_back(c.name);
    EXPECT_EQ(names, (QStringList{"Favorites", "Openings", "Endgames", "Repertoire"}));
    EXPECT_TRUE(state.expandedDatabaseCategoryIDs().contains(added->id));

    const QString file = touch(h.home() + "/games one#.pgn");
    state.assignDatabase(file, added->id);
    state.assignDatabase(touch(h.home() + "/two.pgn"), added->id);
    state.assignDatabase(file, added->id);  // moves to the front, no duplicate
    const auto repertoire = state.databaseCategories()[3];
    EXPECT_EQ(repertoire.databaseIdentifiers.size(), 2);
    EXPECT_EQ(repertoire.databaseIdentifiers.front(), AppState::databaseIdentifier(file));
    EXPECT_TRUE(repertoire.databaseIdentifiers.front().contains(QStringLiteral("%23"))) << "percent-encoded";
    EXPECT_EQ(AppState::databaseURLs(repertoire).front().toLocalFile(), file);
    EXPECT_TRUE(state.isDatabase(file, added->id));
    EXPECT_EQ(state.categoriesContainingDatabase(file).size(), 1u);

    // Unknown ids change nothing; the favourites category cannot be removed.
    const auto before = state.databaseCategories();
    state.assignDatabase(file, Uuid::random());
    state.removeDatabaseCategory(state.favoritesCategory()->id);
    EXPECT_EQ(state.databaseCategories(), before);

    // A database whose file is gone leaves its categories, which stay.
    QFile::remove(file);
    state.cleanupNonExistentDatabases();
    EXPECT_EQ(state.databaseCategories()[3].databaseIdentifiers.size(), 1);
    state.removeDatabaseCategory(added->id);
    EXPECT_EQ(state.databaseCategories().size(), 3u);
    EXPECT_FALSE(state.expandedDatabaseCategoryIDs().contains(added->id));
}

TEST(DatabaseCategories, FavouritesFollowTheirCategoryAndReplaceLegacyForms) {
    StoreHarness h;
    const QString file = touch(h.home() + "/fav.pgn");
    DatabaseCategory fav;
    fav.name = "Favorites";
    fav.kind = CategoryKind::favorites;
    fav.isRemovable = false;
    fav.databaseIdentifiers = {file, QStringLiteral("file:///elsewhere.pgn")};  // a plain path from an older version
    h.defaults().setData(QStringLiteral("db_categories_v2"), json_read::serialize(encodeList(std::vector{fav})));
    AppState& state = h.make();
    EXPECT_TRUE(state.isFavorite(databaseAt(file)));

    state.setFavorite(file, true);
    EXPECT_EQ(state.favoritesCategory()->databaseIdentifiers,
              (QStringList{AppState::databaseIdentifier(file), QStringLiteral("file:///elsewhere.pgn")}));
    EXPECT_TRUE(state.favoriteDatabases().contains(AppState::databaseIdentifier(file)));

    state.setFavorite(file, false);
    EXPECT_FALSE(state.isFavorite(databaseAt(file)));
    EXPECT_EQ(state.favoritesCategory()->databaseIdentifiers, QStringList{QStringLiteral("file:///elsewhere.pgn")});

    // Assigning to the favourites category makes a favourite too.
    state.assignDatabase(file, state.favoritesCategory()->id);
    EXPECT_TRUE(state.isFavorite(databaseAt(file)));
    EXPECT_TRUE(h.reread().optStringArray(QStringLiteral("db_favorites")).value_or(QStringList()).contains(AppState::databaseIdentifier(file)));
}

TEST(DatabaseCategories, OneBadStoredCategoryCostsOnlyItselfAndTheRawValueIsKeptAside) {
    StoreHarness h;
    DatabaseCategory good;
    good.name = "Kept";
    JSON list = encodeList(std::vector{good});
    list.push_back(JSON{{"id", "not a uuid"}, {"name", "Bad"}});
    h.defaults().setData(QStringLiteral("db_categories_v2"), json_read::serialize(list));
    AppState& state = h.make();
    QStringList names;
    for (const auto& c : state.databaseCategories()) names.push_back(c.name);
    EXPECT_EQ(names, (QStringList{"Favorites", "Kept"}));
    EXPECT_TRUE(state.settingsStore().contains(AppState::unreadableBackupKey(QStringLiteral("db_categories_v2"))));
}

TEST(DatabaseCategories, TheNamePromptCreatesTheCategory) {
    StoreHarness h;
    AppState& state = h.make();
    h.alertAnswer = [](const AppStateAlert&) { return AppStateAlertAnswer{0, QStringLiteral("  Blitz ")}; };
    state.promptForNewDatabaseCategory();
    ASSERT_EQ(h.alerts.size(), 1u);
    EXPECT_EQ(h.alerts[0].message, QStringLiteral("New Database Category"));
    EXPECT_EQ(h.alerts[0].buttons, (QStringList{"Create", "Cancel"}));
    EXPECT_EQ(h.alerts[0].textFieldPlaceholder, QStringLiteral("Category name"));
    EXPECT_EQ(state.databaseCategories().back().name, QStringLiteral("Blitz"));
    h.alertAnswer = [](const AppStateAlert&) { return AppStateAlertAnswer{1, QStringLiteral("Rapid")}; };
    state.promptForNewDatabaseCategory();
    EXPECT_EQ(state.databaseCategories().back().name, QStringLiteral("Blitz")) << "cancelled";
}

TEST(VideoCategories, StartUpMergesAndReRootsEntries) {
    StoreHarness h;
    const QString video = touch(h.home() + "/clips/one.mp4");
    VideoCategory c;
    c.name = "Lectures";
    c.videoIdentifiers = {video, QUrl::fromLocalFile(video).toString(), h.home() + "/clips/gone.mp4"};
    h.defaults().setData(QStringLiteral("video_categories_v1"), json_read::serialize(encodeList(std::vector{c})));
    h.defaults().setStringArray(QStringLiteral("video_recent"),
                                {QUrl::fromLocalFile(video).toString(), QUrl::fromLocalFile(h.home() + "/clips/./one.mp4").toString()});
    AppState& state = h.make();
    EXPECT_EQ(state.videoCategories().front().name, QStringLiteral("Favorites"));
    EXPECT_EQ(state.videoCategories()[1].videoIdentifiers, QStringList{AppState::databaseIdentifier(video)});
    EXPECT_EQ(state.recentVideos().size(), 1) << "the same file twice";

    state.assignVideo(video, state.videoCategories().front().id);
    EXPECT_TRUE(state.isVideo(video, state.videoCategories().front().id));
    state.removeVideoCategory(state.videoCategories().front().id);
    EXPECT_EQ(state.videoCategories().size(), 2u) << "the favourites stay";
}

TEST(RecentFiles, RemovalsAndClearing) {
    StoreHarness h;
    AppState& state = h.make();
    const QString pdf = touch(h.home() + "/a.pdf");
    state.rememberPDF(pdf);
    state.removeRecentPDF(QUrl::fromLocalFile(h.home() + "/./a.pdf"));
    EXPECT_EQ(state.recentPDFs().size(), 1) << "another spelling is another URL";
    state.removeRecentPDF(QUrl::fromLocalFile(pdf));
    EXPECT_TRUE(state.recentPDFs().isEmpty());

    const QString book = touch(h.home() + "/b.bin");
    state.rememberOpeningBook(book);
    state.removeRecentOpeningBook(h.home() + "/b.bin");
    EXPECT_TRUE(state.recentOpeningBooks().isEmpty());

    state.rememberDatabase(databaseAt(touch(h.home() + "/c.pgn")));
    state.clearRecentDatabases();
    EXPECT_TRUE(state.recentDatabases().isEmpty());
    EXPECT_FALSE(h.reread().contains(QStringLiteral("db_recent")));
    EXPECT_TRUE(AppState::normalizedRecentDatabaseURLs({}).isEmpty());
}

TEST(Appearance, PaletteFollowsTheEffectiveAppearanceAndIsBuiltOncePerChange) {
    StoreHarness h;
    AppState& state = h.make();
    state.setAppearanceMode(AppearanceMode::light);
    const auto first = state.palette(SystemColorScheme::dark);
    EXPECT_EQ(first->values.size(), 32u);
    EXPECT_EQ(first.get(), state.palette(SystemColorScheme::light).get()) << "light, whatever the view's scheme";
    EXPECT_EQ(first.get(), state.palette(SystemColorScheme::dark).get()) << "the same palette until something changes";

    const RGBAColor red{1, 0, 0, 1};
    state.setOverride(QStringLiteral("boardPanelBackground"), red, AppearanceMode::dark);
    EXPECT_NE(state.color(QStringLiteral("boardPanelBackground"), SystemColorScheme::light).rgba, red);
    state.setAppearanceMode(AppearanceMode::system);
    EXPECT_EQ(state.color(QStringLiteral("boardPanelBackground"), SystemColorScheme::dark).rgba, red);
    EXPECT_EQ(state.boardSurroundPanelColor(SystemColorScheme::dark).rgba, red);
    EXPECT_EQ(state.color(QStringLiteral("noSuchRole"), SystemColorScheme::dark).rgba, (RGBAColor{0, 0, 0, 1}));

    state.setOverride(QStringLiteral("pgnComment"), red, AppearanceMode::system);  // nothing
    state.resetOverrides(AppearanceMode::system);
    EXPECT_FALSE(state.themeOverrides().dark.empty());
    state.resetOverrides(std::nullopt);
    EXPECT_TRUE(state.themeOverrides().isEmpty());
    EXPECT_NE(state.color(QStringLiteral("boardPanelBackground"), SystemColorScheme::dark).rgba, red)
        << "a reset is a change: the palette is built again";

    state.setBoardSurroundColor(BoardSurroundColorOption::charcoal);
    EXPECT_EQ(state.boardSurroundPanelColor(SystemColorScheme::light), state.boardSurroundPanelColor(SystemColorScheme::dark));
    EXPECT_EQ(state.boardSurroundLabelColor(SystemColorScheme::light).rgba, (RGBAColor{1, 1, 1, 0.7}));
    state.setBoardSurroundColor(BoardSurroundColorOption::white);
    EXPECT_EQ(state.boardSurroundLabelColor(SystemColorScheme::dark).system, DisplayColor::System::secondaryLabel);
    EXPECT_EQ(state.boardSurroundPanelColor(SystemColorScheme::dark).system, DisplayColor::System::white);
}

TEST(Appearance, PieceSetsBySetDistributionAndTabs) {
    qputenv("VELMORA_COMMERCIAL_RELEASE", "true");
    EXPECT_EQ(AssetComplianceGate::currentDistributionMode(), AssetDistributionMode::standard);
    qputenv("VELMORA_COMMERCIAL_RELEASE", "1");
    EXPECT_EQ(AssetComplianceGate::currentDistributionMode(), AssetDistributionMode::commercial);
    EXPECT_EQ(PieceSets::selectable(AssetDistributionMode::commercial).size(), 18u);
    EXPECT_EQ(PieceSets::defaultSet(AssetDistributionMode::commercial), PieceSetName::cuernavaca);
    qunsetenv("VELMORA_COMMERCIAL_RELEASE");
    EXPECT_EQ(PieceSets::themeDirectoryName(PieceSetName::brownWood), QStringLiteral("brown wood"));
    EXPECT_EQ(PieceSets::displayName(PieceSetName::ivoryOnyx), QStringLiteral("Ivory & Onyx"));
    EXPECT_FALSE(pieceSetFromRaw(QStringLiteral("brown wood")));
    EXPECT_EQ(settingsTabTitle(SettingsTab::game), QStringLiteral("Game & PGN"));
    EXPECT_EQ(settingsTabTitle(SettingsTab::openingFilters), QStringLiteral("Openings"));
}

TEST(DiagramComment, ConfirmedSetUpWritesTheCommentAndFailuresAreShown) {
    StoreHarness h;
    QString reply = QStringLiteral("  A quiet move.  ");
    bool fail = false;
    AppState::Dependencies d = h.dependencies();
    d.services.generateDiagramComment = [&](AppState&, DiagramCommentRequest) -> QCoro::Task<QString> {
        if (fail) throw std::runtime_error("Open a PDF page before generating a diagram comment.");
        co_return reply;
    };
    h.state = std::make_unique<AppState>(d);
    AppState& state = *h.state;
    state.setScratchPosition("8/8/8/4k3/8/8/8/4K2R w K - 0 1");
    state.gameViewModel().loadForPlayback(state.scratchGame());
    NotificationRecorder shown(NotificationName::workspaceShowPane);
    AppState::PendingDiagramCommentWorkflow workflow;
    workflow.request.target = DiagramCommentRequest::Target::introComment;

    // Cancelled set-up: dropped; a later confirmation generates nothing.
    state.setPendingDiagramCommentWorkflow(workflow);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::positionSetupDidCancel));
    EXPECT_FALSE(state.hasPendingDiagramCommentWorkflow());

    state.setPendingDiagramCommentWorkflow(workflow);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::positionSetupDidCommit));
    ASSERT_TRUE(pumpUntil([&] { return !shown.posted.empty(); }));
    EXPECT_FALSE(state.hasPendingDiagramCommentWorkflow());
    EXPECT_NE(state.gameViewModel().currentGame()->pgn.find("{A quiet move.}"), std::string::npos)
        << state.gameViewModel().currentGame()->pgn;
    EXPECT_TRUE(h.alerts.empty());

    fail = true;
    state.setPendingDiagramCommentWorkflow(workflow);
    await(state.completePendingDiagramCommentWorkflowIfNeeded());
    ASSERT_EQ(h.alerts.size(), 1u);
    EXPECT_EQ(h.alerts[0].message, QStringLiteral("Diagram Comment Failed"));
    await(state.completePendingDiagramCommentWorkflowIfNeeded());
    EXPECT_EQ(h.alerts.size(), 1u) << "nothing pending any more";

    fail = false;
    reply = QStringLiteral("   ");
    state.setPendingDiagramCommentWorkflow(workflow);
    await(state.completePendingDiagramCommentWorkflowIfNeeded());
    ASSERT_EQ(h.alerts.size(), 2u);
    EXPECT_EQ(h.alerts[1].message, QStringLiteral("Diagram Comment Not Inserted"));
}
