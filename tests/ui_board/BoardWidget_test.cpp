#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "boardmodel/BoardColors.h"
#include "boardmodel/InMemoryBoardHost.h"
#include "game/GameViewModel.h"
#include "game/InMemoryGameHosts.h"
#include "ui/board/BoardWidget.h"
#include "ui/board/PromotionPicker.h"

using namespace velmora;

namespace {

ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }

// A shown 424 x 400 board without coordinates: the squares are 50 px, the grid starts at x 0.
struct Board {
    InMemoryGameAppState app;
    GameViewModel game{&app};
    InMemoryBoardHost host;
    InMemoryBoardAnalysis analysis;
    std::unique_ptr<BoardWidget> widget;

    explicit Board(double scale = 1, bool coordinates = false) {
        host.update({}, [&](auto& v) { v.showBoardCoordinates = coordinates; });
        widget = std::make_unique<BoardWidget>(game, host, &analysis);
        widget->setScaleOverride(scale);
        widget->resize(424, 400);
        widget->show();
        QApplication::processEvents();
    }
    QPoint at(const char* square) const { return widget->squareCenterInWidget(sq(square)).toPoint(); }
    void click(const char* square, Qt::KeyboardModifiers m = {}) { QTest::mouseClick(widget.get(), Qt::LeftButton, m, at(square)); }
    // Moves with the button held and the keys down, as a real drag sends them.
    void move(QPoint p, Qt::KeyboardModifiers m) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), widget->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, m);
        QApplication::sendEvent(widget.get(), &e);
    }
    void drag(const char* from, const char* to, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(widget.get(), Qt::LeftButton, m, at(from));
        move((at(from) + at(to)) / 2, m);
        move(at(to), m);
        QTest::mouseRelease(widget.get(), Qt::LeftButton, m, at(to));
    }
    QImage grab() const { return widget->grab().toImage(); }
    QColor pixel(const QImage& img, QPointF p) const {
        const qreal dpr = img.devicePixelRatio();
        return img.pixelColor(int(p.x() * dpr), int(p.y() * dpr));
    }
    // A corner of the square, away from the piece.
    QPointF corner(const char* square) const {
        const double cell = widget->layout().cellW;
        const QRectF r = squareRect(sq(square), cell, cell, host.isBoardFlipped()).translated(widget->boardRect().topLeft());
        return r.topLeft() + QPointF(6, 6);
    }
};

bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST(BoardWidgetInput, ClickClickDragAndCastling) {
    Board b;
    b.click("e2");
    EXPECT_EQ(b.game.selectedSquare(), sq("e2"));
    b.click("e4");
    EXPECT_EQ(b.game.currentPly(), 1);
    b.drag("e7", "e5");
    EXPECT_EQ(b.game.board().piece(sq("e5"))->type, PieceType::pawn);
    ASSERT_TRUE(b.game.loadPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").empty());
    b.drag("e1", "c1");
    EXPECT_EQ(b.game.board().piece(sq("c1"))->type, PieceType::king);
    EXPECT_EQ(b.game.board().piece(sq("d1"))->type, PieceType::rook);
    EXPECT_FALSE(b.game.draggingFrom());
}

TEST(BoardWidgetInput, PromotionPickerShownAndCancelled) {
    Board b;
    b.app.autoQueen = false;
    ASSERT_TRUE(b.game.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1").empty());
    b.drag("a7", "a8");
    PromotionPicker* picker = b.widget->promotionPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->geometry(), b.widget->rect());
    // A click on the board area outside the panel changes nothing.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b.game.pendingPromotion());
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->cancelRect().center().toPoint());
    EXPECT_FALSE(b.game.pendingPromotion());
    EXPECT_FALSE(b.widget->promotionPicker());
    EXPECT_EQ(b.game.board().piece(sq("a7"))->type, PieceType::pawn);
    b.drag("a7", "a8");
    picker = b.widget->promotionPicker();
    ASSERT_TRUE(picker);
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->choiceRect(1).center().toPoint());
    EXPECT_EQ(b.game.board().piece(sq("a8"))->type, PieceType::rook);
}

TEST(BoardWidgetInput, ModifierDragDrawsArrowsInTheirColours) {
    const struct {
        Qt::KeyboardModifiers keys;
        Color color;
    } cases[] = {{Qt::AltModifier, Color::greenColor()},
                 {Qt::AltModifier | Qt::ShiftModifier, Color::yellowColor()},
                 {Qt::AltModifier | Qt::ControlModifier, Color::redColor()},
                 {Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, Color::whiteColor()}};
    for (const auto& c : cases) {
        Board b;
        b.drag("g1", "f3", c.keys);
        ASSERT_EQ(b.game.arrows().size(), 1u);
        EXPECT_EQ(b.game.arrows()[0].color, c.color);
        EXPECT_TRUE(b.game.board().piece(sq("g1")));
    }
}

