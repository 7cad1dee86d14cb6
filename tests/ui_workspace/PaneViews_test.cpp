// Pane content by kind, tab groups on screen, and the arrow keys.
#include "WorkspaceTestSupport.h"

#include "ui/workspace/ArrowKeyNavigation.h"
#include "ui/workspace/PaneStack.h"
#include "ui/workspace/TabbedPaneViews.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::workspacetest;

namespace {

PaneContentView* viewFor(Rig& r, const char* id, const char* kind, bool detached) {
    PaneState p = pane(id, DockSlot::right, 0);
    p.kind = kind;
    p.title = QStringLiteral("Title of ") + id;
    const PanePresentationContext context{p.id, p.dockSlot, detached};
    return r.ws->views().view(p, context, (detached ? QStringLiteral("Unknown pane type: ") : QStringLiteral("Unknown pane: ")) + p.kind);
}

TabbedPaneContainer* groupWidget(Rig& r, DockSlot slot, const QString& id) {
    return qobject_cast<TabbedPaneContainer*>(r.dock->stack(slot)->itemWidget(id));
}

} // namespace

TEST(PaneViews, EachKindShowsItsViewOrPlaceholder) {
    Rig r;
    struct Case {
        const char* id;
        const char* kind;
        bool detached;
        const char* placeholder; // the placeholder's title, or null for the unknown-kind view
        const char* unknown;
    };
    const Case cases[] = {
        {"p1", "pgn", false, "Title of p1", nullptr},
        {"p2", " board\n", false, "Title of p2", nullptr},
        {"p3", "dbFavorites", false, "Database Favorites (deprecated)", nullptr},
        {"p4", "engineVsEngine", false, "No active game", nullptr},
        {"p5", "Board", false, nullptr, "Unknown pane: Board"},
        {"p6", "Board", true, nullptr, "Unknown pane type: Board"},
        {"p7", "", false, nullptr, "Unknown pane: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PaneContentView* view = viewFor(r, c.id, c.kind, c.detached);
        if (c.placeholder) {
            auto* placeholder = qobject_cast<PanePlaceholder*>(view->content());
            ASSERT_TRUE(placeholder);
            EXPECT_EQ(placeholder->title(), QString::fromUtf8(c.placeholder));
        } else {
            auto* unknown = qobject_cast<UnknownPaneView*>(view->content());
            ASSERT_TRUE(unknown);
            EXPECT_EQ(unknown->message(), c.unknown);
        }
    }
    auto* vs = qobject_cast<PanePlaceholder*>(viewFor(r, "p4", "engineVsEngine", false)->content());
    EXPECT_EQ(vs->subtitle(), "Use Game \u2192 Play Engine vs Engine... to start");
    // A kind without its view says that it is missing, not just its name.
    auto* unbuilt = qobject_cast<PanePlaceholder*>(viewFor(r, "p2", " board\n", false)->content());
    EXPECT_EQ(unbuilt->subtitle(), PanePlaceholder::notBuiltCaption());
    EXPECT_TRUE(qobject_cast<PanePlaceholder*>(viewFor(r, "p3", "dbFavorites", false)->content())->subtitle().isEmpty());

    // A registered view replaces its kind's placeholder and gets the presentation context.
    PanePresentationContext seen;
    r.ws->registry().registerView("features", [&seen](const PaneViewRequest& request) {
        seen = request.context;
        return static_cast<QWidget*>(new QLabel("features view"));
    });
    PaneContentView* features = viewFor(r, "f", "features", true);
    EXPECT_TRUE(qobject_cast<QLabel*>(features->content()));
    EXPECT_TRUE(seen.isDetached);
    EXPECT_EQ(seen.paneID, "f");
    EXPECT_FALSE(r.ws->registry().placeholderKinds().contains("features"));
    EXPECT_EQ(r.ws->registry().placeholderKinds().size(), 29); // 31 kinds, less "dbFavorites" and "features"
}

TEST(PaneViews, TheSameViewFollowsItsPaneWherever) {
    Rig r;
    PaneContentView* docked = viewFor(r, "x", "Kind", false);
    QSignalSpy spy(docked, &PaneContentView::presentationContextChanged);
    PaneContentView* detached = viewFor(r, "x", "Kind", true);
    EXPECT_EQ(docked, detached);
    EXPECT_EQ(qobject_cast<UnknownPaneView*>(detached->content())->message(), "Unknown pane type: Kind");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(r.ws->views().createdCount(), 1);
    PaneContentView* other = viewFor(r, "x", "pgn", false); // another kind is another view
    EXPECT_EQ(other, docked);
    EXPECT_TRUE(qobject_cast<PanePlaceholder*>(other->content()));
}

TEST(TabViews, BarButtonsAndMenus) {
    Rig r;
    r.show();
    r.manager->createTabGroup({"pgn", "openingTree"}, DockSlot::center, 0);
    Rig::settle();
    TabbedPaneContainer* two = groupWidget(r, DockSlot::center, "tabgroup-1");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->tabBar()->height(), 32);
    const auto& buttons = two->tabBar()->buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0]->isActive());
    EXPECT_FALSE(buttons[1]->isActive());
    EXPECT_DOUBLE_EQ(buttons[0]->titlePointSize(), 11);
    EXPECT_EQ(two->shownContent(), r.ws->views().existing("pgn"));
    QMenu* menu = buttons[0]->buildContextMenu(); // owned by its tab
    const QList<QAction*> actions = menu->actions();
    QStringList texts;
    for (QAction* a : actions)
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Close Tab", "Close Other Tabs", "Extract to Separate Pane"}));
    EXPECT_FALSE(actions[2]->isEnabled()); // two tabs are not enough

    // A tap on the second tab shows it and makes it the active pane.
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(10, 10));
    Rig::settle();
    EXPECT_EQ(r.manager->tabGroup("tabgroup-1")->activeTabId, "openingTree");
    EXPECT_EQ(r.manager->activePaneId(), "openingTree");
    EXPECT_EQ(groupWidget(r, DockSlot::center, "tabgroup-1")->shownContent(), r.ws->views().existing("openingTree"));

    // Closing either tab of two dissolves the group; both panes stay in the slot.
    TabButton* first = groupWidget(r, DockSlot::center, "tabgroup-1")->tabBar()->buttons()[0];
    QTest::mouseMove(first, first->rect().center());
    QTest::mouseClick(first, Qt::LeftButton, {}, first->closeButtonRect().center());
    Rig::settle();
    EXPECT_TRUE(r.manager->tabGroups().empty());
    EXPECT_EQ(ids(r.manager->panesOrGroups(DockSlot::center, true)).size(), 2);

    r.env->setInterfaceFontScale(1.5);
    r.manager->createTabGroup({"pgn", "openingTree", "analysis"}, DockSlot::center, 0);
    Rig::settle();
    TabbedPaneContainer* three = groupWidget(r, DockSlot::center, "tabgroup-1");
    ASSERT_TRUE(three);
    EXPECT_DOUBLE_EQ(three->tabBar()->buttons()[0]->titlePointSize(), 16.5);
    EXPECT_EQ(three->tabBar()->height(), 32);
    QMenu* menu3 = three->tabBar()->buttons()[0]->buildContextMenu();
    QAction* closeOthers = menu3->actions()[2];
    ASSERT_TRUE(closeOthers->isEnabled());
    closeOthers->trigger();
    Rig::settle();
    EXPECT_TRUE(r.manager->tabGroups().empty());
    for (const char* id : {"pgn", "openingTree", "analysis"}) EXPECT_FALSE(r.manager->pane(id)->tabGroupId) << id;
}

