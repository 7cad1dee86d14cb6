// Saving, recalling, deleting and resetting named layouts.
#include "PanesTestSupport.h"

#include "platform/NotificationCenter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::panestest;

namespace {

SavedLayout named(const QString& name, std::vector<PaneState> panes, bool withDetached = true) {
    SavedLayout l;
    l.id = name + "-id";
    l.name = name;
    l.panes = std::move(panes);
    if (withDetached) l.detachedPanes = std::vector<DetachedPaneState>{};
    l.createdAt = l.modifiedAt = 700000000;
    return l;
}

// Collects the "workspaceLoadLayout" notifications while it lives.
struct LoadNotifications {
    LoadNotifications() {
        id = NotificationCenter::defaultCenter().addObserver(NotificationName::workspaceLoadLayout, nullptr,
                                                              [this](const Notification& n) { objects.push_back(n.object); });
    }
    ~LoadNotifications() { NotificationCenter::defaultCenter().removeObserver(id); }
    NotificationCenter::ObserverId id;
    std::vector<QVariant> objects;
};

} // namespace

TEST(NamedLayouts, SavingUnderANameReplacesEveryLayoutOfThatName) {
    Scratch s;
    auto m = s.manager();
    m->setPaneHeightFractions(std::map<QString, double>{{"pgn", 0.4}});
    m->saveCurrentLayoutWithName("Work");
    const SavedLayout first = m->savedLayouts().back();
    s.advance(1500);
    m->saveCurrentLayoutWithName("Work");
    ASSERT_EQ(m->savedLayouts().size(), 2u);
    const SavedLayout& second = m->savedLayouts().back();
    EXPECT_EQ(second.name, "Work");
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.id.size(), 36);
    EXPECT_EQ(second.id, second.id.toUpper());
    EXPECT_GT(second.createdAt, first.createdAt);
    EXPECT_EQ(second.panes, m->panes());
    ASSERT_TRUE(second.detachedPanes);
    EXPECT_TRUE(second.detachedPanes->empty());
    EXPECT_EQ(second.paneHeightFractions, first.paneHeightFractions);
    EXPECT_FALSE(second.leftColumnFrac || second.bottomRowFrac || second.leftColumnBoardSplit);
    EXPECT_EQ(decodeSavedLayouts(s.read(s.savedLayoutsPath())), m->savedLayouts());

    // Recalled, it brings no column fractions.
    m->loadLayoutByName("Work");
    EXPECT_EQ(m->loadedLayoutColumnFractions(), LayoutColumnFractions{});
    m->loadLayoutByName("Default");
    EXPECT_EQ(m->loadedLayoutColumnFractions(), (LayoutColumnFractions{0.35, {}, {}, {}, 0.3, 0.72}));
}

TEST(NamedLayouts, RecallMergesTheFactoryLayoutAndPostsTheLayout) {
    Scratch s;
    PaneState tree = pane("openingTree", DockSlot::right, 0);
    tree.title = "Opening Tree";
    tree.tabGroupId = "stale";
    PaneState extra = pane("x", DockSlot::right, 1);
    std::vector<PaneState> panes{tree, extra};
    SavedLayout legacy = named("Legacy", panes, false);
    s.write(s.savedLayoutsPath(), encodeSavedLayouts({named("Default", {}), legacy}));
    auto m = s.manager();
    LoadNotifications seen;
    LogCapture log;
    m->loadLayoutByName("Legacy");
    EXPECT_TRUE(log.has("Loading layout: Legacy (detached panes: legacy)"));
    EXPECT_FALSE(m->loadedLayoutDetachedPanes());
    EXPECT_EQ(m->panes().size(), 29u);
    EXPECT_EQ(m->panes().back().id, "x");
    EXPECT_EQ(m->pane("openingTree")->title, "Zuvezozira Diroriz");
    EXPECT_FALSE(m->pane("openingTree")->tabGroupId);
    const auto scoresheet = m->pane("scoresheet");
    ASSERT_TRUE(scoresheet);
    EXPECT_FALSE(scoresheet->isVisible);
    ASSERT_EQ(seen.objects.size(), 1u);
    EXPECT_EQ(seen.objects[0].value<SavedLayout>().name, "Legacy");
    EXPECT_EQ(m->loadedLayoutName(), "Legacy");
    EXPECT_TRUE(m->wasLoadedFromSavedLayout());
    EXPECT_EQ(decodeLayoutData(s.read(s.layoutPath())).panes, m->panes()); // saved at once
}

