// Slots, order, fractions, opening and closing columns, tab groups and the active pane.
#include "PanesTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::panestest;

namespace {

// A manager holding the board and then the given panes, added in order.
std::unique_ptr<PaneManager> withPanes(Scratch& s, const std::vector<PaneState>& panes) {
    s.noNamedLayouts();
    auto m = s.manager();
    m->resetToBoardOnlyLayout();
    for (const PaneState& p : panes) m->update(p);
    return m;
}

// A manager read from a "layout.json" holding the board and these panes (fractions kept as given
// where a column's add up to 1).
std::unique_ptr<PaneManager> fromFile(Scratch& s, std::vector<PaneState> panes, const std::vector<TabGroup>& groups = {}) {
    s.noNamedLayouts();
    panes.insert(panes.begin(), pane("board", DockSlot::left, 0));
    s.write(s.layoutPath(), layoutFile(panes, groups));
    return s.manager();
}

PaneState fractions(PaneState p, std::optional<double> width, std::optional<double> height) {
    p.widthFraction = width;
    p.heightFraction = height;
    return p;
}

QStringList visibleIds(const PaneManager& m, DockSlot slot) { return ids(m.panesOrGroups(slot, true)); }

} // namespace

TEST(PanePlacement, SlotItemsOrderByIndexThenGroupsThenIds) {
    Scratch s;
    auto m = withPanes(s, {pane("a", DockSlot::bottom, 2), pane("b", DockSlot::bottom, std::nullopt),
                           pane("c", DockSlot::bottom, 1), pane("x", DockSlot::bottom, 5), pane("y", DockSlot::bottom, 6)});
    ASSERT_TRUE(m->createTabGroup({"x", "y"}, DockSlot::bottom, 2));
    EXPECT_EQ(ids(m->slotItems(DockSlot::bottom)), (QStringList{"b", "c", "tabgroup-1", "a"}));
    EXPECT_EQ(visibleIds(*m, DockSlot::bottom), (QStringList{"b", "c", "tabgroup-1", "a"}));

    auto n = withPanes(s, {pane("early", DockSlot::left, -1)});
    EXPECT_EQ(ids(n->slotItems(DockSlot::left)), (QStringList{"board", "early"}));
}

TEST(PanePlacement, TheBoardIsNeverMovedAndNothingElseEntersTheLeftColumn) {
    Scratch s;
    auto m = withPanes(s, {pane("pgn", DockSlot::center, 0), pane("t1", DockSlot::center, 1), pane("t2", DockSlot::center, 2)});
    ASSERT_TRUE(m->createTabGroup({"t1", "t2"}, DockSlot::center, 1));
    for (DockSlot target : {DockSlot::left, DockSlot::right}) {
        LogCapture log;
        const auto before = m->panes();
        EXPECT_FALSE(m->reorderPane("board", 0, target));
        EXPECT_TRUE(log.has("[Reorder] Ignored: Attempt to move board"));
        EXPECT_EQ(m->panes(), before);
    }
    LogCapture log;
    EXPECT_FALSE(m->reorderPane("t1", 0, DockSlot::left));
    EXPECT_TRUE(log.has("[Reorder] Ignored: Attempt to move non-board pane (t1) into left column"));
    EXPECT_TRUE(m->tabGroups().empty()); // it had already left its group, which dissolved
    EXPECT_EQ(m->pane("t1")->dockSlot, DockSlot::center);
    EXPECT_FALSE(m->reorderPane("nobody", 0, DockSlot::center));
    EXPECT_TRUE(log.has("[Reorder] Failed: Pane nobody not found"));
}

