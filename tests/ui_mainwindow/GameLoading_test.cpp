#include "MainWindowTestSupport.h"

#include "pgn/PGNPlayback.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

ChessGame gameOf(const std::string& pgn, bool withMoves) {
    ChessGame g;
    g.white = "W";
    g.black = "B";
    g.pgn = pgn;
    if (withMoves) g.moves = PGNPlayback::moves(pgn);
    return g;
}

const std::string kGame20 =
    "[White \"W\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O "
    "9. h3 Nb8 10. d4 Nbd7 *";
const std::string kFenGame =
    "[White \"W\"]\n[Black \"B\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 2. Kd2 *";

QVariantMap positionAware(const ChessGame& g, QVariant ply) {
    QVariantMap m{{"game", QVariant::fromValue(g)}};
    if (ply.isValid()) m.insert("targetPly", ply);
    return m;
}

TEST(GameLoaded, PayloadTable) {
    struct Row {
        const char* name;
        std::string pgn;
        bool withMoves;
        QVariant ply;
        int expectedPly;
        int expectedTotal;
        std::string startFEN; // of ply 0
    };
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const Row rows[] = {
        {"negative target: start position", kGame20, true, -3, 0, 20, start},
        {"target past the end: last ply", kGame20, true, 500, 20, 20, start},
        {"moves read from the PGN text", kGame20, false, 7, 7, 20, start},
        {"FEN tag starts the line", kFenGame, false, 1, 1, 3, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        rig.app->setBoardDisplayMode(BoardDisplayMode::scratch);
        rig.post(NotificationName::gameLoaded, positionAware(gameOf(r.pgn, r.withMoves), r.ply));
        EXPECT_EQ(rig.game().currentPly(), r.expectedPly);
        EXPECT_EQ(rig.game().totalPly(), r.expectedTotal);
        EXPECT_FALSE(rig.game().currentGame());
        rig.game().jumpTo(0);
        EXPECT_EQ(rig.game().board().toFEN(), r.startFEN);
    }
}

TEST(GameLoaded, UnrecognisedPayloadsChangeNothing) {
    Rig rig;
    LogCapture log;
    rig.app->setBoardDisplayMode(BoardDisplayMode::scratch);
    rig.post(NotificationName::gameLoaded, positionAware(gameOf(kGame20, true), 4));
    const int ply = rig.game().currentPly();
    rig.post(NotificationName::gameLoaded, positionAware(gameOf(kGame20, true), QVariant())); // no targetPly
    rig.post(NotificationName::gameLoaded, positionAware(gameOf(kGame20, true), QString("3")));
    rig.post(NotificationName::gameLoaded, QVariant());
    EXPECT_EQ(rig.game().currentPly(), ply);
    EXPECT_EQ(log.count("gameLoaded notification with unknown format: "), 3);
    EXPECT_TRUE(log.has("unknown format: nil"));
}

TEST(GameLoaded, AlreadyAppliedOnlyDropsTheGame) {
    Rig rig;
    rig.app->setBoardDisplayMode(BoardDisplayMode::scratch);
    rig.post(NotificationName::gameLoaded, positionAware(gameOf(kGame20, true), 6));
    auto other = positionAware(gameOf(kFenGame, false), 1);
    other.insert("alreadyApplied", true);
    rig.post(NotificationName::gameLoaded, other);
    EXPECT_EQ(rig.game().currentPly(), 6);
    EXPECT_EQ(rig.game().totalPly(), 20);
}

TEST(GameLoaded, ActiveModeJumpsOnlyAfterTheLoad) {
    Rig rig;
    rig.app->setBoardDisplayMode(BoardDisplayMode::active);
    std::vector<std::pair<bool, int>> seen; // (loading, ply) at every ply change
    QObject::connect(&rig.game(), &GameViewModel::currentPlyChanged,
                     [&] { seen.emplace_back(rig.game().isPlaybackLoading(), rig.game().currentPly()); });
    rig.post(NotificationName::gameLoaded, positionAware(gameOf(kGame20, true), 12));
    ASSERT_TRUE(waitUntil([&] { return rig.game().currentPly() == 12; }));
    for (const auto& [loading, ply] : seen)
        if (ply == 12) EXPECT_FALSE(loading);
    EXPECT_EQ(rig.controller->gameLoading().pendingJumps(), 0u);
}

TEST(GameLoaded, SimpleScratchFormResetsOnlyAnEmptyBoard) {
    Rig rig;
    rig.app->setBoardDisplayMode(BoardDisplayMode::scratch);
    ChessGame empty;
    empty.white = "New";
    empty.black = "Game";
    rig.post(NotificationName::gameLoaded, positionAware(gameOf(kGame20, true), 5));
    LogCapture log;
    rig.post(NotificationName::gameLoaded, QVariant::fromValue(empty));
    EXPECT_TRUE(log.has("preserving position"));
    EXPECT_EQ(rig.game().totalPly(), 20);
    EXPECT_FALSE(rig.controller->gameLoading().shouldResetScratchBoard(empty));
    rig.game().startNewGame();
    EXPECT_TRUE(rig.controller->gameLoading().shouldResetScratchBoard(empty));
    rig.app->setTrainingIsActive(true);
    EXPECT_FALSE(rig.controller->gameLoading().shouldResetScratchBoard(empty));
}

TEST(CurrentPosition, RequestIsAnsweredAtOnce) {
    Rig rig;
    QVariant answer;
    NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(NotificationName::currentPositionResponse), rig.controller.get(),
                                                    [&](const Notification& n) { answer = n.object; });
    rig.post(NotificationName::requestCurrentPosition);
    const QVariantMap m = answer.toMap();
    EXPECT_EQ(m.value("currentPly").toInt(), 0);
    EXPECT_TRUE(m.value("moveHistory").value<std::vector<ChessMove>>().empty());
    EXPECT_EQ(m.size(), 2);
}

} // namespace