TEST(TabViews, ExtractingTheShownTabShowsTheFirstRemaining) {
    Rig r;
    r.show();
    r.manager->createTabGroup({"pgn", "openingTree", "analysis"}, DockSlot::center, 0);
    r.manager->setActiveTab("openingTree", "tabgroup-1");
    Rig::settle();
    TabButton* shownTab = groupWidget(r, DockSlot::center, "tabgroup-1")->tabBar()->buttons()[1];
    ASSERT_TRUE(shownTab->isActive());
    QMenu* menu = shownTab->buildContextMenu();
    menu->actions()[4]->trigger(); // "Extract to Separate Pane"
    Rig::settle();
    EXPECT_EQ(r.manager->tabGroup("tabgroup-1")->activeTabId, "pgn");
    EXPECT_FALSE(r.manager->pane("openingTree")->tabGroupId);
}

TEST(TabViews, DraggingATabAnnouncesThePane) {
    Rig r;
    r.show();
    r.manager->createTabGroup({"pgn", "openingTree"}, DockSlot::center, 0);
    Rig::settle();
    QString draggedPayload;
    bool activeDuringDrag = false;
    std::optional<QString> draggedDuringDrag;
    setPaneDragRunner([&](QWidget*, const QString& paneId, const QString&) {
        draggedPayload = paneId;
        activeDuringDrag = r.env->isLayoutInteractionActive();
        draggedDuringDrag = r.controller().draggedPaneId();
    });
    TabButton* tab = groupWidget(r, DockSlot::center, "tabgroup-1")->tabBar()->buttons()[1];
    QTest::mousePress(tab, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(tab, QPoint(60, 25));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 25), tab->mapToGlobal(QPointF(60, 25)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab, &move);
    setPaneDragRunner(nullptr);
    EXPECT_EQ(draggedPayload, "openingTree");
    EXPECT_TRUE(activeDuringDrag);
    EXPECT_EQ(draggedDuringDrag, "openingTree");
    // The drag ended without a drop: nothing is left dragging.
    EXPECT_FALSE(r.controller().draggedPaneId());
    EXPECT_FALSE(r.env->isLayoutInteractionActive());
}