TEST(NamedLayouts, RecallingAMissingNameChangesNothing) {
    Scratch s;
    s.noNamedLayouts();
    auto m = s.manager();
    ASSERT_FALSE(m->wasLoadedFromSavedLayout());
    const auto before = m->panes();
    LogCapture log;
    m->loadLayoutByName("Nope");
    EXPECT_TRUE(log.has("Layout 'Nope' not found"));
    EXPECT_EQ(m->panes(), before);
    EXPECT_FALSE(m->wasLoadedFromSavedLayout());
}

TEST(NamedLayouts, ResettingDefaultToTheFactoryLayout) {
    {
        Scratch s;
        s.write(s.savedLayoutsPath(), encodeSavedLayouts({named("Work", {pane("x", DockSlot::center, 0)})}));
        auto m = s.manager();
        m->resetDefaultSavedLayoutToFactory();
        ASSERT_EQ(m->savedLayouts().size(), 2u);
        EXPECT_EQ(m->savedLayouts()[0].name, "Default");
        EXPECT_EQ(s.defaults->string("paneManager_autoLoadLayoutName"), "Default");
        EXPECT_EQ(m->loadedLayoutName(), "Default");
    }
    {
        Scratch s;
        SavedLayout mine = named("Default", {pane("x", DockSlot::center, 0)});
        mine.bottomRowFrac = 0.5;
        s.write(s.savedLayoutsPath(), encodeSavedLayouts({named("Work", {}), mine}));
        auto m = s.manager();
        s.advance(5000);
        m->resetDefaultSavedLayoutToFactory();
        const SavedLayout& reset = m->savedLayouts()[1];
        EXPECT_EQ(reset.id, "Default-id");
        EXPECT_EQ(reset.createdAt, 700000000);
        EXPECT_GT(reset.modifiedAt, 700000000);
        EXPECT_EQ(reset.panes, PaneManager::defaultLayout());
        EXPECT_EQ(reset.bottomRowFrac, 0.3);
        EXPECT_FALSE(m->pane("x"));
    }
}

TEST(NamedLayouts, ResetsForgetTheRecalledLayout) {
    Scratch s;
    auto m = s.manager();
    ASSERT_TRUE(m->wasLoadedFromSavedLayout());
    LoadNotifications seen;
    m->resetToBoardOnlyLayout();
    ASSERT_EQ(m->panes().size(), 1u);
    EXPECT_EQ(m->panes()[0], PaneManager::boardOnlyLayout()[0]);
    EXPECT_TRUE(m->tabGroups().empty());
    EXPECT_FALSE(m->wasLoadedFromSavedLayout());
    ASSERT_EQ(seen.objects.size(), 1u);
    EXPECT_FALSE(seen.objects[0].isValid());
    m->resetLayout();
    EXPECT_EQ(m->panes(), PaneManager::defaultLayout());
    EXPECT_EQ(seen.objects.size(), 1u); // no notification
    EXPECT_EQ(m->loadedLayoutColumnFractions(), LayoutColumnFractions{});
}

TEST(NamedLayouts, DeletingRewritesTheFileEvenWhenNothingMatches) {
    Scratch s;
    auto m = s.manager();
    QFile::remove(s.savedLayoutsPath());
    m->deleteLayout("Nope");
    EXPECT_EQ(decodeSavedLayouts(s.read(s.savedLayoutsPath())).size(), 1u);
    m->saveCurrentLayoutWithName("A");
    m->saveCurrentLayoutWithName("B");
    m->deleteLayout("A");
    ASSERT_EQ(m->savedLayouts().size(), 2u);
    EXPECT_EQ(m->savedLayouts()[1].name, "B");
}
