#include <gtest/gtest.h>

#include "boardmodel/BoardController.h"
#include "boardmodel/InMemoryBoardHost.h"
#include "game/GameViewModel.h"
#include "game/InMemoryGameHosts.h"
#include "platform/NotificationCenter.h"

using namespace velmora;

namespace {

ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }

// A board of 400 px: squares are 50 px, a1 at the bottom left.
struct Fixture {
    InMemoryGameAppState app;
    GameViewModel game{&app};
    InMemoryBoardHost host;
    InMemoryBoardAnalysis analysis;
    BoardController board{game, host, &analysis};

    Fixture() {
        host.update({}, [](auto& v) { v.showBoardCoordinates = false; });
        board.computeLayout(424, 400, 1);
    }
    QPointF at(const char* square) const {
        const auto s = sq(square);
        return QPointF(s.file * 50 + 25, (7 - s.rank) * 50 + 25);
    }
    void click(const char* square, BoardModifiers m = {}) {
        board.pointerPressed(at(square));
        board.pointerReleased(at(square), m);
    }
    void drag(const char* from, const char* to, BoardModifiers m = {}) {
        board.pointerPressed(at(from));
        board.pointerMoved((at(from) + at(to)) / 2, m);
        board.pointerMoved(at(to), m);
        board.pointerReleased(at(to), m);
    }
    void post(const char* name, const char* square, QVariantMap info = {}) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), QVariant::fromValue(sq(square)), info);
    }
};

}  // namespace

TEST(BoardPointer, ClickClickPlaysAndJitterDoesNotPickUp) {
    Fixture f;
    ASSERT_DOUBLE_EQ(f.board.layout().boardSize, 400);
    f.board.pointerPressed(f.at("e2"));
    f.board.pointerMoved(f.at("e2") + QPointF(1, 0), {});  // a steady hand
    f.board.pointerReleased(f.at("e2") + QPointF(1, 0), {});
    EXPECT_EQ(f.game.selectedSquare(), sq("e2"));
    f.click("e4");
    EXPECT_EQ(f.game.board().piece(sq("e4"))->type, PieceType::pawn);
    EXPECT_EQ(f.game.currentPly(), 1);
}

TEST(BoardPointer, DragPlaysAndClearsDragState) {
    Fixture f;
    f.board.pointerPressed(f.at("g1"));
    f.board.pointerMoved(f.at("g2"), {});
    EXPECT_EQ(f.game.draggingFrom(), sq("g1"));
    EXPECT_TRUE(f.game.isBoardDragging());
    f.board.pointerMoved(f.at("f3"), {});
    f.board.pointerReleased(f.at("f3"), {});
    EXPECT_EQ(f.game.board().piece(sq("f3"))->type, PieceType::knight);
    EXPECT_FALSE(f.game.draggingFrom());
    EXPECT_FALSE(f.game.dragLocation());
    EXPECT_FALSE(f.game.isBoardDragging());
    // Released off the board: the piece stays.
    f.board.pointerPressed(f.at("e7"));
    f.board.pointerMoved(QPointF(600, 10), {});
    f.board.pointerReleased(QPointF(600, 10), {});
    EXPECT_TRUE(f.game.board().piece(sq("e7")));
}

