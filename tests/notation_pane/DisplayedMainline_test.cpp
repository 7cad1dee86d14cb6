#include "notation/DisplayedMainline.h"

#include <gtest/gtest.h>

#include "pgn/PGNPlayback.h"

using namespace velmora;
using namespace velmora::notation;

namespace {
std::vector<ChessMove> movesOf(const char* pgn) { return PGNPlayback::moves(pgn); }
}  // namespace

TEST(DisplayedMainline, SourceTable) {
    const auto board = movesOf("1. d4 d5 *");
    const auto playback = movesOf("1. e4 e5 2. Nf3 *");
    ChessGame withMoves;
    withMoves.pgn = "[White \"a\"]\n\n1. e4 e5 2. Nf3 *";
    ChessGame empty;
    empty.pgn = "[White \"a\"]\n\n{just a comment} *";
    empty.moves = movesOf("1. c4 *");
    CachedMainline cache{withMoves.id, movesOf("1. e4 *"), std::nullopt};

    struct Row {
        const char* name;
        MainlineSources s;
        std::size_t want;
    } rows[] = {
        {"scratch shows the board", {true, &withMoves, nullptr, false, &playback, &board}, board.size()},
        {"no game shows the board", {false, nullptr, nullptr, false, &playback, &board}, board.size()},
        {"no movetext outside a database", {false, &empty, nullptr, false, &playback, &board}, 0},
        {"database game without movetext: the record", {false, &empty, nullptr, true, nullptr, nullptr}, 1},
        {"nothing loaded: the board as played", {false, &withMoves, nullptr, false, nullptr, &board}, board.size()},
        {"loaded playback of the game", {false, &withMoves, &withMoves, false, &playback, &board}, playback.size()},
        {"the cache", {false, &withMoves, nullptr, false, nullptr, nullptr, nullptr, false, &cache}, 1},
        {"loading: empty", {false, &withMoves, nullptr, false, nullptr, nullptr, nullptr, true}, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(displayedMainline(r.s).size(), r.want) << r.name;

    MainlineSources s;
    EXPECT_EQ(immediateMainlineMoves(withMoves, s).size(), 3u);  // replayed from the text
}

TEST(DisplayedMainline, NumberingTable) {
    EXPECT_EQ(initialFullmoveNumber("[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 23\"]\n\n*", false, std::nullopt), 23);
    EXPECT_EQ(initialFullmoveNumber("[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 0\"]\n\n*", false, std::nullopt), 1);
    EXPECT_EQ(initialFullmoveNumber("[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 x\"]\n\n*", false, std::nullopt), 1);
    EXPECT_EQ(initialFullmoveNumber("[FEN \"4k3/8/8/8/8/8/8/4K3 b -\"]\n\n*", false, std::nullopt), 1);
    EXPECT_EQ(initialFullmoveNumber("[White \"a\"]\n\n[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 9\"]", false, std::nullopt), 1);
    EXPECT_EQ(initialFullmoveNumber("[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 23\"]\n\n*", true, std::string("8/8/8/8/8/8/8/K6k w - - 0 7")), 7);
    EXPECT_EQ(initialFullmoveNumber("[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 23\"]\n\n*", true, std::string("8/8/8/8/8/8/8/K6k w - - 0 z")), 23);
    ChessGame black;
    black.pgn = "[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 1\"]\n\n1... Kd7 *";
    MainlineSources s;
    s.currentGame = &black;
    EXPECT_TRUE(startsBlack(s, std::nullopt));
}

TEST(DisplayedMainline, PlaybackSync) {
    const auto a = movesOf("1. e4 e5 *");
    const auto b = movesOf("1. e4 e6 *");
    const Uuid id = Uuid::random();
    EXPECT_FALSE(playbackNeedsSync(std::nullopt, id, a, b));
    EXPECT_TRUE(playbackNeedsSync(id, std::nullopt, a, a));
    EXPECT_FALSE(playbackNeedsSync(id, id, a, a));
    EXPECT_TRUE(playbackNeedsSync(id, id, a, b));
    EXPECT_TRUE(playbackNeedsSync(id, id, {}, a));
}