TEST(PanePlacement, MovingAPaneBetweenColumnsRenumbersAndRescales) {
    Scratch s;
    auto m = fromFile(s, {fractions(pane("pgn", DockSlot::center, 0), 1, 0.5), fractions(pane("tree", DockSlot::center, 1), 1, 0.3),
                           fractions(pane("notes", DockSlot::center, 2), 1, 0.2), pane("r1", DockSlot::right, 0),
                           pane("r2", DockSlot::right, 1)});
    EXPECT_TRUE(m->reorderPane("pgn", 99, DockSlot::right));
    EXPECT_EQ(visibleIds(*m, DockSlot::right), (QStringList{"r1", "r2", "pgn"}));
    EXPECT_EQ(visibleIds(*m, DockSlot::center), (QStringList{"tree", "notes"}));
    EXPECT_EQ(m->pane("tree")->dockIndex, 0);
    EXPECT_EQ(m->pane("notes")->dockIndex, 1);
    EXPECT_DOUBLE_EQ(*m->pane("tree")->heightFraction, 0.6);
    EXPECT_DOUBLE_EQ(*m->pane("notes")->heightFraction, 0.4);

    // Emptying the center column moves the shown columns to the left.
    Scratch s2;
    auto n = withPanes(s2, {pane("pgn", DockSlot::center, 0), pane("r1", DockSlot::right, 0), pane("t1", DockSlot::tabs, 0)});
    EXPECT_TRUE(n->reorderPane("pgn", 0, DockSlot::right));
    EXPECT_EQ(visibleIds(*n, DockSlot::center), (QStringList{"pgn", "r1"}));
    EXPECT_EQ(visibleIds(*n, DockSlot::right), (QStringList{"t1"}));
    EXPECT_TRUE(visibleIds(*n, DockSlot::tabs).isEmpty());
}

TEST(PanePlacement, OpeningANewTopColumn) {
    Scratch s;
    auto full = withPanes(s, {pane("c", DockSlot::center, 0), pane("r", DockSlot::right, 0), pane("t", DockSlot::tabs, 0),
                              pane("new", DockSlot::bottom, 0)});
    const auto before = full->panes();
    EXPECT_FALSE(full->insertPaneAsTopColumn("new", DockSlot::center));
    EXPECT_EQ(full->panes(), before);
    EXPECT_FALSE(full->insertPaneAsTopColumn("new", DockSlot::left));
    EXPECT_FALSE(full->insertPaneAsTopColumn("new", DockSlot::bottom));
    EXPECT_FALSE(full->insertPaneAsTopColumn("board", DockSlot::center));

    Scratch s2;
    auto m = withPanes(s2, {pane("c", DockSlot::center, 0), pane("cHidden", DockSlot::center, 1, false),
                            pane("r", DockSlot::right, 0), pane("new", DockSlot::bottom, 0), pane("b2", DockSlot::bottom, 1)});
    EXPECT_TRUE(m->insertPaneAsTopColumn("new", DockSlot::center));
    EXPECT_EQ(visibleIds(*m, DockSlot::center), (QStringList{"new"}));
    EXPECT_EQ(visibleIds(*m, DockSlot::right), (QStringList{"c"}));
    EXPECT_EQ(visibleIds(*m, DockSlot::tabs), (QStringList{"r"}));
    EXPECT_EQ(m->pane("cHidden")->dockSlot, DockSlot::center); // hidden panes stay
    EXPECT_EQ(m->pane("new")->dockIndex, 0);
    EXPECT_EQ(m->pane("b2")->dockIndex, 0); // the bottom row closed the gap
}

TEST(PanePlacement, FractionRules) {
    Scratch s;
    auto m = withPanes(s, {fractions(pane("x", DockSlot::center, 0), 1, 0.5), fractions(pane("y", DockSlot::center, 1), 1, 0.5)});
    m->applyFractions(DockSlot::center, PaneDimension::height, {{"board", 5}, {"x", 1}, {"y", 3}});
    EXPECT_DOUBLE_EQ(*m->pane("x")->heightFraction, 0.25);
    EXPECT_DOUBLE_EQ(*m->pane("y")->heightFraction, 0.75);
    EXPECT_EQ(m->pane("board")->heightFraction, 1.0);
    const auto before = m->panes();
    m->applyFractions(DockSlot::center, PaneDimension::height, {{"x", -2}, {"y", 0}});
    EXPECT_EQ(m->panes(), before);

    struct Case {
        std::vector<std::optional<double>> widths;
        std::vector<double> expected;
    };
    const Case cases[] = {{{0.4, 0.6, std::nullopt}, {0.4, 0.6, 0}}, {{std::nullopt, std::nullopt, std::nullopt}, {1.0 / 3, 1.0 / 3, 1.0 / 3}}};
    for (const Case& c : cases) {
        Scratch sc;
        auto b = withPanes(sc, {fractions(pane("a", DockSlot::bottom, 0), c.widths[0], {}), fractions(pane("b", DockSlot::bottom, 1), c.widths[1], {}),
                                fractions(pane("c", DockSlot::bottom, 2), c.widths[2], {})});
        b->normalizeFractions(DockSlot::bottom);
        EXPECT_NEAR(*b->pane("a")->widthFraction, c.expected[0], 1e-12);
        EXPECT_NEAR(*b->pane("b")->widthFraction, c.expected[1], 1e-12);
        EXPECT_NEAR(*b->pane("c")->widthFraction, c.expected[2], 1e-12);
    }

    // A pane and a two-tab group: each of the three panes counts by itself.
    Scratch s3;
    PaneState t1 = fractions(pane("t1", DockSlot::center, 1), {}, 0.5), t2 = fractions(pane("t2", DockSlot::center, 1), {}, 0.5);
    t1.tabGroupId = t2.tabGroupId = QStringLiteral("g");
    auto g = fromFile(s3, {fractions(pane("p", DockSlot::center, 0), {}, 0.5), t1, t2},
                      {TabGroup{"g", DockSlot::center, 1, {"t1", "t2"}, "t1", {}, 0.5}});
    g->normalizeFractions(DockSlot::center);
    for (const char* id : {"p", "t1", "t2"}) EXPECT_NEAR(*g->pane(id)->heightFraction, 1.0 / 3, 1e-12) << id;
}