TEST(BoardPointer, CastlingByDraggingTheKing) {
    Fixture f;
    ASSERT_TRUE(f.game.loadPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").empty());
    f.drag("e1", "g1");
    EXPECT_EQ(f.game.board().piece(sq("g1"))->type, PieceType::king);
    EXPECT_EQ(f.game.board().piece(sq("f1"))->type, PieceType::rook);
}

TEST(BoardPointer, MinimumDistanceFollowsOverlaysArrowsAndTools) {
    Fixture f;
    EXPECT_EQ(f.board.minimumDragDistance(), 0);
    f.host.update(QStringLiteral("showBestMoveArrows"), [](auto& v) { v.showBestMoveArrows = true; });
    EXPECT_EQ(f.board.minimumDragDistance(), 0);  // no overlays yet
    BoardMoveOverlay o;
    o.from = sq("e2");
    o.to = sq("e4");
    f.analysis.setOverlays({o});
    EXPECT_EQ(f.board.minimumDragDistance(), 3);
    f.post(NotificationName::boardBeginMouseArrow, "e2", {{"color", "red"}});
    EXPECT_EQ(f.board.minimumDragDistance(), 0);
}

TEST(BoardPointer, MarksAndArrowsWithModifiers) {
    const struct {
        const char* name;
        BoardModifiers keys;
        Color color;
    } cases[] = {
        {"none", {false, false, true, false}, Color::greenColor()},
        {"shift", {true, false, true, false}, Color::yellowColor()},
        {"control", {false, true, true, false}, Color::redColor()},
        {"command", {false, false, true, true}, Color::blueColor()},
        {"shift control", {true, true, true, false}, Color::whiteColor()},
        {"shift command", {true, false, true, true}, Color::blackColor()},
        {"shift control command", {true, true, true, true}, Color::whiteColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.drag("e2", "e4", c.keys);
        ASSERT_EQ(f.game.arrows().size(), 1u);
        EXPECT_EQ(f.game.arrows()[0].color, c.color);
        EXPECT_FALSE(f.game.board().piece(sq("e4")));  // no move played
        f.drag("e2", "e4", c.keys);                    // the same arrow again removes it
        EXPECT_TRUE(f.game.arrows().empty());
        f.click("d5", c.keys);
        ASSERT_EQ(f.game.squareHighlights().size(), 1u);
        EXPECT_EQ(f.game.squareHighlights()[0].color, c.color);
    }
    // The mark key is a setting: with Meta chosen, Alt-drag moves pieces.
    Fixture f;
    f.host.update({}, [](auto& v) { v.markModifier = BoardMarkModifier::meta; });
    f.drag("e2", "e4", {false, false, true, false});
    EXPECT_TRUE(f.game.board().piece(sq("e4")));
}

TEST(BoardPointer, PendingMouseArrowCycle) {
    Fixture f;
    f.post(NotificationName::boardBeginMouseArrow, "e2", {{"color", "blue"}});
    EXPECT_EQ(f.board.state().mouseArrowStartSquare, sq("e2"));
    f.board.pointerPressed(QPointF(500, 500));
    f.board.pointerReleased(QPointF(500, 500), {});  // off the board: still pending
    EXPECT_TRUE(f.board.state().mouseArrowStartSquare);
    f.click("e2");  // its own square: cancelled
    EXPECT_FALSE(f.board.state().mouseArrowStartSquare);
    EXPECT_TRUE(f.game.arrows().empty());
    f.post(NotificationName::boardBeginMouseArrow, "e2", {{"color", "nonsense"}});
    f.click("e5");
    ASSERT_EQ(f.game.arrows().size(), 1u);
    EXPECT_EQ(f.game.arrows()[0].color, Color::greenColor());  // unknown id: green
    EXPECT_FALSE(f.game.board().piece(sq("e5")));
}

TEST(BoardPointer, SetupEdits) {
    Fixture f;
    f.host.update(QStringLiteral("isPositionSetupMode"), [](auto& v) { v.isPositionSetupMode = true; });
    f.board.computeLayout(524, 400, 1);
    // Drag off to the right removes, drag onto a square moves.
    f.board.pointerPressed(f.at("a2"));
    f.board.pointerMoved(QPointF(450, 300), {});
    f.board.pointerReleased(QPointF(450, 300), {});
    EXPECT_FALSE(f.game.board().piece(sq("a2")));
    f.drag("b1", "e4");
    EXPECT_EQ(f.game.board().piece(sq("e4"))->type, PieceType::knight);
    EXPECT_FALSE(f.game.board().piece(sq("b1")));
    // A selected palette piece is placed once.
    f.board.paletteTapped(ChessPiece(PieceType::queen, ChessColor::black));
    f.click("d4");
    EXPECT_EQ(f.game.board().piece(sq("d4")), ChessPiece(PieceType::queen, ChessColor::black));
    EXPECT_FALSE(f.game.selectedPalettePiece());
    // Palette drops keep the limits.
    f.board.paletteDragMoved(ChessPiece(PieceType::king, ChessColor::white), f.at("a4"));
    EXPECT_TRUE(f.game.draggingPiece());
    f.board.paletteDragEnded(ChessPiece(PieceType::king, ChessColor::white), f.at("a4"));
    EXPECT_FALSE(f.game.board().piece(sq("a4")));
    EXPECT_FALSE(f.game.draggingPiece());
    f.board.paletteDragEnded(ChessPiece(PieceType::pawn, ChessColor::white), f.at("a4"));
    EXPECT_TRUE(f.game.board().piece(sq("a4")));
    // The indicator switches the side only in set-up.
    f.board.sideToMoveIndicatorClicked();
    EXPECT_EQ(f.game.board().currentPlayer(), ChessColor::black);
}

TEST(BoardDrops, DecodedBeforeAcceptedAndRefusedOutsideSetup) {
    Fixture f;
    const std::vector<DropRepresentation> queen{{"text/plain", "VMR_PIECE|w|q"}};
    EXPECT_FALSE(f.board.dropPayload(queen, f.at("e4")));  // not in set-up
    f.host.update(QStringLiteral("isPositionSetupMode"), [](auto& v) { v.isPositionSetupMode = true; });
    EXPECT_FALSE(f.board.dropPayload({{"text/plain", "hello"}}, f.at("e4")));
    EXPECT_FALSE(f.board.dropPayload({{"text/plain", QByteArray(5000, 'a')}}, f.at("e4")));
    EXPECT_FALSE(f.game.board().piece(sq("e4")));
    EXPECT_FALSE(f.board.dropPayload({{"text/plain", "VMR_PIECE|w|k"}}, f.at("e4")));  // second king
    EXPECT_TRUE(f.board.dropPayload(queen, f.at("e4")));
    EXPECT_EQ(f.game.board().piece(sq("e4"))->type, PieceType::queen);
    // A drop exactly on the right or bottom edge lands on the last column and row.
    EXPECT_TRUE(f.board.dropPayload({{"text/plain", "VMR_PIECE|b|n"}}, QPointF(400, 400)));
    EXPECT_EQ(f.game.board().piece(sq("h1")), ChessPiece(PieceType::knight, ChessColor::black));
}

TEST(BoardPromotion, PickerChoiceAndCancel) {
    Fixture f;
    f.app.autoQueen = false;
    ASSERT_TRUE(f.game.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1").empty());
    f.drag("a7", "a8");
    ASSERT_TRUE(f.game.pendingPromotion());
    f.click("e1");  // ignored while the pick waits
    EXPECT_FALSE(f.game.selectedSquare());
    f.board.cancelPromotion();
    EXPECT_FALSE(f.game.pendingPromotion());
    EXPECT_EQ(f.game.board().piece(sq("a7"))->type, PieceType::pawn);
    f.drag("a7", "a8");
    f.board.choosePromotion(PieceType::knight);
    EXPECT_EQ(f.game.board().piece(sq("a8"))->type, PieceType::knight);
}

TEST(BoardNotifications, GuardsAndReasons) {
    Fixture f;
    f.post("PieceOptionLegalMoves", "g1");
    EXPECT_TRUE(f.board.state().pieceOptionActive);
    EXPECT_EQ(f.board.state().pieceOptionOverlays.size(), 2u);
    f.post("PieceOptionClearLocationEvaluations", "g1");  // another kind: nothing
    EXPECT_TRUE(f.board.state().pieceOptionActive);
    NotificationCenter::defaultCenter().post(QStringLiteral("PieceOptionLegalMoves"));  // no square
    EXPECT_EQ(f.board.state().pieceOptionSource, sq("g1"));
    f.host.update(QStringLiteral("planModeEnabled"), [](auto& v) { v.planModeEnabled = true; });
    EXPECT_FALSE(f.board.state().pieceOptionActive);  // plan mode on ends it
    f.post("PieceOptionLegalMoves", "b1");
    EXPECT_FALSE(f.board.state().pieceOptionActive);
    f.host.update(QStringLiteral("planModeEnabled"), [](auto& v) { v.planModeEnabled = false; });

    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::beginPieceValueComparison));
    EXPECT_EQ(f.board.state().pieceComparisonMode, PieceComparisonMode::value);
    EXPECT_FALSE(f.board.state().pieceValueComparisonFirstSquare);
    f.board.escape();
    EXPECT_FALSE(f.board.state().pieceComparisonMode);
    f.post(NotificationName::beginPieceLocationComparison, "g1");
    EXPECT_EQ(f.board.state().pieceLocationComparisonOriginSquare, sq("g1"));
    f.click("e4");  // the click goes to the tool, not to the game
    EXPECT_FALSE(f.game.selectedSquare());
    f.game.makeMove(sq("e2"), sq("e4"), std::nullopt, true);  // a new position ends the comparison
    EXPECT_FALSE(f.board.state().pieceComparisonMode);

    f.post(NotificationName::planAddImportantSquaresByContacts, "a1", {{"minimumContacts", QStringLiteral("2")}});
    EXPECT_TRUE(f.host.planImportantSquares().empty());
    f.post(NotificationName::planAddImportantSquaresByContacts, "a1", {{"minimumContacts", 0}});
    EXPECT_TRUE(f.host.planImportantSquares().empty());
    f.post(NotificationName::planAddImportantSquaresByContacts, "a1", {{"minimumContacts", 3}});
    EXPECT_FALSE(f.host.planImportantSquares().empty());
}

TEST(BoardNotifications, TogglesActOncePerOriginatingBoard) {
    Fixture f;
    BoardController second(f.game, f.host, &f.analysis);
    second.computeLayout(424, 400, 1);
    // From a board's menu: only that board applies it.
    second.postMenuChoice(sq("d4"), QString::fromLatin1(NotificationName::planToggleImportantSquare), {});
    EXPECT_EQ(f.host.planImportantSquares(), std::vector<ChessSquare>{sq("d4")});
    // From elsewhere: applied once all the same.
    f.post(NotificationName::planToggleImportantSquare, "d4");
    EXPECT_TRUE(f.host.planImportantSquares().empty());

    f.post(NotificationName::boardBeginMouseArrow, "e2", {{"color", "red"}});
    EXPECT_TRUE(second.state().mouseArrowStartSquare);
    second.postMenuChoice(sq("e4"), QString::fromLatin1(NotificationName::boardCompleteMouseArrow), {});
    ASSERT_EQ(f.game.arrows().size(), 1u);  // added once, not added and removed again
    EXPECT_FALSE(f.board.state().mouseArrowStartSquare);
    EXPECT_FALSE(second.state().mouseArrowStartSquare);

    second.postMenuChoice(sq("c3"), QString::fromLatin1(NotificationName::boardSetSquareHighlightColor),
                          {{"color", "yellow"}});
    ASSERT_EQ(f.game.squareHighlights().size(), 1u);
    EXPECT_EQ(f.game.squareHighlights()[0].color, Color::yellowColor());
    f.post(NotificationName::boardSetSquareHighlightColor, "c3", {{"color", "purple"}});  // not in the table
    EXPECT_EQ(f.game.squareHighlights()[0].color, Color::yellowColor());
    second.postMenuChoice(sq("c3"), QString::fromLatin1(NotificationName::boardSetSquareIcon),
                          {{"kind", "L"}, {"text", " a b c d e "}});
    ASSERT_EQ(f.game.squareIcons().size(), 1u);
    EXPECT_EQ(f.game.squareIcons()[0].text, "abcd");
    // Both legal-moves modes follow one notification.
    f.post("PieceOptionLegalMoves", "b1");
    EXPECT_TRUE(f.board.state().pieceOptionActive);
    EXPECT_TRUE(second.state().pieceOptionActive);
}

TEST(BoardStudyTools, EngineFollowsTheBoardAfterMoveAnalysis) {
    const struct {
        const char* name;
        bool wasRunning;
    } cases[] = {{"engine running before", true}, {"engine stopped before", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.analysis.setAnalyzing(c.wasRunning);
        f.post("PieceOptionMoveAnalysis", "g1");
        ASSERT_EQ(f.board.state().pieceOptionKind, PieceOptionKind::moveAnalysis);
        ASSERT_TRUE(f.analysis.hasPendingEvaluation());
        f.analysis.answerEvaluation({{sq("f3"), BoardChipContent::fromCentipawns(40)}});
        EXPECT_EQ(f.board.state().pieceOptionOverlays[0].primaryContent, BoardChipContent::fromCentipawns(40));
        // Navigation leaves the mode on; the engine must not go back to the old position.
        f.game.makeMove(sq("e2"), sq("e4"), std::nullopt, true);
        ASSERT_TRUE(f.board.state().pieceOptionActive);
        f.post("PieceOptionClearMoveAnalysis", "a1");
        ASSERT_EQ(f.analysis.restores().size(), 1u);
        EXPECT_EQ(f.analysis.restores()[0].fen, f.game.board().toFEN());
        EXPECT_EQ(f.analysis.restores()[0].resume, c.wasRunning);
    }
}

TEST(BoardStudyTools, ChipSnapshotPublishesOnlyChanges) {
    Fixture f;
    f.host.update(QStringLiteral("showBestMoveArrows"), [](auto& v) { v.showBestMoveArrows = true; });
    BoardMoveOverlay o;
    o.from = sq("e2");
    o.to = sq("e4");
    o.primaryContent = BoardChipContent::fromCentipawns(20);
    f.analysis.setOverlays({o});
    const int writes = f.host.chipSnapshotWrites();
    EXPECT_EQ(f.host.chipSnapshot().chips.size(), 1u);
    for (int i = 0; i < 5; ++i) f.board.refreshOpeningTreeBookMoveOverlays();
    EXPECT_EQ(f.host.chipSnapshotWrites(), writes);
    f.board.appear();
    f.board.disappear();
    EXPECT_TRUE(f.host.chipSnapshot().chips.empty());
}

TEST(BoardMenu, StatePerSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool live;
        bool legal, exchange, location, locationEvals;
    } cases[] = {
        {"empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "d4", false, false, false, false, false},
        {"own king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", false, true, false, true, true},
        {"other side's king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e8", false, false, false, true, true},
        {"live game", "4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", "f1", true, true, false, false, false},
        {"seven pieces", "4k3/8/8/8/8/8/PPPPP3/4K3 w - - 0 1", "a2", false, true, true, true, true},
        {"eight pieces", "4k3/8/8/8/8/8/PPPPPP2/4K3 w - - 0 1", "a2", false, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.game.loadPosition(c.fen).empty());
        f.host.update({}, [&](auto& v) { v.isLiveLichessGameInProgress = c.live; });
        const SquareMenuState s = f.board.squareMenuState(sq(c.square));
        EXPECT_EQ(s.isEnabled, c.legal);
        EXPECT_EQ(s.canComparePiece, c.exchange);
        EXPECT_EQ(s.canCompareLocationPiece, c.location);
        EXPECT_EQ(s.canShowLocationEvaluations, c.locationEvals);
        const auto items = buildSquareMenu(s);
        EXPECT_EQ(items[0].title, "Legal Moves");
        EXPECT_EQ(items[0].enabled, c.legal);
        EXPECT_EQ(items[2].title, QStringLiteral("Compare Exchange With\u2026"));
        EXPECT_EQ(items[2].enabled, c.exchange);
        EXPECT_EQ(items.back().title, "Mark Important Square");
    }
    Fixture f;
    f.post(NotificationName::boardBeginMouseArrow, "e2", {{"color", "blue"}});
    auto titles = [](const std::vector<SquareMenuItem>& items) {
        QStringList out;
        for (const auto& i : items) out << i.title;
        return out;
    };
    EXPECT_TRUE(titles(buildSquareMenu(f.board.squareMenuState(sq("e4")))).contains("Finish Blue Arrow Here"));
    EXPECT_TRUE(titles(buildSquareMenu(f.board.squareMenuState(sq("e2")))).contains("Cancel Pending Arrow"));
    f.post(NotificationName::boardDeleteArrowsTouchingSquare, "e2");
    EXPECT_FALSE(f.board.state().mouseArrowStartSquare);
}

TEST(BoardStudyTools, AnEvaluationOutlivingItsBoardIsDropped) {
    InMemoryGameAppState app;
    GameViewModel game(&app);
    InMemoryBoardHost host;
    InMemoryBoardAnalysis analysis;
    {
        BoardController board(game, host, &analysis);
        board.tools().startMoveAnalysis(sq("g1"));
        ASSERT_TRUE(analysis.hasPendingEvaluation());
    }
    EXPECT_FALSE(analysis.hasPendingEvaluation());
    analysis.answerEvaluation({{sq("f3"), BoardChipContent::fromCentipawns(10)}});  // reaches nobody
}
