#include <gtest/gtest.h>

#include "boardmodel/BoardColors.h"
#include "boardmodel/MoveOverlays.h"

using namespace velmora;

namespace {

ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }

BoardMoveOverlay ov(const char* from, const char* to, BoardOverlaySource source, BoardChipContent content = {}) {
    BoardMoveOverlay o;
    o.from = sq(from);
    o.to = sq(to);
    o.source = source;
    o.primaryContent = content;
    return o;
}

// The start position's playable moves for White: pawns one or two, knights.
MoveOverlayInputs startInputs() {
    MoveOverlayInputs in;
    in.sideToMove = ChessColor::white;
    in.isPlayable = [](ChessSquare from, ChessSquare to) {
        if (from.rank == 1) return to.file == from.file && (to.rank == 2 || to.rank == 3);
        if (from == sq("g1")) return to == sq("f3") || to == sq("h3");
        if (from == sq("b1")) return to == sq("a3") || to == sq("c3");
        return false;
    };
    return in;
}

}  // namespace

TEST(MoveOverlays, ChipTextsAndKeys) {
    EXPECT_EQ(BoardChipContent::fromCentipawns(35).displayString(), "+0.35");
    EXPECT_EQ(BoardChipContent::fromCentipawns(-120).displayString(), "-1.20");
    EXPECT_EQ(BoardChipContent::fromPercentage(42.26).displayString(), "42.3%");
    EXPECT_EQ(BoardChipContent::fromLabel("Book").displayString(), "Book");
    EXPECT_EQ(moveKey(sq("e2"), sq("e4")), "4,1->4,3");
}

TEST(MoveOverlays, MergeKeepsEngineOrderAndJoinsBookMoves) {
    const auto merged = mergeOverlays(
        {ov("e2", "e4", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(30)),
         ov("d2", "d4", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(25))},
        {ov("g1", "f3", BoardOverlaySource::book, BoardChipContent::fromPercentage(20)),
         ov("d2", "d4", BoardOverlaySource::book, BoardChipContent::fromPercentage(40))});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].to, sq("e4"));
    EXPECT_EQ(merged[1].source, BoardOverlaySource::both);
    EXPECT_EQ(merged[1].primaryContent, BoardChipContent::fromCentipawns(25));
    EXPECT_EQ(merged[1].alternateContent, BoardChipContent::fromPercentage(40));
    EXPECT_FALSE(merged[1].agentColor);
    EXPECT_EQ(merged[2].to, sq("f3"));
}

TEST(MoveOverlays, PipelineCases) {
    const auto e4 = ov("e2", "e4", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(30));
    const auto staleBlack = ov("e7", "e5", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(10));
    const auto illegal = ov("e2", "e5", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(10));
    const auto bookNf3 = ov("g1", "f3", BoardOverlaySource::book, BoardChipContent::fromPercentage(30));
    const auto bookE4 = ov("e2", "e4", BoardOverlaySource::book, BoardChipContent::fromPercentage(50));

    {
        SCOPED_TRACE("training shows no lines and no chips");
        auto in = startInputs();
        in.showBestMoveArrows = in.showBookMoveChips = true;
        in.liveAnalysis = {e4};
        in.bookOverlays = {bookNf3};
        in.trainingActive = true;
        const auto layers = computeMoveOverlayLayers(in);
        EXPECT_TRUE(layers.lines.empty());
        EXPECT_TRUE(layers.chips.empty());
    }
    {
        SCOPED_TRACE("stale and illegal engine moves are dropped");
        auto in = startInputs();
        in.showBestMoveArrows = true;
        in.liveAnalysis = {staleBlack, illegal, e4};
        const auto styled = styledOverlays(in);
        ASSERT_EQ(styled.size(), 1u);
        EXPECT_EQ(styled[0].to, sq("e4"));
    }
    {
        SCOPED_TRACE("book only, in the side-to-move colour");
        auto in = startInputs();
        in.showBookMoveChips = true;
        in.liveAnalysis = {e4};  // arrows off: not taken
        in.bookOverlays = {bookNf3};
        const auto styled = styledOverlays(in);
        ASSERT_EQ(styled.size(), 1u);
        EXPECT_EQ(styled[0].agentColor, BoardNamedColor::white);
        EXPECT_EQ(styled[0].lineOverrideColor, BoardNamedColor::white);
        EXPECT_NE(styled[0].id, bookNf3.id);
    }
    {
        SCOPED_TRACE("engine and book on one move give one both chip, engine first");
        auto in = startInputs();
        in.showBestMoveArrows = in.showBookMoveChips = true;
        in.sideToMove = ChessColor::white;
        in.liveAnalysis = {e4};
        in.bookOverlays = {bookE4};
        const auto chips = computeMoveOverlayLayers(in).chips;
        ASSERT_EQ(chips.size(), 1u);
        EXPECT_EQ(chips[0].source, BoardOverlaySource::both);
        EXPECT_EQ(chips[0].primaryContent, e4.primaryContent);
        EXPECT_EQ(chips[0].agentColor, BoardNamedColor::white);
    }
}