TEST(ArrowKeys, StepTheGameUnlessTextIsEdited) {
    QWidget window;
    auto* plain = new QWidget(&window);
    auto* line = new QLineEdit(&window);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    auto* notes = new QPlainTextEdit(&window);
    auto* spin = new QSpinBox(&window);
    auto* combo = new QComboBox(&window);
    auto* editableCombo = new QComboBox(&window);
    editableCombo->setEditable(true);
    struct Case {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Case cases[] = {
        {"plain widget, left", plain, Qt::Key_Left, {}, -1},
        {"plain widget, right", plain, Qt::Key_Right, {}, 1},
        {"no focus", nullptr, Qt::Key_Right, {}, 1},
        {"shift is allowed", plain, Qt::Key_Right, Qt::ShiftModifier, 1},
        {"control", plain, Qt::Key_Right, Qt::ControlModifier, 0},
        {"alt", plain, Qt::Key_Left, Qt::AltModifier, 0},
        {"meta", plain, Qt::Key_Left, Qt::MetaModifier, 0},
        {"other key", plain, Qt::Key_Up, {}, 0},
        {"line edit", line, Qt::Key_Left, {}, 0},
        {"read-only line edit", readOnly, Qt::Key_Left, {}, -1},
        {"text editor", notes, Qt::Key_Right, {}, 0},
        {"text editor's viewport", notes->viewport(), Qt::Key_Right, {}, 0},
        {"spin box", spin, Qt::Key_Right, {}, 0},
        {"combo box", combo, Qt::Key_Right, {}, 1},
        {"editable combo box", editableCombo, Qt::Key_Right, {}, 0},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(arrowKeyStep(event, c.focus), c.step) << c.name;
    }

    // Installed on the application, it swallows the keys it uses.
    std::vector<int> steps;
    ArrowKeyNavigator navigator([&](int step) { steps.push_back(step); });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Right);
    QTest::keyClick(plain, Qt::Key_Left);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Left);
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));
}
