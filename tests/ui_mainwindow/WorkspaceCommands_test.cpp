#include "MainWindowTestSupport.h"

#include "ui/mainwindow/PaneDefaults.h"
#include "ui/mainwindow/ToolbarModel.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

QStringList idsOf(const std::vector<ToolbarItem>& items) {
    QStringList out;
    for (const ToolbarItem& i : items) out << i.id;
    return out;
}

std::map<QString, bool> enabledOf(const std::vector<ToolbarItem>& items) {
    std::map<QString, bool> out;
    for (const ToolbarItem& i : items) out[i.id] = i.enabled;
    return out;
}

TEST(Toolbar, ThirtyFiveItemsInOrder) {
    const auto items = toolbarItems({});
    ASSERT_EQ(items.size(), 35u);
    EXPECT_EQ(idsOf(items),
              (QStringList{"flipBoard", "gameFlow", "first", "prev", "play", "next", "last", "space1", "pgn", "analysis", "db",
                           "openingTree", "openingBook", "training", "chat", "browserSites", "browser", "pdfChessbook",
                           "scoresheet", "players", "events", "video", "videoList", "videoMoments", "features",
                           "repertoireScanResults", "motifDetail", "motifCatalog", "dbList", "space2", "trim", "newGame",
                           "openPGN", "savePGN", "saveBoardImage"}));
    EXPECT_EQ(items[8].explainId, "showPane:pgn");
    EXPECT_EQ(items[8].label, "Game");
    EXPECT_EQ(items[2].shortcut, QKeySequence(Qt::CTRL | Qt::Key_Up));
    EXPECT_TRUE(items[2].explainId.isEmpty()); // navigation acts at once
    EXPECT_EQ(items[34].tooltip, "Save board image as PNG");
}

TEST(Toolbar, EnabledStatesFollowThePly) {
    struct Row {
        const char* name;
        int current, total;
        bool first, prev, play, next, last, trim;
    };
    const Row rows[] = {
        {"ply 0 of 10", 0, 10, false, false, true, true, true, true},
        {"empty game", 0, 0, false, false, true, false, false, false},
        {"last ply", 10, 10, true, true, true, false, false, false},
        {"middle", 4, 10, true, true, true, true, true, true},
    };
    for (const Row& r : rows) {
        auto e = enabledOf(toolbarItems({r.current, r.total, false, false, false}));
        SCOPED_TRACE(r.name);
        EXPECT_EQ(e["first"], r.first);
        EXPECT_EQ(e["prev"], r.prev);
        EXPECT_EQ(e["play"], r.play);
        EXPECT_EQ(e["next"], r.next);
        EXPECT_EQ(e["last"], r.last);
        EXPECT_EQ(e["trim"], r.trim);
        EXPECT_TRUE(e["flipBoard"] && e["newGame"] && e["savePGN"] && e["pgn"]);
    }
}

TEST(Toolbar, PlayAndGameFlowLabelsFollowTheState) {
    auto items = toolbarItems({0, 4, true, true, true});
    EXPECT_EQ(items[4].label, "Pause");
    EXPECT_EQ(items[1].label, "Rep Flow");
    EXPECT_EQ(items[1].tint, ToolbarTint::red);
    items = toolbarItems({});
    EXPECT_EQ(items[1].label, "Game Flow");
    EXPECT_EQ(items[1].tint, ToolbarTint::secondary);
}

TEST(PaneDefaults, TableAndCaseSensitiveIds) {
    EXPECT_EQ(PaneDefaults::knownPaneIds().size(), 30);
    const auto db = PaneDefaults::defaultPane("db");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->kind, "database");
    EXPECT_EQ(db->dockSlot, DockSlot::bottom);
    EXPECT_FALSE(PaneDefaults::defaultPane("Board"));
    const auto chat = PaneDefaults::defaultPane("chat");
    EXPECT_FALSE(chat->widthFraction);
    EXPECT_EQ(chat->heightFraction, 0.33);
}

