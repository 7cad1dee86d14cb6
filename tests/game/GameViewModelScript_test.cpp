// The scripted entry of automated players, and whole games entered through it.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <sstream>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;

QCoro::Task<std::optional<GameModelError>> attempt(GameViewModel& vm, ChessSquare from, ChessSquare to,
                                                   std::optional<PieceType> promotion) {
    try {
        auto task = vm.script_performMove(from, to, promotion);
        co_await task;
    } catch (const GameModelError& e) {
        co_return e;
    }
    co_return std::nullopt;
}

std::optional<GameModelError> scripted(GameViewModel& vm, const char* from, const char* to) {
    return QCoro::waitFor(attempt(vm, sq(from), sq(to), std::nullopt));
}

TEST(GameScript, RefusalsComeBackAsOnePlaybackError) {
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"e4", "e5", "No piece at e4"},
        {"e7", "e5", "Not Black to move"},
        {"e2", "e5", "Illegal move: e2-e5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        GameViewModel vm;
        const auto error = scripted(vm, c.from, c.to);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain(), "Playback");
        EXPECT_EQ(error->code(), 2);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(vm.currentPly(), 0);
    }
}

TEST(GameScript, ALegalMoveIsPlayedLikeABoardMove) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    EXPECT_FALSE(scripted(vm, "e2", "e4").has_value());
    EXPECT_FALSE(scripted(vm, "c7", "c5").has_value());
    EXPECT_EQ(sans(vm.mainlineMoves()), (std::vector<std::string>{"e4", "c5"}));
    EXPECT_EQ(app.scratchPly, 2);
    EXPECT_EQ(PGNPlayback::mainlineSAN(app.scratch.pgn), (std::vector<std::string>{"e4", "c5"}));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> splitGames(const std::string& text, size_t limit) {
    std::vector<std::string> games;
    size_t start = text.find("[Event ");
    while (start != std::string::npos && games.size() < limit) {
        const size_t next = text.find("\n[Event ", start + 1);
        games.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
        start = next == std::string::npos ? next : next + 1;
    }
    return games;
}

// Enters every move of each game through the scripted entry and compares every position with
// the replay of the PGN reader. Returns how many games ran and how many started with Black.
std::pair<int, int> replayGames(const std::vector<std::string>& games, bool withAppState) {
    int ran = 0, blackStarts = 0;
    for (const std::string& pgn : games) {
        const std::vector<ChessMove> moves = PGNPlayback::moves(pgn);
        if (moves.empty()) continue;
        InMemoryGameAppState app;
        app.scratch.pgn = pgn;
        GameViewModel vm(withAppState ? &app : nullptr);
        if (const auto fen = PGNPlayback::initialFEN(pgn)) {
            if (!vm.loadScratchLine(*fen, {}, std::nullopt).empty()) continue;  // a study position the set-up refuses
            if (PGNPlayback::startsWithBlack(pgn)) ++blackStarts;
        }
        ++ran;
        for (size_t i = 0; i < moves.size(); ++i) {
            const ChessMove& m = moves[i];
            std::optional<PieceType> promotion;
            if (m.specialType && m.specialType->isPromotion()) promotion = m.specialType->promotionPiece;
            const auto error = QCoro::waitFor(attempt(vm, m.from, m.to, promotion));
            EXPECT_FALSE(error.has_value()) << pgn.substr(0, 200) << " ply " << i + 1 << ": " << error->message();
            if (error) break;
            EXPECT_EQ(vm.board().toFEN(), m.fen) << pgn.substr(0, 200) << " ply " << i + 1;
        }
        EXPECT_EQ(vm.currentPly(), int(moves.size()));
        if (withAppState) {
            EXPECT_EQ(sans(PGNPlayback::moves(app.scratch.pgn)), sans(moves));
        }
    }
    return {ran, blackStarts};
}

TEST(GameScript, WholeGamesReplayToTheSamePositions) {
    const std::string masters = readFile(std::string(VELMORA_TESTDATA) + "/pgn/medium/masters-sample-10k.pgn");
    ASSERT_FALSE(masters.empty());
    const auto games = splitGames(masters, 150);
    EXPECT_EQ(replayGames(games, false).first, 150);
    // The stored game keeps the same mainline when the application state takes every move.
    EXPECT_EQ(replayGames({games.begin(), games.begin() + 3}, true).first, 3);

    const std::string studies = readFile(
        std::string(VELMORA_TESTDATA) +
        "/pgn/tricky/pychess-lichess-studies/lichess_study_game-puzzles-with-interactive-lessons_by_Francesco_Super_2017.08.27.pgn");
    const auto [ran, blackStarts] = replayGames(splitGames(studies, 100), false);
    EXPECT_GT(ran, 0);
    EXPECT_GT(blackStarts, 0);
}

}  // namespace
}  // namespace velmora
