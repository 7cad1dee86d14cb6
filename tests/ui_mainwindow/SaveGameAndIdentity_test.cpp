#include "MainWindowTestSupport.h"

#include "panes/DockController.h"
#include "pgn/PGNPlayback.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

TEST(SaveGameToDatabase, AddedThenAlreadyPresent) {
    Rig rig;
    Alerts alerts;
    rig.app->setBoardDisplayMode(BoardDisplayMode::scratch);
    ChessGame game;
    game.white = "Anna";
    game.black = "Boris";
    game.pgn = "[White \"Anna\"]\n[Black \"Boris\"]\n\n1. d4 d5 2. c4 *";
    game.moves = PGNPlayback::moves(game.pgn);
    rig.app->setScratchGame(game);
    rig.post(NotificationName::saveGameToDatabase);
    ASSERT_TRUE(waitUntil([&] { return alerts.shown.size() == 1; }, 15000));
    EXPECT_TRUE(alerts.shown[0].messageText.startsWith("Added to ")) << alerts.shown[0].messageText.toStdString();
    EXPECT_TRUE(alerts.shown[0].informativeText.startsWith("The current scratch game was added to "));
    EXPECT_EQ(alerts.shown[0].icon, QMessageBox::Information);

    ChessGame copy = game;
    copy.id = Uuid::random(); // the same game again, as another record
    rig.app->setScratchGame(copy);
    rig.post(NotificationName::saveGameToDatabase);
    ASSERT_TRUE(waitUntil([&] { return alerts.shown.size() == 2; }, 15000));
    EXPECT_EQ(alerts.shown[1].messageText, "Already in Database");
}

TEST(PaneLayoutIdentity, WhatCountsAsAChange) {
    std::vector<PaneState> base{pane("b", DockSlot::center, 1), pane("a", DockSlot::left, 0)};
    base[0].widthFraction = 0.0;
    const auto ids = paneLayoutChangeIdentifiers(base);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].id, "a"); // sorted by id
    struct Row {
        const char* name;
        std::function<void(std::vector<PaneState>&)> change;
        bool differs;
    };
    const Row rows[] = {
        {"title", [](auto& p) { p[0].title = "x"; }, false},
        {"kind", [](auto& p) { p[0].kind = "x"; }, false},
        {"active tab", [](auto& p) { p[0].isActiveTab = true; }, false},
        {"order", [](auto& p) { std::swap(p[0], p[1]); }, false},
        {"width 0 to -0", [](auto& p) { p[0].widthFraction = -0.0; }, false},
        {"width to absent", [](auto& p) { p[0].widthFraction.reset(); }, true},
        {"slot", [](auto& p) { p[0].dockSlot = DockSlot::right; }, true},
        {"index", [](auto& p) { p[0].dockIndex = 2; }, true},
        {"hidden", [](auto& p) { p[0].isVisible = false; }, true},
        {"tab group", [](auto& p) { p[0].tabGroupId = QString("G"); }, true},
        {"pane added", [](auto& p) { p.push_back(pane("c", DockSlot::right, 0)); }, true},
    };
    for (const Row& r : rows) {
        auto changed = base;
        r.change(changed);
        EXPECT_EQ(paneLayoutChangeIdentifiers(changed) != ids, r.differs) << r.name;
    }
}

} // namespace