TEST(BoardWidgetMenu, ActionsPerSquareState) {
    Board b;
    auto state = [&](const char* square) {
        std::unique_ptr<QMenu> menu(b.widget->buildSquareMenu(sq(square), nullptr));
        std::map<QString, bool> enabled;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) enabled[a->text()] = a->isEnabled();
        return enabled;
    };
    const auto empty = state("e4");
    EXPECT_FALSE(empty.at("Legal Moves"));
    EXPECT_FALSE(empty.at("Move Analysis"));
    EXPECT_FALSE(empty.at(QStringLiteral("Compare Exchange With\u2026")));
    EXPECT_FALSE(empty.at(QStringLiteral("Compare Location With\u2026")));
    EXPECT_FALSE(empty.at("Show Location Evaluations"));
    EXPECT_TRUE(empty.at("Highlight Square"));
    EXPECT_TRUE(empty.at("Icon Highlight"));
    EXPECT_TRUE(empty.at("Arrow"));
    EXPECT_TRUE(empty.at("Mark Important Square"));
    const auto king = state("e1");
    EXPECT_TRUE(king.at("Legal Moves"));
    EXPECT_FALSE(king.at(QStringLiteral("Compare Exchange With\u2026")));
    EXPECT_TRUE(king.at(QStringLiteral("Compare Location With\u2026")));
    EXPECT_FALSE(king.at("Show Location Evaluations"));  // 32 pieces

    // Choosing items: a red highlight, then the letters prompt answered by the test.
    std::unique_ptr<QMenu> menu(b.widget->buildSquareMenu(sq("e4"), nullptr));
    for (QAction* a : menu->actions())
        if (a->text() == "Highlight Square")
            for (QAction* colour : a->menu()->actions())
                if (colour->text() == "Red") colour->trigger();
    ASSERT_EQ(b.game.squareHighlights().size(), 1u);
    EXPECT_EQ(b.game.squareHighlights()[0].color, Color::redColor());
    QString asked;
    b.widget->setPrompter([&](const QString& title, const QString& message, const QString&) -> std::optional<QString> {
        asked = title + "|" + message;
        return QStringLiteral("12");
    });
    menu.reset(b.widget->buildSquareMenu(sq("e4"), nullptr));
    for (QAction* a : menu->actions())
        if (a->text() == "Icon Highlight")
            for (QAction* item : a->menu()->actions())
                if (item->text() == QStringLiteral("Numbers\u2026")) item->trigger();
    EXPECT_EQ(asked, "Number Label|Enter up to four characters for e4.");
    ASSERT_EQ(b.game.squareIcons().size(), 1u);
    EXPECT_EQ(b.game.squareIcons()[0].text, "12");
    menu.reset(b.widget->buildSquareMenu(sq("e4"), nullptr));
    for (QAction* a : menu->actions())
        if (a->text() == "Highlight Square") {
            for (QAction* colour : a->menu()->actions()) EXPECT_EQ(colour->isChecked(), colour->text() == "Red");
        }
}

TEST(BoardWidgetDrops, OnlyDecodedPiecesInSetUp) {
    Board b;
    // As the desktop delivers a drop: entered first, then dropped.
    auto drop = [&](QMimeData& mime, const char* square) {
        const QPoint pos = b.widget->squareCenterInWidget(sq(square)).toPoint();
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(b.widget.get(), &enter);
        QDropEvent event(pos, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(b.widget.get(), &event);
        return event.isAccepted();
    };
    QMimeData queen;
    queen.setText(QStringLiteral("VMR_PIECE|w|q"));
    EXPECT_FALSE(drop(queen, "e4"));
    b.host.update(QStringLiteral("isPositionSetupMode"), [](auto& v) { v.isPositionSetupMode = true; });
    QApplication::processEvents();
    QMimeData text, rtf, big;
    text.setText(QStringLiteral("Nf3 is a good move"));
    rtf.setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 VMR_PIECE|b|r}");
    big.setText(QString(100000, QLatin1Char('x')));
    EXPECT_FALSE(drop(text, "e4"));
    EXPECT_FALSE(drop(big, "e4"));
    EXPECT_FALSE(b.game.board().piece(sq("e4")));
    EXPECT_TRUE(drop(queen, "e4"));
    EXPECT_EQ(b.game.board().piece(sq("e4")), ChessPiece(PieceType::queen, ChessColor::white));
    EXPECT_TRUE(drop(rtf, "d4"));
    EXPECT_EQ(b.game.board().piece(sq("d4")), ChessPiece(PieceType::rook, ChessColor::black));
}