TEST(MoveOverlays, MoveAnalysisChipsFlipOnceEvaluated) {
    auto in = startInputs();
    in.showBestMoveArrows = true;
    in.pieceOptionActive = true;
    in.pieceOptionKind = PieceOptionKind::moveAnalysis;
    const auto engine = ov("e2", "e4", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(30));
    in.savedAnalysisOverlays = {engine};
    in.pieceOptionFrozenAnalysis = {engine};
    auto m = ov("e2", "e4", BoardOverlaySource::moveAnalysis, BoardChipContent::fromLabel(""));
    in.pieceOptionOverlays = {m, ov("e2", "e3", BoardOverlaySource::moveAnalysis, BoardChipContent::fromLabel(""))};

    auto chips = computeCombinedChips(in, styledOverlays(in));
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].source, BoardOverlaySource::both);
    EXPECT_EQ(chips[0].primaryContent, engine.primaryContent);
    ASSERT_TRUE(chips[0].agentColors);
    EXPECT_EQ((*chips[0].agentColors)[1], in.legalMoveChipColor);

    in.pieceOptionOverlays[0].primaryContent = BoardChipContent::fromCentipawns(12);
    chips = computeCombinedChips(in, styledOverlays(in));
    EXPECT_EQ(chips[0].primaryContent, BoardChipContent::fromCentipawns(12));
    EXPECT_EQ((*chips[0].agentColors)[0], in.legalMoveChipColor);
    EXPECT_EQ(chips[0].agentColor, in.legalMoveChipColor);

    // The piece-option line that coincides with an engine move is purple.
    const auto lines = computeMoveOverlayLayers(in).pieceOptionLines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].lineOverrideColor, BoardNamedColor::purple);
    EXPECT_FALSE(lines[1].lineOverrideColor);
}

TEST(MoveOverlays, LocationEvaluationsStandAlone) {
    auto in = startInputs();
    in.showBestMoveArrows = true;
    in.liveAnalysis = {ov("e2", "e4", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(30))};
    in.pieceOptionActive = true;
    in.pieceOptionKind = PieceOptionKind::locationEvaluations;
    in.pieceOptionFrozenAnalysis = {};
    in.pieceOptionOverlays = {ov("g1", "e2", BoardOverlaySource::locationEvaluation, BoardChipContent::fromCentipawns(-5))};
    const auto layers = computeMoveOverlayLayers(in);
    EXPECT_TRUE(layers.lines.empty());
    EXPECT_TRUE(layers.pieceOptionLines.empty());
    ASSERT_EQ(layers.chips.size(), 1u);
    EXPECT_EQ(layers.chips[0].source, BoardOverlaySource::locationEvaluation);
}

TEST(MoveOverlays, ChipPlacementStacksAndHitTargets) {
    OverlayRenderParams p;
    p.cellSize = 60;
    p.toPoint = [](ChessSquare s) { return QPointF(s.file * 60 + 30, (7 - s.rank) * 60 + 30); };
    const auto one = layoutChips({ov("e2", "e4", BoardOverlaySource::analysis, BoardChipContent::fromCentipawns(30))}, p);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].center, QPointF(270, 270));
    EXPECT_EQ(one[0].text, "+0.30");
    // s = 60, e = 8.4: width max(18, 9.6 + 0.62 * 8.4 * 5), height max(10.8, 4.8 + 8.4)
    EXPECT_NEAR(one[0].hitRect.width(), 9.6 + 0.62 * 8.4 * 5, 1e-9);
    EXPECT_NEAR(one[0].hitRect.height(), 13.2, 1e-9);

    const auto two = layoutChips({ov("g1", "f3", BoardOverlaySource::analysis), ov("g2", "f3", BoardOverlaySource::book)}, p);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].overlay.source, BoardOverlaySource::book);  // book first
    EXPECT_NEAR(two[0].center.y(), 330 - 9, 1e-9);
    EXPECT_NEAR(two[1].center.y(), 330 + 9, 1e-9);

    const auto three = layoutChips({ov("a2", "b3", BoardOverlaySource::analysis), ov("b2", "b3", BoardOverlaySource::analysis),
                                    ov("c2", "b3", BoardOverlaySource::analysis)},
                                   p);
    EXPECT_NEAR(three[0].center.y(), 330 - 5.85, 1e-9);
    EXPECT_NEAR(three[1].center.y(), 330, 1e-9);
    EXPECT_NEAR(three[2].center.y(), 330 + 5.85, 1e-9);
    EXPECT_FALSE(chipAt(one, QPointF(0, 0)));
    EXPECT_TRUE(chipAt(one, QPointF(270, 270)));
}
