// The best-moves playback on a board in memory: the fake engine in virtual time for its rules,
// faults and hangs.
#include <QObject>

#include <algorithm>
#include <stdexcept>

#include "DriverTestSupport.h"
#include "chess/ChessPosition.h"
#include "engine/ScratchEnginePlayback.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// A scratch board in memory: legal moves only, the line kept for repetitions.
class MemoryBoard final : public ScratchPlaybackBoard {
public:
    explicit MemoryBoard(const std::string& fen = UCIEngineDriver::startPositionFEN) : current(fen) {}
    bool showsScratchGame() const override { return scratch; }
    bool liveOnlineGameInProgress() const override { return live; }
    ChessPosition position() const override { return current; }
    std::vector<std::string> earlierPositionFENs() const override { return line; }
    std::string playMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) override {
        for (const ChessMove& move : current.generateLegalMoves(from)) {
            const auto piece = move.specialType && move.specialType->isPromotion()
                                   ? std::optional<PieceType>(move.specialType->promotionPiece)
                                   : std::nullopt;
            if (move.to != to || piece != promotion) continue;
            line.push_back(current.toFEN());
            current = current.makeMove(move);
            played.push_back(from.notation() + to.notation());
            return move.simpleNotation();
        }
        throw std::runtime_error("Illegal move " + from.notation() + to.notation());
    }

    ChessPosition current;
    std::vector<std::string> line;
    std::vector<std::string> played;
    bool scratch = true;
    bool live = false;
};

TablebaseProber answering(std::function<std::optional<TablebaseProbe>(const std::string&)> answer) {
    return [answer](std::string fen) -> QCoro::Task<std::optional<TablebaseProbe>> { co_return answer(fen); };
}

TablebaseMove tablebaseMove(const char* uci, TablebaseOutcome outcome, std::optional<std::int64_t> dtm) {
    TablebaseMove move;
    move.uci = uci;
    move.outcome = outcome;
    move.dtm = dtm;
    return move;
}

