#include <QApplication>

#include <gtest/gtest.h>

#include "appstate/AppStateTestSupport.h"
#include "game/GameViewModel.h"
#include "ui/board/AppStateBoardHost.h"
#include "ui/board/BoardWidget.h"

using namespace velmora;

namespace {
ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }
}  // namespace

TEST(AppStateBoardHost, ReadsSettingsAndWritesPlanSquaresAndChips) {
    velmora::testing::StoreHarness harness;
    AppState& app = harness.make();
    AppStateBoardHost host(app);
    GameViewModel& game = app.gameViewModel();

    QStringList changes;
    QObject::connect(&host, &BoardHost::changed, [&](const QString& name) { changes << name; });
    app.setIsBoardFlipped(true);
    app.setShowBoardCoordinates(false);
    EXPECT_TRUE(host.isBoardFlipped());
    EXPECT_FALSE(host.showBoardCoordinates());
    EXPECT_TRUE(changes.contains("isBoardFlipped"));
    EXPECT_EQ(host.pieceSet(), rawValue(app.pieceSet()));
    EXPECT_TRUE(host.paletteColor(BoardColorRole::boardDarkSquare).has_value());

    // Two boards on the application's game: one toggle from a board's menu marks the square once.
    BoardWidget first(game, host);
    BoardWidget second(game, host);
    second.controller().postMenuChoice(sq("e4"), QString::fromLatin1(NotificationName::planToggleImportantSquare), {});
    EXPECT_EQ(app.planImportantSquares(), std::vector<ChessSquare>{sq("e4")});

    // The chips the board draws reach the application state.
    app.setShowBestMoveArrows(false);
    app.setShowBookMoveChips(false);
    first.controller().tools().enterPieceOptionMode(sq("g1"));
    EXPECT_EQ(app.chipOverlaySnapshotOverlays().size(), 2);
    first.controller().tools().clearPieceOptionMode(QStringLiteral("test"));
    EXPECT_TRUE(app.chipOverlaySnapshotOverlays().isEmpty());
    harness.settle();
}
