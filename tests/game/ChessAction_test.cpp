// Board actions: the flip orientation's text forms and actions that own their text.
#include "game/PlaybackRecorder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

TEST(ChessAction, FlipOrientationReadsOnlyItsExactTexts) {
    const std::pair<const char*, std::optional<FlipOrientation>> cases[] = {
        {"white", FlipOrientation::white}, {"black", FlipOrientation::black}, {"toggle", FlipOrientation::toggle},
        {"White", std::nullopt},           {"TOGGLE", std::nullopt},          {" black", std::nullopt},
        {"", std::nullopt},                {"flip", std::nullopt},
    };
    for (const auto& [raw, want] : cases) EXPECT_EQ(flipOrientationFromRaw(raw), want) << raw;
    for (FlipOrientation o : {FlipOrientation::white, FlipOrientation::black, FlipOrientation::toggle})
        EXPECT_EQ(flipOrientationFromRaw(rawValue(o)), o);
}

TEST(ChessAction, CopiesKeepTheirTextAfterTheOriginalIsGone) {
    const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    for (auto make : {+[](std::string t) { return ChessAction::togglePane(std::move(t)); },
                      +[](std::string t) { return ChessAction::pasteFEN(std::move(t)); },
                      +[](std::string t) { return ChessAction::note(std::move(t)); }}) {
        auto original = std::make_unique<ChessAction>(make(fen));
        const ChessAction copy = *original;
        original.reset();
        EXPECT_EQ(copy.text, fen);
    }
}