TEST(BoardWidgetPaint, StartPositionInBothOrientations) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Board b(scale, true);
        const QColor light = *b.host.paletteColor(BoardColorRole::boardLightSquare);
        const QColor dark = *b.host.paletteColor(BoardColorRole::boardDarkSquare);
        QImage img = b.grab();
        EXPECT_TRUE(near(b.pixel(img, b.corner("a1")), dark));
        EXPECT_TRUE(near(b.pixel(img, b.corner("h1")), light));
        EXPECT_TRUE(near(b.pixel(img, b.corner("e4")), light));
        // A piece is drawn on e2, not on e4.
        EXPECT_FALSE(near(b.pixel(img, b.widget->squareCenterInWidget(sq("e1")) + QPointF(0, -4)), light, 30));
        // The bottom-left tile is a1 unflipped and h8 flipped; both are dark.
        const QPointF bottomLeft = b.widget->boardRect().bottomLeft() + QPointF(6, -6);
        EXPECT_TRUE(near(b.pixel(img, bottomLeft), dark));
        b.host.update(QStringLiteral("isBoardFlipped"), [](auto& v) { v.isBoardFlipped = true; });
        img = b.grab();
        EXPECT_TRUE(near(b.pixel(img, bottomLeft), dark));
        EXPECT_TRUE(near(b.pixel(img, b.corner("h1")), light));
        // h1 is now at the top left.
        EXPECT_LT(b.widget->squareCenterInWidget(sq("h1")).x(), b.widget->squareCenterInWidget(sq("a1")).x());
        if (scale == 2.0) {
            // Rendered at two device pixels per pixel, as on a high-density screen.
            QImage hi(b.widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
            hi.setDevicePixelRatio(2);
            QPainter painter(&hi);
            b.widget->render(painter);
            painter.end();
            EXPECT_TRUE(near(b.pixel(hi, bottomLeft), dark));
            EXPECT_TRUE(near(b.pixel(hi, b.corner("h1")), light));
            hi.save(QDir::temp().filePath(QStringLiteral("velmora-board-flipped@2x.png")));
        }
    }
}