class PlaybackTest : public VirtualTimeDriverTest {
protected:
    void SetUp() override {
        VirtualTimeDriverTest::SetUp();
        DriverEngineRegistry::setCurrent(&registry);
    }
    void TearDown() override {
        playback.reset();
        run(service.shutdown());
        DriverEngineRegistry::setCurrent(&defaultTestRegistry());
        VirtualTimeDriverTest::TearDown();
    }
    void make(TablebaseProber probe = {}) { playback = std::make_unique<ScratchEnginePlayback>(&service, probe, &clock); }
    // Starts and waits (in virtual time) for the end.
    void play(const std::shared_ptr<MemoryBoard>& board, const EngineConfig& engine, int moves, int seconds) {
        playback->start(board, engine, moves, seconds);
        ASSERT_TRUE(waitFor([&] { return !playback->isRunning(); }, 20ms)) << playback->status().toStdString();
    }
    std::string status() const { return playback->status().toStdString(); }
    long sent(const std::string& prefix) const {
        const auto lines = commands();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    TestRegistry registry;
    SharedEngineService service;
    std::unique_ptr<ScratchEnginePlayback> playback;
};

TEST(ScratchGameEnd, Reasons) {
    struct Case {
        const char* fen;
        std::vector<std::string> earlier;
        std::optional<const char*> reason;
    };
    const std::string k = "4k3/8/4K3/8/8/8/8/7R w - - 10 40";
    const std::vector<Case> cases = {
        {"4k2R/8/4K3/8/8/8/8/8 b - - 1 40", {}, "Checkmate"},
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 50", {}, "Draw by stalemate"},
        {"4k3/8/4K3/8/8/8/8/8 w - - 0 60", {}, "Draw by insufficient material"},
        {"4k3/8/4K3/8/8/8/8/7R w - - 100 90", {}, "Draw by fifty-move rule"},
        {"4k3/8/4K3/8/8/8/8/7R w - - 99 90", {}, std::nullopt},
        {k.c_str(), {"4k3/8/4K3/8/8/8/8/7R w - - 2 30", "4k3/8/4K3/8/8/8/8/7R w - - 6 35"}, "Draw by repetition"},
        {k.c_str(), {"4k3/8/4K3/8/8/8/8/7R w - - 2 30"}, std::nullopt},
        // Same pieces with the other side to move are another position.
        {k.c_str(), {"4k3/8/4K3/8/8/8/8/7R b - - 2 30", "4k3/8/4K3/8/8/8/8/7R b - - 6 35"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto reason = scratchGameEndReason(ChessPosition(c.fen), c.earlier);
        if (c.reason) EXPECT_EQ(reason, QString::fromLatin1(*c.reason)) << c.fen;
        else EXPECT_FALSE(reason) << c.fen << " " << reason->toStdString();
    }
}

TEST_F(PlaybackTest, RefusalsBeforeStarting) {
    make();
    auto board = std::make_shared<MemoryBoard>();
    for (auto [moves, seconds] : std::vector<std::pair<int, int>>{{0, 3}, {501, 3}, {10, 0}, {10, 301}, {-4, -1}}) {
        playback->start(board, fakeEngine("obedient"), moves, seconds);
        EXPECT_FALSE(playback->isRunning());
        EXPECT_EQ(status(), "Choose 1\u2013500 moves and 1\u2013300 seconds per move.");
    }
    playback->setStatus({});
    board->scratch = false;
    playback->start(board, fakeEngine("obedient"), 10, 3);
    EXPECT_FALSE(playback->isRunning());
    EXPECT_EQ(status(), "");

    // A finished game only says why; no engine is started.
    auto mated = std::make_shared<MemoryBoard>("4k2R/8/4K3/8/8/8/8/8 b - - 1 40");
    play(mated, fakeEngine("obedient"), 10, 1);
    EXPECT_EQ(status(), "Checkmate");
    EXPECT_FALSE(service.observableDriver());
    EXPECT_FALSE(playback->tablebaseConnected());
}

TEST_F(PlaybackTest, TheEngineMovesUntilTheBoardRefuses) {
    make();
    auto board = std::make_shared<MemoryBoard>();
    QStringList statuses;
    QObject scope;
    QObject::connect(playback.get(), &ScratchEnginePlayback::statusChanged, &scope,
                     [&] { statuses << playback->status(); });
    play(board, fakeEngine("obedient"), 1, 1);
    EXPECT_EQ(board->played, std::vector<std::string>{"e2e4"});
    EXPECT_EQ(playback->completedMoves(), 1);
    EXPECT_EQ(playback->lastMoveDetail(), "e2e4 \u00B7 Engine choice");
    EXPECT_EQ(statuses, (QStringList{"Starting Fake obedient\u2026", "White thinking \u00B7 0/1 moves", "Completed 1/1 moves"}));
    EXPECT_FALSE(service.currentOwner()) << "the engine was not given back";
    EXPECT_FALSE(playback->hasTask());

    // The fake engine always answers e2e4, which Black cannot play.
    play(board, fakeEngine("obedient"), 5, 1);
    EXPECT_EQ(status(), "Illegal move e2e4");
    EXPECT_EQ(playback->completedMoves(), 0);
    EXPECT_EQ(sent("position fen"), 1);
}

TEST_F(PlaybackTest, TheTablebaseMoveWinsWhenItAnswersInTime) {
    int asked = 0;
    make(answering([&](const std::string&) {
        ++asked;
        TablebaseProbe probe;
        probe.moves = {tablebaseMove("g1f3", TablebaseOutcome::draw, std::nullopt),
                       tablebaseMove("d2d4", TablebaseOutcome::loss, -4), tablebaseMove("b1c3", TablebaseOutcome::loss, -6)};
        probe.moves[1].san = "d4";
        return probe;
    }));
    auto board = std::make_shared<MemoryBoard>();
    play(board, fakeEngine("obedient"), 1, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(board->played, std::vector<std::string>{"d2d4"});
    EXPECT_EQ(playback->lastMoveDetail(), "d4 \u00B7 Loss \u00B7 DTM: 5 half-moves");
    EXPECT_TRUE(playback->tablebaseConnected());
}

TEST_F(PlaybackTest, TablebaseAnswersThatAreNotUsed) {
    struct Case {
        const char* name;
        std::vector<TablebaseMove> moves;
        std::optional<std::string> failure;
    };
    const std::vector<Case> cases = {
        {"draws only", {tablebaseMove("d2d4", TablebaseOutcome::draw, std::nullopt)}, std::nullopt},
        {"a loss without distance",
         {tablebaseMove("d2d4", TablebaseOutcome::loss, -4), tablebaseMove("c2c4", TablebaseOutcome::loss, std::nullopt)},
         std::nullopt},
        {"a move that is no move", {tablebaseMove("e9e4", TablebaseOutcome::loss, -2)},
         "Stopped: the engine returned no valid move."},
        {"a promotion letter that is no piece", {tablebaseMove("e2e4k", TablebaseOutcome::loss, -2)},
         "Stopped: the engine returned no valid move."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(answering([&](const std::string&) {
            TablebaseProbe probe;
            probe.moves = c.moves;
            return probe;
        }));
        auto board = std::make_shared<MemoryBoard>();
        play(board, fakeEngine("obedient"), 1, 1);
        if (c.failure) {
            EXPECT_EQ(status(), *c.failure);
            EXPECT_TRUE(board->played.empty());
        } else {
            EXPECT_EQ(board->played, std::vector<std::string>{"e2e4"});
        }
    }
}

TEST_F(PlaybackTest, EnginesThatFailOrHang) {
    struct Case {
        const char* mode;
        const char* status;
    };
    const std::vector<Case> cases = {
        // Ignores "stop": the driver gives up after its 2 s stop limit.
        {"deaf-stop", "Engine did not acknowledge stop; restart required."},
        {"crash", "The engine connection closed."},
        {"no-readyok", "Engine 'Fake no-readyok' is not responding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        make();
        auto board = std::make_shared<MemoryBoard>();
        const auto start = clock.monotonicMs();
        play(board, fakeEngine(c.mode), 3, 2);
        EXPECT_EQ(status().rfind(c.status, 0), 0u) << status();
        EXPECT_TRUE(board->played.empty());
        EXPECT_FALSE(service.currentOwner());
        EXPECT_LT(clock.monotonicMs() - start, 200000);
        run(service.shutdown());
    }
    make();
    auto board = std::make_shared<MemoryBoard>();
    EngineConfig missing = fakeEngine("obedient");
    missing.executablePath = "/nonexistent/engine";
    play(board, missing, 3, 2);
    EXPECT_EQ(status().rfind("Failed to launch engine: ", 0), 0u) << status();
}

TEST_F(PlaybackTest, CancellingStopsTheSearchAndGivesTheEngineBack) {
    make();
    auto board = std::make_shared<MemoryBoard>();
    playback->start(board, fakeEngine("obedient"), 10, 60);
    ASSERT_TRUE(waitFor([&] { return service.isAnalyzing(); }));
    playback->cancelTask();
    ASSERT_TRUE(waitFor([&] { return !playback->isRunning(); }));
    EXPECT_EQ(status(), "Stopped \u00B7 0 moves played");
    EXPECT_FALSE(service.isAnalyzing());
    EXPECT_FALSE(service.currentOwner());
    EXPECT_EQ(sent("stop"), 1);
}

TEST_F(PlaybackTest, ABoardChangedBehindThePlaybackEndsIt) {
    struct Case {
        const char* name;
        std::function<void(MemoryBoard&)> change;
    };
    const std::vector<Case> cases = {
        {"another position", [](MemoryBoard& b) { b.current = ChessPosition("4k3/8/8/8/8/8/8/4K2R b K - 0 1"); }},
        {"the active game shown", [](MemoryBoard& b) { b.scratch = false; }},
        {"a live game", [](MemoryBoard& b) { b.live = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // Between moves, and while the engine thinks about the next one.
        for (bool duringSearch : {false, true}) {
            auto board = std::make_shared<MemoryBoard>();
            QObject scope;
            const QString when = duringSearch ? QStringLiteral("White thinking") : QStringLiteral("Completed 1/3");
            QObject::connect(playback.get(), &ScratchEnginePlayback::statusChanged, &scope, [&] {
                if (playback->status().startsWith(when)) c.change(*board);
            });
            play(board, fakeEngine("obedient"), 3, 1);
            EXPECT_EQ(status(), "Stopped because the scratch position changed.");
            EXPECT_EQ(playback->completedMoves(), duringSearch ? 0 : 1);
            EXPECT_EQ(board->played.size(), duringSearch ? 0u : 1u);
        }
    }
}

TEST_F(PlaybackTest, DestroyedWhilePlayingGivesTheEngineBack) {
    make();
    auto board = std::make_shared<MemoryBoard>();
    playback->start(board, fakeEngine("obedient"), 10, 60);
    ASSERT_TRUE(waitFor([&] { return service.isAnalyzing(); }));
    playback.reset();
    ASSERT_TRUE(waitFor([&] { return !service.isAnalyzing(); }));
    EXPECT_FALSE(service.currentOwner());
}

} // namespace
} // namespace velmora::test