TEST(PanePlacement, CompactingEmptyColumns) {
    Scratch s;
    auto m = withPanes(s, {pane("hiddenC", DockSlot::center, 0, false)});
    const auto before = m->panes();
    EXPECT_FALSE(m->compactEmptyTopColumns());
    EXPECT_EQ(m->panes(), before);
    PaneState t = pane("t", DockSlot::tabs, 0);
    m->update(t); // update compacts by itself
    EXPECT_EQ(m->pane("t")->dockSlot, DockSlot::center);
    EXPECT_EQ(m->pane("hiddenC")->dockSlot, DockSlot::center);
}

TEST(PanePlacement, ActivePaneAndVisibilityQueries) {
    Scratch s;
    auto m = withPanes(s, {pane("a", DockSlot::center, 0), pane("h", DockSlot::center, 1, false), pane("m1", DockSlot::center, 2, false),
                           pane("m2", DockSlot::center, 3)});
    m->createTabGroup({"m1", "m2"}, DockSlot::center, 2);
    EXPECT_TRUE(m->isPaneEffectivelyVisible(*m->pane("m1")));
    EXPECT_FALSE(m->isPaneEffectivelyVisible(*m->pane("h")));
    m->setActivePaneId(QStringLiteral("board"));
    EXPECT_FALSE(m->activeWorkspacePane());
    m->setActivePaneId(QStringLiteral("h"));
    EXPECT_FALSE(m->canDetachActiveWorkspacePane());
    m->markPaneActive("a");
    EXPECT_EQ(m->activeWorkspacePane()->id, "a");
    m->markPaneActive("board");
    m->markPaneActive("nobody");
    EXPECT_EQ(m->activePaneId(), "a");
    EXPECT_FALSE(m->loadedLayoutColumnFractions().left);
}

TEST(PanePlacement, UpdatingAGroupMemberMovesTheGroup) {
    Scratch s;
    auto m = withPanes(s, {pane("a", DockSlot::center, 0), pane("b", DockSlot::center, 1), pane("c", DockSlot::bottom, 0)});
    m->createTabGroup({"a", "b"}, DockSlot::center, 0);
    PaneState a = *m->pane("a");
    a.dockSlot = DockSlot::bottom;
    a.dockIndex = 4;
    m->update(a);
    EXPECT_EQ(m->tabGroups()[0].dockSlot, DockSlot::bottom);
    EXPECT_EQ(m->pane("b")->dockSlot, DockSlot::bottom);
    EXPECT_EQ(m->pane("b")->dockIndex, 4);
}

