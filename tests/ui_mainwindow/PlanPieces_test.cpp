#include "MainWindowTestSupport.h"

#include "chess/ChessBoard.h"
#include "ui/mainwindow/PlanPieceSelection.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

QStringList labelsOf(const std::vector<PlanSelectablePiece>& pieces) {
    QStringList out;
    for (const PlanSelectablePiece& p : pieces) out << p.label();
    return out;
}

AppState::PlanOverlaySnapshotTrack track(ChessSquare start, ChessPiece piece) {
    AppState::PlanOverlaySnapshotTrack t;
    t.id = QStringLiteral("repertoire-flow-0-") + QString::number(start.file * 8 + start.rank);
    t.startSquare = start;
    t.piece = piece;
    return t;
}

TEST(PlanPieces, StartPositionWhiteFirstByRankThenFile) {
    Rig rig;
    const auto pieces = planSelectablePieces(ChessBoard(), *rig.app);
    ASSERT_EQ(pieces.size(), 32u);
    const QStringList labels = labelsOf(pieces);
    EXPECT_EQ(labels.front(), "White Rook (a1)");
    EXPECT_EQ(labels.at(7), "White Rook (h1)");
    EXPECT_EQ(labels.at(8), "White Pawn (a2)");
    EXPECT_EQ(labels.at(16), "Black Pawn (a7)");
    EXPECT_EQ(labels.at(28), "Black King (e8)");
    EXPECT_EQ(pieces.at(6).id(), "g1");
}

TEST(PlanPieces, RepertoireFlowTracksReplaceTheBoardWhenThereAreAny) {
    const ChessPiece knight(PieceType::knight, ChessColor::white), bishop(PieceType::bishop, ChessColor::white);
    struct Row {
        const char* name;
        bool flowOn;
        std::vector<AppState::PlanOverlaySnapshotTrack> tracks;
        QStringList expected; // empty: the 32 pieces of the board
    };
    const Row rows[] = {
        {"two tracks, rank order", true, {track({2, 3}, bishop), track({6, 0}, knight)},
         {"White Knight (g1)", "White Bishop (c4)"}},
        {"same start square once", true, {track({6, 0}, knight), track({6, 0}, knight)}, {"White Knight (g1)"}},
        {"flow on without tracks", true, {}, {}},
        {"flow off ignores tracks", false, {track({6, 0}, knight)}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        rig.app->setPlanShowRepertoireFlow(r.flowOn);
        rig.app->setRepertoireFlowSnapshotTracks(r.tracks);
        const QStringList labels = labelsOf(planSelectablePieces(ChessBoard(), *rig.app));
        if (r.expected.isEmpty()) EXPECT_EQ(labels.size(), 32);
        else EXPECT_EQ(labels, r.expected);
    }
}

// The button with this text in the row (a layout) that holds a label with the given text.
QPushButton* buttonBeside(QDialog& sheet, const QString& label, const QString& text, int nth = 0) {
    int seen = 0;
    for (QLabel* l : sheet.findChildren<QLabel*>()) {
        if (l->text() != label) continue;
        QWidget* owner = l->parentWidget();
        for (QHBoxLayout* row : owner->findChildren<QHBoxLayout*>()) {
            if (row->indexOf(l) < 0) continue;
            for (int i = 0; i < row->count(); ++i)
                if (auto* b = qobject_cast<QPushButton*>(row->itemAt(i)->widget()); b && b->text() == text && seen++ == nth) return b;
        }
    }
    return nullptr;
}

TEST(PlanPieces, EveryPressPostsOneSelection) {
    Rig rig;
    std::vector<QVariantMap> posted;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(NotificationName::planModeSelection), &context,
                                                    [&](const Notification& n) {
                                                        EXPECT_FALSE(n.object.isValid());
                                                        posted.push_back(n.userInfo);
                                                    });
    PlanPieceSelectionSheet sheet(planSelectablePieces(ChessBoard(), *rig.app));
    // The type cells come twice, white's section first.
    QPushButton* blackKnights = buttonBeside(sheet, "Knights", "Select", 1);
    QPushButton* h8 = buttonBeside(sheet, "Black Rook (h8)", "Deselect");
    ASSERT_TRUE(blackKnights && h8);
    QPushButton* whiteDeselectAll = nullptr;
    for (QPushButton* b : sheet.findChildren<QPushButton*>())
        if (b->text() == "Deselect All" && !whiteDeselectAll) whiteDeselectAll = b;
    ASSERT_TRUE(whiteDeselectAll);

    blackKnights->click();
    whiteDeselectAll->click();
    h8->click();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0], (QVariantMap{{"mode", "select"}, {"color", "black"}, {"pieceType", "knight"}}));
    EXPECT_EQ(posted[1], (QVariantMap{{"mode", "deselect"}, {"color", "white"}})); // no piece type at all
    EXPECT_EQ(posted[2], (QVariantMap{{"mode", "deselect"}, {"square", "h8"}}));
    EXPECT_FALSE(sheet.isVisible() && sheet.result() == QDialog::Accepted); // presses do not close it
    NotificationCenter::defaultCenter().removeObservers(&context);

    PlanPieceSelectionSheet empty({});
    bool saysEmpty = false;
    for (QLabel* l : empty.findChildren<QLabel*>()) saysEmpty |= l->text() == "No selectable pieces";
    EXPECT_TRUE(saysEmpty);
    EXPECT_TRUE(buttonBeside(empty, "Kings", "Deselect", 1));
}

} // namespace