TEST(BoardWidgetPaint, MarksArrowsAndChips) {
    Board b(2);
    const QColor light = *b.host.paletteColor(BoardColorRole::boardLightSquare);
    b.game.toggleUserSquare(sq("d5"), Color::redColor());
    b.game.addUserArrow(sq("c3"), sq("c6"), Color::blueColor(), 0);
    b.host.update(QStringLiteral("showBestMoveArrows"), [](auto& v) { v.showBestMoveArrows = true; });
    BoardMoveOverlay chip;
    chip.from = sq("g1");
    chip.to = sq("f3");
    chip.primaryContent = BoardChipContent::fromCentipawns(34);
    b.analysis.setOverlays({chip});
    b.click("e2");  // selection and legal dots
    QApplication::processEvents();
    const QImage img = b.grab();
    QImage hi(b.widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    hi.setDevicePixelRatio(2);
    QPainter painter(&hi);
    b.widget->render(painter);
    painter.end();
    hi.save(QDir::temp().filePath(QStringLiteral("velmora-board-marks@2x.png")));
    // d5 is light: tinted red at 35 %.
    const QColor tint = b.pixel(img, b.corner("d5"));
    EXPECT_GT(tint.red(), tint.blue() + 40);
    EXPECT_FALSE(near(tint, light));
    // The arrow's shaft crosses c4 and c5 in blue.
    const QColor shaft = b.pixel(img, b.widget->squareCenterInWidget(sq("c4")) + QPointF(0, -25));
    EXPECT_GT(shaft.blue(), shaft.red() + 60);
    // The chip on f3 is the engine's blue with white text around "+0.34".
    const QColor chipColor = b.pixel(img, b.widget->squareCenterInWidget(sq("f3")) + QPointF(-14, 0));
    EXPECT_GT(chipColor.blue(), chipColor.red() + 60);
    // The legal-move dot on e4.
    EXPECT_FALSE(near(b.pixel(img, b.widget->squareCenterInWidget(sq("e4"))), light, 20));
}

// The layers kept between paints (the marks under the pieces, the engine's move lines, the
// arrows) are painted again when what they show changes, at both pixel densities.
TEST(BoardWidgetPaint, KeptLayersFollowTheirChanges) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Board b(scale);
        ASSERT_TRUE(b.game.loadPosition("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1").empty());
        b.host.update(QStringLiteral("showBestMoveArrows"), [](auto& v) { v.showBestMoveArrows = true; });
        const QColor light = *b.host.paletteColor(BoardColorRole::boardLightSquare);
        auto along = [&](const char* from, const char* to, double t) {
            const QPointF a = b.widget->squareCenterInWidget(sq(from)), c = b.widget->squareCenterInWidget(sq(to));
            return a + (c - a) * t;
        };
        BoardMoveOverlay line;
        line.from = sq("g1");
        line.to = sq("f3");
        line.primaryContent = BoardChipContent::fromCentipawns(20);
        b.analysis.setOverlays({line});
        b.game.toggleUserSquare(sq("d5"), Color::redColor());
        b.game.addUserArrow(sq("a2"), sq("a6"), Color::blueColor(), 0);
        QImage img = b.grab();
        // g2 and a4 are light squares, d5 as well.
        const QPointF onLine = along("g1", "f3", 0.4), onArrow = b.widget->squareCenterInWidget(sq("a4"));
        EXPECT_FALSE(near(b.pixel(img, onLine), light, 20));
        EXPECT_FALSE(near(b.pixel(img, onArrow), light, 20));
        EXPECT_FALSE(near(b.pixel(img, b.corner("d5")), light, 20));

        line.to = sq("h3");
        b.analysis.setOverlays({line});
        b.game.toggleUserSquare(sq("d5"), Color::redColor());
        b.game.addUserArrow(sq("a2"), sq("a6"), Color::blueColor(), 0);
        img = b.grab();
        EXPECT_TRUE(near(b.pixel(img, onLine), light));
        EXPECT_FALSE(near(b.pixel(img, along("g1", "h3", 0.4)), light, 20));
        EXPECT_TRUE(near(b.pixel(img, onArrow), light));
        EXPECT_TRUE(near(b.pixel(img, b.corner("d5")), light));
    }
}

TEST(BoardWidgetSidePanel, PalettesAndTheSideToMoveIndicator) {
    Board b(2, true);
    b.host.update(QStringLiteral("isPositionSetupMode"), [](auto& v) { v.isPositionSetupMode = true; });
    b.widget->resize(520, 400);
    QApplication::processEvents();
    const BoardLayout& l = b.widget->layout();
    ASSERT_GT(l.rightPanel, 60);
    // The white king is on the board: White's palette starts with the queen.
    const QPointF whiteQueen(l.leftPanel + l.boardSize + l.rightPanel * 0.25, 20);
    QTest::mouseClick(b.widget.get(), Qt::LeftButton, {}, whiteQueen.toPoint());
    ASSERT_TRUE(b.game.selectedPalettePiece());
    EXPECT_EQ(*b.game.selectedPalettePiece(), ChessPiece(PieceType::queen, ChessColor::white));
    b.click("e4");
    EXPECT_EQ(b.game.board().piece(sq("e4")), ChessPiece(PieceType::queen, ChessColor::white));
    // A drag from Black's palette (the king is there: bottom half) onto the board.
    const QPointF blackIcon(l.leftPanel + l.boardSize + l.rightPanel * 0.25, l.boardSize - 20);
    QTest::mousePress(b.widget.get(), Qt::LeftButton, {}, blackIcon.toPoint());
    b.move(b.at("d5"), {});
    EXPECT_TRUE(b.game.draggingPiece());
    QTest::mouseRelease(b.widget.get(), Qt::LeftButton, {}, b.at("d5"));
    EXPECT_TRUE(b.game.board().piece(sq("d5")));
    EXPECT_EQ(b.game.board().piece(sq("d5"))->color, ChessColor::black);
    EXPECT_FALSE(b.game.draggingPiece());
    // The indicator switches the side in set-up.
    const QPointF indicator(l.leftPanel + l.boardSize + l.rightPanel * 0.5, l.boardSize * 0.5);
    QTest::mouseClick(b.widget.get(), Qt::LeftButton, {}, indicator.toPoint());
    EXPECT_EQ(b.game.board().currentPlayer(), ChessColor::black);
    QImage hi(b.widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    hi.setDevicePixelRatio(2);
    QPainter painter(&hi);
    b.widget->render(painter);
    painter.end();
    hi.save(QDir::temp().filePath(QStringLiteral("velmora-board-setup@2x.png")));
}