TEST(PanePlacement, OpeningBookTabFollowsTheSideToMove) {
    Scratch s;
    std::vector<PaneState> panes;
    for (const char* id : {"openingBookWhite", "openingBookBlack", "w2", "b2", "third"}) panes.push_back(pane(id, DockSlot::center, 0));
    panes[2].kind = "openingBookWhite";
    panes[3].kind = "openingBookBlack";
    auto m = withPanes(s, panes);
    m->createTabGroup({"openingBookWhite", "openingBookBlack"}, DockSlot::center, 0);
    m->createTabGroup({"w2", "b2", "third"}, DockSlot::center, 1);
    m->autoSwitchOpeningBookTabIfNeeded(ChessColor::black, false);
    EXPECT_EQ(m->tabGroup("tabgroup-1")->activeTabId, "openingBookWhite");
    m->autoSwitchOpeningBookTabIfNeeded(ChessColor::black, true);
    EXPECT_EQ(m->tabGroup("tabgroup-1")->activeTabId, "openingBookBlack");
    EXPECT_EQ(m->tabGroup("tabgroup-2")->activeTabId, "w2"); // three members: left alone
    EXPECT_TRUE(m->isPaneKindVisible(PaneManager::openingBookKinds()));
    EXPECT_FALSE(m->isPaneKindVisible(PaneManager::analysisKinds()));
}

TEST(TabGroups, CreatingGroupsAndTheirIds) {
    Scratch s;
    auto m = fromFile(s, {fractions(pane("a", DockSlot::center, 0), 0.7, 0.4), fractions(pane("b", DockSlot::center, 1), 0.2, 0.6),
                          pane("c", DockSlot::center, 2), pane("d", DockSlot::center, 3)});
    const auto before = m->panes();
    EXPECT_FALSE(m->createTabGroup({"a"}, DockSlot::center, 0));
    EXPECT_FALSE(m->createTabGroup({"a", "board"}, DockSlot::center, 0));
    EXPECT_EQ(m->panes(), before);

    const auto g1 = m->createTabGroup({"a", "b"}, DockSlot::center, 0);
    ASSERT_TRUE(g1);
    EXPECT_EQ(g1->id, "tabgroup-1");
    EXPECT_EQ(g1->activeTabId, "a");
    EXPECT_EQ(g1->widthFraction, 0.7);
    EXPECT_EQ(g1->heightFraction, 0.4);
    EXPECT_EQ(m->pane("b")->heightFraction, 0.6); // members keep their own
    EXPECT_EQ(m->pane("a")->isActiveTab, true);
    EXPECT_EQ(m->pane("b")->isActiveTab, false);
    EXPECT_EQ(m->createTabGroup({"c", "d"}, DockSlot::center, 1)->id, "tabgroup-2");
    m->dissolveTabGroup("tabgroup-1");
    m->dissolveTabGroup("tabgroup-2");
    EXPECT_EQ(m->createTabGroup({"c", "a"}, DockSlot::center, 0)->id, "tabgroup-1");

    // A missing pane refuses the group, after the listed panes left their groups.
    EXPECT_FALSE(m->createTabGroup({"a", "ghost"}, DockSlot::center, 0));
    EXPECT_FALSE(m->pane("a")->tabGroupId);
    EXPECT_TRUE(m->tabGroups().empty());
}

TEST(TabGroups, AddingAndRemovingMembers) {
    Scratch s;
    auto m = withPanes(s, {pane("a", DockSlot::center, 0), pane("b", DockSlot::center, 1), pane("c", DockSlot::center, 2),
                           pane("d", DockSlot::center, 3), pane("e", DockSlot::center, 4)});
    m->createTabGroup({"a", "b"}, DockSlot::center, 0);
    m->addPaneToTabGroup("c", "tabgroup-1", 0);
    EXPECT_EQ(m->tabGroup("tabgroup-1")->paneIds, (QStringList{"c", "a", "b"}));
    EXPECT_EQ(m->pane("c")->tabIndexInGroup, 0);
    EXPECT_EQ(m->pane("a")->tabIndexInGroup, 1);
    EXPECT_EQ(m->pane("c")->isActiveTab, false);
    EXPECT_EQ(m->tabGroup("tabgroup-1")->activeTabId, "a");
    m->addPaneToTabGroup("c", "tabgroup-1", 99); // a member of three moves to the end
    EXPECT_EQ(m->tabGroup("tabgroup-1")->paneIds, (QStringList{"a", "b", "c"}));

    // A pane of another two-member group: that group dissolves first.
    m->createTabGroup({"d", "e"}, DockSlot::center, 1);
    m->addPaneToTabGroup("d", "tabgroup-1");
    EXPECT_FALSE(m->tabGroup("tabgroup-2"));
    EXPECT_FALSE(m->pane("e")->tabGroupId);
    EXPECT_EQ(m->tabGroup("tabgroup-1")->paneIds.last(), "d");

    // Removing the shown tab of four: the first remaining member is shown.
    m->removePaneFromTabGroup("a", "tabgroup-1");
    EXPECT_EQ(m->tabGroup("tabgroup-1")->activeTabId, "b");
    EXPECT_EQ(m->pane("b")->isActiveTab, true);
    EXPECT_FALSE(m->pane("a")->tabGroupId || m->pane("a")->tabIndexInGroup || m->pane("a")->isActiveTab);

    // Down to two, then a removal dissolves it; both stay at the group's place.
    m->removePaneFromTabGroup("c", "tabgroup-1");
    const std::int64_t index = m->tabGroup("tabgroup-1")->dockIndex;
    m->removePaneFromTabGroup("b", "tabgroup-1");
    EXPECT_TRUE(m->tabGroups().empty());
    for (const char* id : {"b", "d"}) {
        const PaneState p = *m->pane(id);
        EXPECT_FALSE(p.tabGroupId || p.tabIndexInGroup || p.isActiveTab) << id;
        EXPECT_EQ(p.dockSlot, DockSlot::center);
        EXPECT_TRUE(p.dockIndex == index || p.dockIndex.has_value());
    }

    // A member of a two-member group added to the same group: dissolved, nothing added.
    m->createTabGroup({"a", "b"}, DockSlot::center, 0);
    m->addPaneToTabGroup("a", "tabgroup-1");
    EXPECT_TRUE(m->tabGroups().empty());
}

