// The marks of the shown ply: PGN and user marks merged, standing marks from ply 0.
#include <gtest/gtest.h>

#include "annotations/PGNArrowParser.h"
#include "game/GameTestSupport.h"

namespace velmora {
namespace {

using namespace gametest;

class GameMarks : public ::testing::Test {
protected:
    GameViewModel vm;
    void SetUp() override { play(vm, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"}); }

    static MotifInstance::KeySquare key(const char* square, const char* label, PositionFeatures::Side owner) {
        MotifInstance::KeySquare k;
        k.square = square;
        k.annotationLabel = std::string(label);
        k.owner = owner;
        return k;
    }
    static MotifInstance::KeySquare unlabelled(const char* square) {
        MotifInstance::KeySquare k;
        k.square = square;
        k.owner = PositionFeatures::Side::w;
        return k;
    }
    std::vector<std::string> arrowSquares() const {
        std::vector<std::string> out;
        for (const auto& a : vm.arrows()) out.push_back(a.from.notation() + a.to.notation());
        return out;
    }
};

TEST_F(GameMarks, StandingMarksShowAtEveryPlyAndWhiteOrBlackArrowsOnlyThere) {
    vm.setPGNMarks({{0, {ArrowAnnotation(sq("a1"), sq("a8"), Color::whiteColor())}},
                    {5, {ArrowAnnotation(sq("b1"), sq("b8"), Color::whiteColor()),
                         ArrowAnnotation(sq("c1"), sq("c8"), Color::greenColor())}}},
                   {{0, {SquareHighlight(sq("d4"), Color::redColor())}}}, {}, {});
    vm.jumpTo(0);
    EXPECT_EQ(arrowSquares(), (std::vector<std::string>{"a1a8"}));
    EXPECT_EQ(vm.squareHighlights().size(), 1u);
    vm.jumpTo(5);
    EXPECT_EQ(arrowSquares(), (std::vector<std::string>{"a1a8", "c1c8"}));
    ASSERT_EQ(vm.squareHighlights().size(), 1u);
    EXPECT_EQ(vm.squareHighlights()[0].square, sq("d4"));
}

TEST_F(GameMarks, MergeRules) {
    // The PGN's marks; the user's marks come through a second model state below.
    vm.setPGNMarks({{3, {ArrowAnnotation(sq("e2"), sq("e4"), Color::greenColor(), 0),
                         ArrowAnnotation(sq("e2"), sq("e4"), Color::greenColor(), 0),
                         ArrowAnnotation(sq("e2"), sq("e4"), Color::greenColor(), 2)}}},
                   {{3, {SquareHighlight(sq("e4"), Color::redColor()), SquareHighlight(sq("e4"), Color::blueColor())}}},
                   {{3, {SquareIconAnnotation{sq("e4"), SquareIconAnnotation::Kind::circle, std::nullopt},
                         SquareIconAnnotation{sq("e4"), SquareIconAnnotation::Kind::key, std::nullopt},
                         SquareIconAnnotation{sq("a2"), SquareIconAnnotation::Kind::numbers, std::string("1")}}}},
                   {{3, {key("e4", "10", PositionFeatures::Side::w), key("d4", "2", PositionFeatures::Side::w),
                         key("c4", "2", PositionFeatures::Side::b), key("h9", "1", PositionFeatures::Side::w),
                         unlabelled("b4")}}});
    vm.jumpTo(3);
    EXPECT_EQ(vm.arrows().size(), 2u);  // the same arrow once; another thickness is another arrow
    ASSERT_EQ(vm.squareHighlights().size(), 1u);
    EXPECT_EQ(vm.squareHighlights()[0].color, Color::blueColor());  // the last one given
    std::vector<std::string> icons;
    for (const auto& i : vm.squareIcons()) icons.push_back(i.id());
    EXPECT_EQ(icons, (std::vector<std::string>{"a2-N-1", "e4-K-", "e4-C-"}));
    std::vector<std::string> keys;
    for (const auto& k : vm.correspondingSquareAnnotations()) keys.push_back(*k.annotationLabel + k.square);
    EXPECT_EQ(keys, (std::vector<std::string>{"2c4", "2d4", "10e4"}));  // 2 before 10, Black first

    // Inside a line no corresponding squares are shown; the rest still is.
    vm.jumpTo(2);
    play(vm, {"b1c3"});
    EXPECT_EQ(vm.currentPly(), 3);
    EXPECT_TRUE(vm.correspondingSquareAnnotations().empty());
    EXPECT_EQ(vm.arrows().size(), 2u);
}

TEST_F(GameMarks, MarksReadFromAGamesComments) {
    const std::string pgn =
        "[Event \"x\"]\n\n{[%csl Gd4]} 1. Nf3 {[%cal Ge2e4,Rd2d4]} Nf6 {[%csl Rd4]} 2. Ng1 *";
    const auto marks = PGNArrowParser::parseByPly(pgn);
    auto toInt = [](const auto& byPly) {
        std::map<int, typename std::decay_t<decltype(byPly)>::mapped_type> out;
        for (const auto& [ply, list] : byPly) out[int(ply)] = list;
        return out;
    };
    vm.setPGNMarks(toInt(marks.arrows), toInt(marks.squares), toInt(marks.icons), toInt(marks.correspondingSquares));
    vm.jumpTo(1);
    EXPECT_EQ(arrowSquares(), (std::vector<std::string>{"e2e4", "d2d4"}));
    vm.jumpTo(2);
    ASSERT_EQ(vm.squareHighlights().size(), 1u);
    EXPECT_EQ(vm.squareHighlights()[0].color, Color::redColor());  // recoloured over the standing mark
    EXPECT_TRUE(vm.arrows().empty());
}

TEST_F(GameMarks, EmptyMarksGiveEmptyLists) {
    vm.updateCurrentAnnotations();
    EXPECT_TRUE(vm.arrows().empty());
    EXPECT_TRUE(vm.squareHighlights().empty());
    EXPECT_TRUE(vm.squareIcons().empty());
    EXPECT_TRUE(vm.correspondingSquareAnnotations().empty());
}

}  // namespace
}  // namespace velmora