TEST(PaneDefaults, ApplyRulesPerPane) {
    Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0)});
    struct Row {
        const char* name;
        PaneState in;
        DockSlot slot;
        std::optional<std::int64_t> index;
        std::optional<double> width, height;
    };
    PaneState grouped = pane("chat", DockSlot::center, 7);
    grouped.tabGroupId = "G";
    PaneState book5 = pane("openingBookWhite", DockSlot::right, 5);
    PaneState book2 = pane("openingBookWhite", DockSlot::right, 2);
    PaneState training = pane("training", DockSlot::right, std::nullopt);
    PaneState pdf = pane("pdfChessbook", DockSlot::center, std::nullopt);
    PaneState dbKind = pane("myDb", DockSlot::right, 4);
    dbKind.kind = "database";
    const Row rows[] = {
        {"chat first show", *PaneDefaults::defaultPane("chat"), DockSlot::right, 2, 0.25, 0.33},
        {"chat in a tab group keeps its place", grouped, DockSlot::center, 7, 0.25, 0.4},
        {"book at 5 stays", book5, DockSlot::right, 5, 0.25, 0.33},
        {"book at 2 moves to 3", book2, DockSlot::right, 3, 0.25, 0.33},
        {"training without index", training, DockSlot::center, std::nullopt, 0.3, 0.4},
        {"pdf always 1", pdf, DockSlot::right, 1, 0.25, 0.5},
        {"database kind to the bottom", dbKind, DockSlot::bottom, 4, 0.5, 0.3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PaneState p = r.in;
        PaneDefaults::applyPaneDefaults(p, *rig.manager, *rig.app);
        EXPECT_EQ(p.dockSlot, r.slot);
        EXPECT_EQ(p.dockIndex, r.index);
        EXPECT_EQ(p.widthFraction, r.width);
        EXPECT_EQ(p.heightFraction, r.height);
    }
}

TEST(PaneDefaults, ColumnsAndBottomRowOpen) {
    Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0)});
    rig.app->setColumnCount(2);
    rig.app->setBottomCollapsed(true);
    rig.app->setBottomHeightFraction(0.1);
    PaneDefaults::ensureContainerVisible(pane("x", DockSlot::right, 0), *rig.manager, *rig.app);
    EXPECT_EQ(rig.app->columnCount(), 3);
    PaneDefaults::ensureContainerVisible(pane("x", DockSlot::center, 0), *rig.manager, *rig.app);
    EXPECT_EQ(rig.app->columnCount(), 3); // only raised
    PaneDefaults::ensureContainerVisible(pane("x", DockSlot::bottom, 0), *rig.manager, *rig.app);
    EXPECT_FALSE(rig.app->bottomCollapsed());
    EXPECT_DOUBLE_EQ(rig.app->bottomHeightFraction(), 0.25);
}

TEST(PaneCommands, ShowCreatesHideAndToggle) {
    Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0), pane("pgn", DockSlot::center, 0)});
    LogCapture log;
    rig.panes().showPane("analysis");
    auto analysis = rig.manager->pane("analysis");
    ASSERT_TRUE(analysis);
    EXPECT_TRUE(analysis->isVisible);
    EXPECT_TRUE(rig.toggles.isVisible("analysis"));
    // Neither was grouped: both go to a new centre group with analysis active.
    ASSERT_TRUE(analysis->tabGroupId);
    EXPECT_EQ(rig.manager->tabGroup(*analysis->tabGroupId)->activeTabId, "analysis");
    EXPECT_TRUE(rig.app->isLayoutInteractionActive());
    spin();
    EXPECT_FALSE(rig.app->isLayoutInteractionActive());

    rig.panes().togglePaneVisibility("nonsense");
    EXPECT_TRUE(log.has("[PANE TOGGLE] No default definition for pane id=nonsense"));
    EXPECT_FALSE(rig.manager->pane("nonsense"));

    rig.panes().hidePane("pgn");
    EXPECT_FALSE(rig.manager->pane("pgn")->isVisible);
    EXPECT_EQ(rig.toggles.value("pgn"), false);
    rig.panes().hidePane("video");
    EXPECT_TRUE(log.has("[PANE HIDE] Pane video not found - nothing to hide"));
    rig.panes().togglePaneVisibility("pgn");
    EXPECT_TRUE(rig.manager->pane("pgn")->isVisible);
}