TEST(TabGroups, ShownTabActivePaneAndCycling) {
    Scratch s;
    auto m = withPanes(s, {pane("h1", DockSlot::center, 0, false), pane("h2", DockSlot::center, 1, false), pane("a", DockSlot::center, 2),
                           pane("b", DockSlot::center, 3), pane("c", DockSlot::center, 4), pane("z", DockSlot::center, 5)});
    m->createTabGroup({"h1", "h2"}, DockSlot::center, 0);
    m->createTabGroup({"a", "b", "c"}, DockSlot::center, 1);
    m->setActivePaneId(std::nullopt);
    m->setActiveTab("z", "tabgroup-2"); // not a member
    EXPECT_FALSE(m->activePaneId());
    m->setActiveTab("c", "tabgroup-2");
    EXPECT_EQ(m->activePaneId(), "c");
    EXPECT_TRUE(m->cycleToNextTab());
    EXPECT_EQ(m->tabGroup("tabgroup-2")->activeTabId, "a");
    EXPECT_EQ(m->tabGroup("tabgroup-1")->activeTabId, "h1");
    EXPECT_TRUE(m->cycleToPreviousTab());
    EXPECT_EQ(m->tabGroup("tabgroup-2")->activeTabId, "c");
    EXPECT_EQ(m->pane("c")->isActiveTab, true);
    EXPECT_EQ(m->pane("a")->isActiveTab, false);
}

TEST(TabGroups, CyclingStopsAtAGroupWhoseShownTabIsNotAMember) {
    Scratch s;
    s.noNamedLayouts();
    std::vector<PaneState> panes{pane("board", DockSlot::left, 0), pane("a", DockSlot::center, 0), pane("b", DockSlot::center, 0),
                                 pane("c", DockSlot::center, 1), pane("d", DockSlot::center, 1)};
    s.write(s.layoutPath(), layoutFile(panes, {TabGroup{"g1", DockSlot::center, 0, {"a", "b"}, "zzz", {}, {}},
                                               TabGroup{"g2", DockSlot::center, 1, {"c", "d"}, "c", {}, {}}}));
    auto m = s.manager();
    EXPECT_FALSE(m->cycleToNextTab());
    EXPECT_FALSE(m->cycleToPreviousTab());
    EXPECT_EQ(m->tabGroup("g2")->activeTabId, "c");
}

TEST(TabGroups, MembersWithoutTabIndexKeepTheirOrder) {
    Scratch s;
    s.noNamedLayouts();
    PaneState x = pane("x", DockSlot::tabs, 0), y = pane("y", DockSlot::tabs, 0);
    x.tabGroupId = y.tabGroupId = QStringLiteral("solo");
    s.write(s.layoutPath(), layoutFile({pane("board", DockSlot::left, 0), y, x}));
    auto m = s.manager();
    const auto members = m->panesInGroup("solo");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].id, "y");
    EXPECT_EQ(members[1].id, "x");
}
