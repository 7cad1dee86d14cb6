#include "MainWindowTestSupport.h"

#include "pgn/PGNPlayback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

void loadGame(Rig& rig, const std::string& pgn) {
    ChessGame g;
    g.white = "W";
    g.black = "B";
    g.pgn = "[White \"W\"]\n[Black \"B\"]\n\n" + pgn;
    g.moves = PGNPlayback::moves(g.pgn);
    rig.game().loadForPlayback(g);
}

// Every posting of one notification, with the time it arrived.
struct Seen {
    std::vector<std::pair<QVariant, qint64>> posts;
    QElapsedTimer clock;
    QObject context;
    explicit Seen(const char* name) {
        clock.start();
        NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name), &context,
                                                        [this](const Notification& n) { posts.push_back({n.object, clock.elapsed()}); });
    }
    ~Seen() { NotificationCenter::defaultCenter().removeObservers(&context); }
};

TEST(GameCommands, OnlyTheWorkspacesActionsInTheObjectAct) {
    struct Row {
        const char* name;
        QVariant object;
        QVariantMap userInfo;
        bool setup, videoSheet, headerLater;
    };
    const QVariantMap inInfo{{"action", "setupPosition"}};
    const Row rows[] = {
        {"setupPosition", QVariantMap{{"action", "setupPosition"}}, {}, true, false, false},
        {"saveVideo opens at once", QVariantMap{{"action", "saveVideo"}}, {}, false, true, false},
        {"editHeader opens later", QVariantMap{{"action", "editHeader"}}, {}, false, false, true},
        {"notation pane's own action", QVariantMap{{"action", "truncateAfterCurrent"}}, {}, false, false, false},
        {"action in the user info", QVariant(), inInfo, false, false, false},
        {"action of another case", QVariantMap{{"action", "SetupPosition"}}, {}, false, false, false},
        {"object of another type", QStringLiteral("setupPosition"), {}, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0), pane("pgn", DockSlot::center, 0)});
        loadGame(rig, "1. e4 e5 2. Nf3 *");
        rig.post(NotificationName::chessGameChanged, r.object, r.userInfo);
        EXPECT_EQ(rig.app->isPositionSetupMode(), r.setup);
        EXPECT_EQ(rig.controller->boardActions().showBoardVideoExport(), r.videoSheet);
        EXPECT_FALSE(rig.controller->isEditingHeader()); // never at once
        if (r.headerLater) EXPECT_TRUE(waitUntil([&] { return rig.controller->isEditingHeader(); }, 2000));
        else {
            QTest::qWait(WorkspaceController::kPerformDelayMs + 50);
            EXPECT_FALSE(rig.controller->isEditingHeader());
        }
        EXPECT_EQ(rig.game().totalPly(), 3); // no command touched the moves
    }
}

TEST(GameCommands, CopyFENAndShowConsole) {
    Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0), pane("pgn", DockSlot::center, 0)});
    loadGame(rig, "1. e4 *");
    rig.game().jumpTo(1);
    const QString fen = QString::fromStdString(rig.game().board().toFEN());
    ASSERT_TRUE(fen.startsWith("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b"));
    QGuiApplication::clipboard()->setText("before");
    rig.post(NotificationName::chessGameChanged, QVariantMap{{"action", "copyFEN"}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), fen);

    rig.post(NotificationName::chessEngineStatusChanged, QVariantMap{{"action", "showconsole"}});
    EXPECT_FALSE(rig.manager->pane("analysis") && rig.manager->pane("analysis")->isVisible);
    rig.post(NotificationName::chessEngineStatusChanged, QVariantMap{{"action", "showConsole"}});
    ASSERT_TRUE(rig.manager->pane("analysis"));
    EXPECT_TRUE(rig.manager->pane("analysis")->isVisible);
}

TEST(AssistantRequests, ChatFirstThenOnePerformWithTheSameObject) {
    struct Row {
        const char* request;
        const char* perform;
    };
    const Row rows[] = {{NotificationName::aiRunSkillRequest, NotificationName::aiRunSkillPerform},
                        {NotificationName::aiDescribePositionRequest, NotificationName::aiDescribePositionPerform}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.request);
        Rig rig(std::vector<PaneState>{pane("board", DockSlot::left, 0), pane("pgn", DockSlot::center, 0)});
        Seen perform(r.perform);
        const QVariantMap object{{"skill", "endgame"}, {"depth", 3}};
        rig.post(r.request, object);
        ASSERT_TRUE(rig.manager->pane("chat"));
        EXPECT_TRUE(rig.manager->pane("chat")->isVisible); // before the perform
        EXPECT_TRUE(perform.posts.empty());
        ASSERT_TRUE(waitUntil([&] { return !perform.posts.empty(); }, 2000));
        EXPECT_EQ(perform.posts.front().first, QVariant(object));
        EXPECT_GE(perform.posts.front().second, WorkspaceController::kPerformDelayMs - 10);
        QTest::qWait(200);
        EXPECT_EQ(perform.posts.size(), 1u);
    }
}

TEST(Toolbar, FlipPostsTheFlipOnce) {
    Rig rig;
    Seen flipped(NotificationName::chessBoardFlipped);
    const bool before = rig.app->isBoardFlipped();
    rig.controller->flipBoard();
    EXPECT_NE(rig.app->isBoardFlipped(), before);
    EXPECT_EQ(flipped.posts.size(), 1u);
}

} // namespace