TEST(PaneCommands, NotificationsReadThePaneIdFromTheObject) {
    Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0), pane("pgn", DockSlot::center, 0)});
    rig.post(NotificationName::workspaceHidePane, QVariantMap{{"paneId", "pgn"}});
    EXPECT_FALSE(rig.manager->pane("pgn")->isVisible);
    rig.post(NotificationName::workspaceShowPane, QVariant(), {{"paneId", "pgn"}}); // the file opener's form
    EXPECT_TRUE(rig.manager->pane("pgn")->isVisible);
    rig.post(NotificationName::workspaceTogglePane, QVariantMap{{"paneId", 5}}); // wrong type: ignored
    EXPECT_TRUE(rig.manager->pane("pgn")->isVisible);
}

TEST(LayoutCommands, ResetsByMode) {
    Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0), pane("pgn", DockSlot::center, 0)});
    rig.app->setColumnCount(2);
    rig.app->setBottomCollapsed(true);
    rig.post(NotificationName::workspaceResetLayout, QVariantMap{{"mode", "somethingElse"}});
    EXPECT_EQ(rig.app->columnCount(), 3);
    EXPECT_FALSE(rig.app->bottomCollapsed());
    EXPECT_DOUBLE_EQ(rig.app->leftColumnBoardFraction(), 0.72);
    EXPECT_EQ(rig.toggles.value("pgn"), rig.manager->pane("pgn")->isVisible);
    EXPECT_FALSE(rig.toggles.value("board")); // not among the resynchronised ids

    rig.app->setColumnCount(4);
    rig.app->setBottomCollapsed(true);
    rig.post(NotificationName::workspaceResetLayout, QVariantMap{{"mode", "boardOnly"}});
    EXPECT_DOUBLE_EQ(rig.app->leftColumnBoardFraction(), 0.98); // 1.0, limited by the setting's range
    EXPECT_EQ(rig.app->columnCount(), 4);
    EXPECT_TRUE(rig.app->bottomCollapsed());
    EXPECT_EQ(rig.toggles.value("pgn"), false);
}

TEST(LayoutCommands, SaveLayoutTrimsTheName) {
    Rig rig;
    const std::pair<const char*, std::optional<QString>> rows[] = {{"  Study \n", QString("Study")}, {"   ", std::nullopt}};
    for (const auto& [typed, saved] : rows) {
        TextPrompt::setHandler([typed = typed](const TextPrompt::Request& r) {
            EXPECT_EQ(r.placeholder, "Layout Name");
            return TextPrompt::Answer{0, QString::fromLatin1(typed)};
        });
        const auto before = rig.manager->savedLayouts().size();
        rig.post(NotificationName::workspaceSaveLayout);
        if (saved) {
            ASSERT_EQ(rig.manager->savedLayouts().size(), before + 1);
            EXPECT_TRUE(std::any_of(rig.manager->savedLayouts().begin(), rig.manager->savedLayouts().end(),
                                    [&](const SavedLayout& l) { return l.name == *saved; }));
        } else {
            EXPECT_EQ(rig.manager->savedLayouts().size(), before);
        }
    }
    TextPrompt::setHandler(nullptr);
}

TEST(BoardPinnedLeft, CoercesOnceAndKeepsAWidth) {
    PaneState board = pane("board", DockSlot::center, 2, false);
    board.heightFraction = 0.8;
    board.widthFraction = 0.4;
    Rig rig(std::vector<PaneState>{board, pane("pgn", DockSlot::center, 0)});
    int changes = 0;
    QObject::connect(rig.manager.get(), &PaneManager::panesChanged, [&] { ++changes; });
    rig.panes().coerceBoardPinnedLeft();
    auto b = rig.manager->pane("board");
    EXPECT_TRUE(b->isVisible);
    EXPECT_EQ(b->dockSlot, DockSlot::left);
    EXPECT_EQ(b->dockIndex, 0);
    EXPECT_EQ(b->heightFraction, 1.0);
    EXPECT_EQ(b->widthFraction, 0.4);
    EXPECT_EQ(changes, 1);
    rig.panes().coerceBoardPinnedLeft();
    EXPECT_EQ(changes, 1); // already correct: no write
}

} // namespace
