// Loading, repairing, migrating and saving "layout.json", and the start-up named layout.
#include "PanesTestSupport.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;
using namespace velmora::panestest;

namespace {

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(VELMORA_SOURCE_DIR "/tests/panes/fixtures/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

const QString kSaved = QStringLiteral("Pane layout saved successfully");

} // namespace

TEST(PaneManagerFiles, FirstLaunchCreatesDefaultAndSavesAgainAfterTheDebounce) {
    Scratch s;
    LogCapture log;
    auto m = s.manager();
    EXPECT_TRUE(log.has("No existing pane layout found at " + s.layoutPath() + ", using defaults"));
    EXPECT_TRUE(log.has("No saved layouts found at " + s.savedLayoutsPath()));
    ASSERT_EQ(m->savedLayouts().size(), 1u);
    EXPECT_EQ(m->savedLayouts()[0].name, "Default");
    EXPECT_TRUE(m->savedLayouts()[0].id.startsWith("default-layout-"));
    EXPECT_EQ(decodeSavedLayouts(s.read(s.savedLayoutsPath())), m->savedLayouts());
    EXPECT_TRUE(m->wasLoadedFromSavedLayout());
    EXPECT_EQ(m->panes().size(), 28u);
    const int atStart = log.count(kSaved);
    EXPECT_GE(atStart, 1); // the recall saved
    EXPECT_EQ(decodeLayoutData(s.read(s.layoutPath())).panes, m->panes());
    s.advance(299);
    EXPECT_EQ(log.count(kSaved), atStart);
    s.advance(1);
    EXPECT_GT(log.count(kSaved), atStart); // once more for each of the two lists
}

TEST(PaneManagerFiles, VersionOneFileIsRepairedAndSavedAsVersionTwo) {
    Scratch s;
    s.noNamedLayouts();
    s.write(s.layoutPath(), fixture("layout-v1.json"));
    LogCapture log;
    auto m = s.manager();
    EXPECT_TRUE(log.has("Pane layout loaded (v1 format), migrating..."));
    EXPECT_EQ(m->pane("pgn")->title, "Game");
    EXPECT_EQ(m->pane("openingTree")->title, "Zuvezozira Diroriz");
    EXPECT_EQ(m->pane("pdfChessbook")->title, "Pdf");
    const auto players = m->pane("players");
    ASSERT_TRUE(players);
    EXPECT_FALSE(players->isVisible);
    EXPECT_EQ(players->dockSlot, DockSlot::right);
    EXPECT_EQ(players->dockIndex, 4);
    EXPECT_EQ(players->heightFraction, 0.5);
    EXPECT_EQ(m->panes().size(), 6u + 13u);
    EXPECT_TRUE(m->tabGroups().empty());
    EXPECT_FALSE(log.has("[PANE MIGRATION]")); // the version-1 path does not migrate
    // Written at once, in the version-2 form.
    EXPECT_EQ(decodeLayoutData(s.read(s.layoutPath())).panes, m->panes());
}

TEST(PaneManagerFiles, VersionOneTitleFixesMatchExactly) {
    struct Case {
        const char* id;
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {"pgn", "Game (PGN)", "Game"},
        {"pgn", "game (pgn)", "game (pgn)"},
        {"pdfChessbook", "My Chess Book", "Pdf"},
        {"pdfChessbook", "my chess Book", "my chess Book"},
        {"openingTree", "Tree", "Zuvezozira Diroriz"},
    };
    for (const Case& c : cases) {
        Scratch s;
        s.noNamedLayouts();
        PaneState p = pane(c.id, DockSlot::center, 0);
        p.title = c.title;
        s.write(s.layoutPath(), "[" + encodePaneState(p) + "]");
        auto m = s.manager();
        EXPECT_EQ(m->pane(c.id)->title, QString::fromUtf8(c.expected)) << c.title;
    }
}

TEST(PaneManagerFiles, CompleteVersionOneFileIsNotWrittenByLoading) {
    Scratch s;
    s.noNamedLayouts();
    std::vector<PaneState> panes{pane("board", DockSlot::left, 0)};
    const char* added[] = {"players", "events", "openingBook", "training", "help", "playEngine", "playLichess", "browser",
                           "browserSites", "positionRecognition", "repertoireScanResults", "splitTreeStats", "scoresheet"};
    std::int64_t i = 0;
    for (const char* id : added) panes.push_back(pane(id, DockSlot::right, i++, false));
    QByteArray v1 = "[";
    for (const PaneState& p : panes) v1 += encodePaneState(p) + (&p == &panes.back() ? "]" : ",");
    s.write(s.layoutPath(), v1);
    LogCapture log;
    auto m = s.manager();
    EXPECT_EQ(log.count(kSaved), 0);
    EXPECT_EQ(s.read(s.layoutPath()), v1);
    s.advance(300);
    EXPECT_GE(log.count(kSaved), 1);
}

TEST(PaneManagerFiles, MigrationAddsMissingPanesAndNormalisesTheFeaturesKind) {
    struct Case {
        const char* kind;
        const char* expected;
        bool logged;
    };
    const Case cases[] = {{"motif", "features", true}, {"Features", "Features", false}, {" features\n", " features\n", false}};
    for (const Case& c : cases) {
        Scratch s;
        s.noNamedLayouts();
        std::vector<PaneState> panes;
        for (const PaneState& p : PaneManager::defaultLayout())
            if (p.id != "videoMoments") panes.push_back(p);
        for (PaneState& p : panes)
            if (p.id == "features") p.kind = c.kind;
        s.write(s.layoutPath(), layoutFile(panes));
        LogCapture log;
        auto m = s.manager();
        EXPECT_EQ(m->pane("features")->kind, c.expected);
        EXPECT_EQ(log.has("[PANE MIGRATION] Normalized features pane kind \u2192 'features'"), c.logged) << c.kind;
        EXPECT_EQ(log.count("[PANE MIGRATION] Added missing videoMoments pane"), 1);
        const auto vm = m->pane("videoMoments");
        ASSERT_TRUE(vm);
        EXPECT_FALSE(vm->isVisible);
        EXPECT_EQ(vm->dockSlot, DockSlot::bottom);
        EXPECT_EQ(vm->dockIndex, 3);
        EXPECT_EQ(vm->widthFraction, 0.34);
        EXPECT_EQ(vm->heightFraction, 0.25);
    }
}

TEST(PaneManagerFiles, LoadedTabGroupsAreCoheredWithoutTouchingTheGroupRecord) {
    Scratch s;
    s.noNamedLayouts();
    s.write(s.layoutPath(), fixture("layout-v2-tabs.json"));
    auto m = s.manager();
    ASSERT_EQ(m->tabGroups().size(), 1u);
    const TabGroup& g = m->tabGroups()[0];
    EXPECT_EQ(g.paneIds, (QStringList{"openingBookWhite", "ghost", "openingBookBlack"}));
    const auto white = *m->pane("openingBookWhite");
    const auto black = *m->pane("openingBookBlack");
    for (const PaneState& p : {white, black}) {
        EXPECT_EQ(p.tabGroupId, "tabgroup-1") << p.id.toStdString(); // also the pane that named another group
        EXPECT_EQ(p.dockSlot, g.dockSlot);
        EXPECT_EQ(p.dockIndex, g.dockIndex);
    }
    EXPECT_EQ(white.tabIndexInGroup, 0);
    EXPECT_EQ(white.isActiveTab, false);
    EXPECT_EQ(black.tabIndexInGroup, 2); // its place in the record, the missing pane counted
    EXPECT_EQ(black.isActiveTab, true);
    EXPECT_FALSE(m->cohereTabGroup("tabgroup-1"));
}

TEST(PaneManagerFiles, UnreadableLayoutIsSetAsideBeforeItIsReplaced) {
    for (const QByteArray& bad : {fixture("layout-bad-slot.json"), QByteArray()}) {
        Scratch s;
        s.noNamedLayouts();
        s.write(s.layoutPath(), bad);
        LogCapture log;
        auto m = s.manager();
        EXPECT_TRUE(log.has("Pane layout load error: "));
        EXPECT_EQ(m->panes(), PaneManager::defaultLayout());
        EXPECT_TRUE(m->tabGroups().empty());
        EXPECT_EQ(s.read(s.layoutPath()), bad); // untouched until the first save
        s.advance(300);
        const QString aside = s.layoutPath() + ".unreadable-20250101-120000";
        EXPECT_TRUE(QFileInfo::exists(aside));
        EXPECT_EQ(s.read(aside), bad);
        EXPECT_TRUE(log.has("was set aside as " + aside));
        EXPECT_EQ(decodeLayoutData(s.read(s.layoutPath())).panes, m->panes());
    }
}

TEST(PaneManagerFiles, NonFiniteFractionFailsTheSaveAndKeepsTheOldFile) {
    Scratch s;
    s.noNamedLayouts();
    s.write(s.layoutPath(), layoutFile(PaneManager::defaultLayout()));
    auto m = s.manager();
    s.advance(300);
    const QByteArray before = s.read(s.layoutPath());
    LogCapture log;
    PaneState p = *m->pane("pgn");
    p.widthFraction = std::nan("");
    m->update(p);
    m->save();
    s.advance(300);
    EXPECT_GE(log.count("Pane layout save error: "), 1);
    EXPECT_EQ(log.count(kSaved), 0);
    EXPECT_EQ(s.read(s.layoutPath()), before);
}

TEST(PaneManagerFiles, OneWriteAfterABurstOfChanges) {
    Scratch s;
    s.noNamedLayouts();
    s.write(s.layoutPath(), layoutFile(PaneManager::defaultLayout()));
    auto m = s.manager();
    s.advance(300);
    LogCapture log;
    for (int i = 0; i < 5; ++i) {
        m->applyFractions(DockSlot::center, PaneDimension::height, {{"pgn", 0.3 + 0.05 * i}, {"openingTree", 0.5}});
        s.advance(100);
    }
    EXPECT_EQ(log.count(kSaved), 0);
    s.advance(199);
    EXPECT_EQ(log.count(kSaved), 0);
    s.advance(1);
    EXPECT_EQ(log.count(kSaved), 1);
    EXPECT_EQ(decodeLayoutData(s.read(s.layoutPath())).panes, m->panes());

    // A change younger than 0.3 s when the manager goes is not written.
    m->applyFractions(DockSlot::center, PaneDimension::height, {{"pgn", 0.9}, {"openingTree", 0.1}});
    m.reset();
    s.advance(1000);
    EXPECT_EQ(log.count(kSaved), 1);
}

TEST(PaneManagerFiles, StartUpRecallsTheAutoLoadLayoutOrDefault) {
    struct Case {
        std::optional<const char*> autoLoad;
        const char* expected;
    };
    const Case cases[] = {{std::nullopt, "Default"}, {"Work", "Work"}, {"Gone", "Default"}};
    for (const Case& c : cases) {
        Scratch s;
        s.write(s.savedLayoutsPath(), fixture("saved_layouts.json"));
        s.write(s.layoutPath(), layoutFile({pane("board", DockSlot::left, 0), pane("mine", DockSlot::center, 0)}));
        if (c.autoLoad) s.defaults->setString("paneManager_autoLoadLayoutName", *c.autoLoad);
        LogCapture log;
        auto m = s.manager();
        EXPECT_TRUE(log.has("Loaded 2 saved layouts"));
        EXPECT_EQ(m->loadedLayoutName(), c.expected);
        EXPECT_FALSE(m->pane("mine")); // the arrangement of "layout.json" gives way
        EXPECT_EQ(m->panes().size(), std::string(c.expected) == "Work" ? 29u : 28u);
    }
    // With no named layout, "layout.json" stays.
    Scratch s;
    s.noNamedLayouts();
    s.write(s.layoutPath(), layoutFile({pane("board", DockSlot::left, 0), pane("mine", DockSlot::center, 0)}));
    auto m = s.manager();
    EXPECT_TRUE(m->pane("mine"));
    EXPECT_FALSE(m->wasLoadedFromSavedLayout());
}

TEST(PaneManagerFiles, UnreadableNamedLayoutsStayUntilTheNextWriteSetsThemAside) {
    Scratch s;
    s.write(s.savedLayoutsPath(), "[{\"id\":1}]");
    LogCapture log;
    auto m = s.manager();
    EXPECT_TRUE(log.has("Failed to load saved layouts: "));
    ASSERT_EQ(m->savedLayouts().size(), 1u);
    EXPECT_EQ(m->savedLayouts()[0].name, "Default");
    EXPECT_EQ(m->loadedLayoutName(), "Default");
    s.advance(300);
    EXPECT_EQ(s.read(s.savedLayoutsPath()), "[{\"id\":1}]");
    m->saveCurrentLayoutWithName("Work");
    const QString aside = s.savedLayoutsPath() + ".unreadable-20250101-120000";
    EXPECT_EQ(s.read(aside), "[{\"id\":1}]");
    EXPECT_EQ(decodeSavedLayouts(s.read(s.savedLayoutsPath())).size(), 2u);
}

TEST(PaneManagerFiles, OlderFolderIsCopiedOnlyWhenNothingIsThere) {
    const QByteArray old = layoutFile({pane("board", DockSlot::left, 0), pane("legacy", DockSlot::center, 0)});
    {
        Scratch s;
        s.write(s.base() + "/com.velmora.app/layout.json", old);
        s.write(s.base() + "/com.velmora.app/saved_layouts.json", "[]");
        LogCapture log;
        auto m = s.manager();
        EXPECT_TRUE(log.has("Migrated pane layout from "));
        EXPECT_TRUE(log.has("Migrated pane saved layouts from "));
        EXPECT_TRUE(m->pane("legacy"));
        EXPECT_TRUE(QFileInfo::exists(s.base() + "/com.velmora.app/layout.json")); // the source stays
    }
    {
        Scratch s;
        s.noNamedLayouts();
        s.write(s.base() + "/com.velmora.app/layout.json", old);
        s.write(s.layoutPath(), layoutFile({pane("board", DockSlot::left, 0), pane("current", DockSlot::center, 0)}));
        auto m = s.manager();
        EXPECT_TRUE(m->pane("current"));
        EXPECT_FALSE(m->pane("legacy"));
    }
    {
        Scratch s;
        s.write(s.base() + "/com.velmora.app/layout.json", old);
        auto m = s.manager("org.example.other");
        EXPECT_FALSE(m->pane("legacy"));
    }
}

TEST(PaneManagerFiles, CanonicalTitles) {
    struct Case {
        const char* id;
        const char* kind;
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {"tree2", "openingTree", "My tree", "Zuvezozira Diroriz"},
        {"openingTree", "other", "x", "Zuvezozira Diroriz"},
        {"splitTreeStats", "splitTreeStats", "Stats!", "Split Tree Stats"},
        {"pgn", "pgn", "Game", "Game"},
    };
    for (const Case& c : cases) {
        PaneState p = pane(c.id, DockSlot::right, 0);
        p.kind = c.kind;
        p.title = c.title;
        EXPECT_EQ(PaneManager::canonicalPaneTitle(p), c.expected);
    }
}
