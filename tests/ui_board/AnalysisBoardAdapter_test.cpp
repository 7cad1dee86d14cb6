#include <gtest/gtest.h>

#include "analysis/AnalysisViewModel.h"
#include "ui/board/AnalysisBoardAdapter.h"

using namespace velmora;

TEST(AnalysisBoardAdapter, OverlaysAsTheBoardDrawsThem) {
    AnalysisMoveOverlay o;
    o.from = ChessSquare(4, 1);
    o.to = ChessSquare(4, 3);
    o.source = MoveOverlaySource::both;
    o.primaryContent = MoveChipContent::centipawns(-35);
    o.alternateContent = MoveChipContent::playPercentage(41.5);
    o.agentColors = std::vector<Color>{Color::redColor(), Color::blueColor()};
    o.agentInfos = std::vector<AgentMoveInfo>{{Color::greenColor(), MoveChipContent::label("Book"), std::nullopt}};
    const BoardMoveOverlay b = AnalysisBoardAdapter::boardOverlay(o);
    EXPECT_EQ(b.id, o.id);
    EXPECT_EQ(b.source, BoardOverlaySource::both);
    EXPECT_EQ(b.primaryContent.displayString(), "-0.35");
    EXPECT_EQ(b.alternateContent->displayString(), "41.5%");
    EXPECT_EQ(b.agentColors, o.agentColors);
    ASSERT_TRUE(b.agentInfos);
    EXPECT_EQ((*b.agentInfos)[0].content.displayString(), "Book");

    // A new view model has no lines and does not run.
    AnalysisViewModel analysis;
    AnalysisBoardAdapter adapter(analysis);
    EXPECT_TRUE(adapter.analysisBoardOverlays().empty());
    EXPECT_FALSE(adapter.isAnalyzing());
}
