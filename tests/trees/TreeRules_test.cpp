#include <algorithm>

#include "chess/ChessPosition.h"
#include "pgn/ChessNotation.h"
#include "pgn/PGNPlayback.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/UserDefaults.h"
#include "trees/OpeningTreeAnalysis.h"
#include "TreesTestSupport.h"

namespace velmora {
namespace {

using namespace treetest;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Along the main line of every game of the masters sample, the tree board writes the FEN the
// position writes and reads each move as the notation reader reads it.
TEST(TreeBoard, AgreesWithThePositionAndTheNotationReader) {
    PGNParser parser(sharedFile("pgn/medium/masters-sample-10k.pgn"));
    VelmoraGameVisitor visitor;
    size_t plies = 0, games = 0;
    while (auto game = parser.readGame(visitor)) {
        if (++games > 2500) break;
        TreeBoard board;
        ChessPosition position{std::string_view(kStart)};
        for (size_t i = 0; i < game->mainlineMoves.size() && i < 60; ++i) {
            const std::string& token = game->mainlineMoves[i];
            const auto fast = board.resolveSAN(token);
            std::optional<ChessMove> reference;
            try {
                reference = ChessNotation::algebraicNotationToMove(token, position);
            } catch (const std::exception&) {
            }
            ASSERT_EQ(fast.has_value(), reference.has_value()) << position.toFEN() << " " << token;
            if (!fast) break;
            EXPECT_EQ(board.san(*fast), ChessNotation::moveToAlgebraicNotation(*reference, position)) << position.toFEN();
            position = position.makeMove(*reference);
            board.play(*fast);
            ASSERT_EQ(board.fen(), position.toFEN()) << token;
            ++plies;
        }
    }
    EXPECT_GT(plies, 100000u);
}

TEST(TreeBoard, StrictMoveReading) {
    struct Row {
        const char* fen;
        const char* san;
        const char* uci;  // "" when it does not resolve
    };
    const Row rows[] = {
        {kStart, "e4", "e2e4"},
        {kStart, "Nf3!?", "g1f3"},
        {kStart, "Nxf3", ""},  // no capture there
        {kStart, "e5", ""},
        {kStart, "O-O", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", ""},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "O-O", ""},  // through check
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", ""},        // ambiguous
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nb1d2", "b1d2"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8", "b7b8q"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=N+", "b7b8n"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=K", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "Rh8#", "h1h8"},
        {kStart, "Nd2", ""},                                      // own piece there
        {"4k3/4r3/8/8/8/5N2/4N3/4K3 w - - 0 1", "Nd4", "f3d4"},  // the other knight is pinned
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "Nc3", ""},        // pinned
        {"4k3/8/8/8/8/2p5/8/Q3K3 w - - 0 1", "Qxc3", "a1c3"},
        {"4k3/8/8/8/8/2p5/8/Q3K3 w - - 0 1", "Qc3", ""},         // a capture needs its mark
        {"4k3/8/8/8/8/8/R7/R3K3 w - - 0 1", "Ra3", "a2a3"},      // the other rook is blocked
        {"4k3/4r3/8/8/8/8/8/3BK3 w - - 0 1", "Be2", "d1e2"},     // blocks the check
        {"4k3/4r3/8/8/8/8/8/3BK3 w - - 0 1", "Bc2", ""},         // leaves the king in check
    };
    for (const Row& r : rows) {
        const TreeBoard board = *TreeBoard::fromFEN(r.fen);
        const auto m = board.resolveSAN(r.san);
        EXPECT_EQ(m ? uciText(board.code(*m)) : std::string(), r.uci) << r.fen << " " << r.san;
    }
    const TreeBoard promotion = *TreeBoard::fromFEN("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(promotion.resolveCode(*parseUciText("b7b8")));
    EXPECT_TRUE(promotion.resolveCode(*parseUciText("b7b8r")));
    EXPECT_FALSE(parseUciText("b7b8x"));
    EXPECT_EQ(uciText(*parseUciText("e7e8q")), "e7e8q");
    // Two kings of a colour are not modelled.
    EXPECT_FALSE(TreeBoard::fromFEN("4k3/8/8/8/8/8/8/K3K3 w - - 0 1"));
}

TEST(TreeTables, ModelFromTheTables) {
    NodeEdges e;
    EdgeAgg a;
    a.san = "";
    a.plays = 4;
    a.wins = 3;
    a.sumElo = 4801;
    a.eloCount = 2;
    e["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"]["e2e4"] = a;
    e["8/8/8/8/8/8/8/K6k w - - 0 1"]["a1a2"] = EdgeAgg{"Ka2", 1, 0, 0, 0, 0, 0, std::nullopt, std::nullopt};
    NodeComments c{{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "{note}"}};
    const OTBFileModel m = treebuild::buildModel(e, c, 7);
    ASSERT_EQ(m.nodes.size(), 3u);
    EXPECT_EQ(m.nodes[0].fen.front(), '8');  // keys ascending: "8..." before "r...", " b " before " w "
    EXPECT_EQ(m.nodes[1].comment, "{note}");
    EXPECT_TRUE(m.nodes[1].moves.empty());
    EXPECT_FALSE(m.nodes[2].comment);
    EXPECT_EQ(m.nodes[2].moves[0].san, "e2e4");
    EXPECT_EQ(m.nodes[2].moves[0].averageElo, 2400);
    EXPECT_FALSE(m.nodes[0].moves[0].averageElo);
    EXPECT_EQ(m.maxDepth, 7);
    EXPECT_EQ(m.version, 2);
    EXPECT_TRUE(treebuild::buildModel({}, {}, 3).nodes.empty());
    EXPECT_EQ(treebuild::nodesFromAggregator(e, c)[2].moves[0].san, "");

    // Back from checkpoint nodes.
    const auto [restoredEdges, comments] = treebuild::aggregatorFromNodes(treebuild::nodesFromAggregator(e, c));
    const EdgeAgg& back = restoredEdges.at("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").at("e2e4");
    EXPECT_EQ(back.plays, 4);
    EXPECT_EQ(back.sumElo, 2400 * 4);
    EXPECT_EQ(back.eloCount, 4);
    EXPECT_EQ(comments, c);
    OTBMoveModel unplayed;
    unplayed.uci = "e2e4";
    unplayed.wins = 3;
    unplayed.draws = 1;
    unplayed.averageElo = 2300;
    const EdgeAgg restored = treebuild::edgeFromMove(unplayed);
    EXPECT_EQ(std::tie(restored.plays, restored.sumElo, restored.eloCount), std::make_tuple(int64_t(4), int64_t(2300), int64_t(1)));

    // The builds' accumulator gives the same model as the plain tables.
    TreeAccumulator acc;
    const uint32_t start = acc.node(TreeBoard().key());
    acc.count(start, *parseUciText("e2e4"), "e4", GameFacts{GameResult::whiteWins, 2400, 1999}, true);
    acc.count(start, *parseUciText("e2e4"), "e4", GameFacts{GameResult::ongoing, std::nullopt, 2005}, true);
    acc.count(start, *parseUciText("d2d4"), "d4", GameFacts{GameResult::draw, 2301, std::nullopt}, false);
    acc.addComment(start, "{A}");
    acc.addComment(start, "{B}");
    const OTBFileModel fromAcc = acc.model(4);
    const OTBFileModel fromTables = treebuild::buildModel(acc.edgeTables(), acc.comments(), 4);
    EXPECT_EQ(fromAcc.nodes.size(), fromTables.nodes.size());
    EXPECT_EQ(edges(fromAcc), edges(fromTables));
    EXPECT_EQ(fromAcc.nodes[0].comment, "{A}\n{B}");
    const auto e4 = edges(fromAcc).at(kStart).at("e2e4");
    EXPECT_EQ(std::tie(e4.plays, e4.wins, e4.firstYear, e4.lastYear, e4.averageElo),
              std::make_tuple(std::optional<int64_t>(2), int64_t(1), std::optional<int64_t>(1999), std::optional<int64_t>(2005),
                              std::optional<int64_t>(2400)));
    EXPECT_EQ(edges(fromAcc).at(kStart).at("d2d4").draws, 0);  // a variation counts plays only
    TreeAccumulator copy;
    ASSERT_TRUE(copy.restore(acc.nodes(false)));
    EXPECT_EQ(edges(copy.model(4)), edges(fromAcc));
    OTBNodeModel bad;
    bad.fen = "not a fen";
    EXPECT_FALSE(copy.restore({bad}));
    EXPECT_EQ(copy.nodeCount(), 0u);
}

// Positions added while the accumulator's table grows many times over are each found again, once.
TEST(TreeTables, PositionsSurviveTheTableGrowing) {
    TreeAccumulator acc;
    std::vector<PositionKey> keys;
    for (int64_t n = 1; n <= 20000; ++n) {
        PositionKey key = TreeBoard().key();
        key.fullmoveNumber = n;
        key.halfmoveClock = n % 7;
        keys.push_back(key);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(acc.node(keys[i]), i);
        acc.count(uint32_t(i), *parseUciText("e2e4"), "e4", GameFacts{GameResult::draw, std::nullopt, std::nullopt}, true);
    }
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(acc.node(keys[i]), i);
    EXPECT_EQ(acc.nodeCount(), keys.size());
    EXPECT_EQ(acc.edgeCount(), keys.size());
    const std::vector<OTBNodeModel> nodes = acc.nodes(false);
    ASSERT_EQ(nodes.size(), keys.size());
    for (const OTBNodeModel& n : nodes) ASSERT_EQ(n.moves.size(), 1u) << n.fen;
    // Enough nodes to be sorted on every core: the same order as one sort of the FENs.
    std::vector<std::string> fens;
    for (const PositionKey& k : keys) fens.push_back(k.fen());
    std::sort(fens.begin(), fens.end());
    for (size_t i = 0; i < fens.size(); ++i) ASSERT_EQ(nodes[i].fen, fens[i]) << i;
}

TEST(TreeTables, HeaderReadings) {
    using treebuild::elo;
    struct Row {
        std::optional<std::string> text;
        std::optional<int64_t> value;
    };
    const Row rows[] = {{" 2450\n", 2450}, {"2450?", std::nullopt}, {"", std::nullopt}, {"+2450", std::nullopt},
                        {"0", 0},          {std::nullopt, std::nullopt}, {"99999999999999999999", std::nullopt}};
    for (const Row& r : rows) EXPECT_EQ(elo(r.text), r.value) << r.text.value_or("<none>");
    EXPECT_EQ(treebuild::averageElo({{"WhiteElo", "2401"}, {"BlackElo", "2400"}}), 2400);
    EXPECT_FALSE(treebuild::averageElo({{"WhiteElo", "2401"}}));
    EXPECT_EQ(treebuild::gameYear({{"Date", "1999.12.31"}}), 1999);
    EXPECT_EQ(treebuild::gameYear({{"Date", "2004.??.??"}}), 2004);  // the year of the day, whatever the time zone
    EXPECT_FALSE(treebuild::gameYear({{"Date", "????.??.??"}}));
    EXPECT_FALSE(treebuild::gameYear({}));

    using treebuild::fensMatchIgnoringCounters;
    const std::string a = kStart;
    EXPECT_TRUE(fensMatchIgnoringCounters(a, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 30"));
    EXPECT_FALSE(fensMatchIgnoringCounters(a, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1"));
    EXPECT_TRUE(fensMatchIgnoringCounters(a, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
    EXPECT_TRUE(fensMatchIgnoringCounters("", ""));
    EXPECT_FALSE(fensMatchIgnoringCounters("", a));
}

TEST(TreeAnalysis, SettingsInstructionAndReuse) {
    UserDefaults& d = UserDefaults::standard();
    for (const char* key : {OpeningTreeAnalysisDefaults::kDepthKey, OpeningTreeAnalysisDefaults::kMinNodesKey,
                            OpeningTreeAnalysisDefaults::kTimeKey})
        d.remove(key);
    EXPECT_EQ(OpeningTreeAnalysisDefaults::chatEvaluationInstruction(d),
              "evaluate_position with timeMs=5000, minNodes=100000, and multipv=3");
    struct Row {
        QVariant depth, nodes, time;
        int64_t d, n, t;
        const char* instruction;
    };
    const Row rows[] = {
        {0, -5, 1000, 1, 0, 300, "evaluate_position with timeMs=300000, depth=1, and multipv=3"},
        {99, 0, 10, 40, 0, 10, "evaluate_position with timeMs=10000, depth=40, and multipv=3"},
        {QString("abc"), 7, 0, 1, 7, 0, "evaluate_position with minNodes=7 and multipv=3"},
        {12, 0, 0, 12, 0, 0, "evaluate_position with depth=12 and multipv=3"},
        {20.9, 2e8, QString("3"), 20, 10000000, 3, "evaluate_position with timeMs=3000, minNodes=10000000, and multipv=3"},
    };
    for (const Row& r : rows) {
        d.setObject(OpeningTreeAnalysisDefaults::kDepthKey, r.depth);
        d.setObject(OpeningTreeAnalysisDefaults::kMinNodesKey, r.nodes);
        d.setObject(OpeningTreeAnalysisDefaults::kTimeKey, r.time);
        EXPECT_EQ(OpeningTreeAnalysisDefaults::depth(d), r.d);
        EXPECT_EQ(OpeningTreeAnalysisDefaults::minAnalysisNodes(d), r.n);
        EXPECT_EQ(OpeningTreeAnalysisDefaults::timeSeconds(d), r.t);
        EXPECT_EQ(OpeningTreeAnalysisDefaults::chatEvaluationInstruction(d), r.instruction);
    }

    using namespace OpeningTreeAnalysisReusePolicy;
    const std::string p = kStart, later = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 9 9";
    const std::string otherEp = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1";
    EXPECT_TRUE(positionsMatch(p, later));
    EXPECT_FALSE(positionsMatch(p, otherEp));
    EXPECT_FALSE(positionsMatch(std::nullopt, p));
    EXPECT_FALSE(positionsMatch(std::string("8/8 w"), "8/8 w"));
    EXPECT_TRUE(canReuse(p, "", false, 0, 100000, later, true));
    EXPECT_FALSE(canReuse(p, p, true, 99999, 100000, std::nullopt, false));
    EXPECT_TRUE(canReuse(p, later, true, 100000, 100000, std::nullopt, false));
    EXPECT_TRUE(canReuse(p, p, true, 0, -5, otherEp, true));
    EXPECT_FALSE(canReuse(p, p, false, 10, 0, otherEp, true));

    const std::pair<const char*, int64_t> plies[] = {{kStart, 0},
                                                     {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1},
                                                     {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 2},
                                                     {"8/8/8/8/8/8/8/K6k w - - 0", 0},
                                                     {"8/8/8/8/8/8/8/K6k w - - 0 0", 0},
                                                     {"8/8/8/8/8/8/8/K6k b - - 0 x", 0}};
    for (const auto& [fen, ply] : plies) EXPECT_EQ(openingTreePly(fen), ply) << fen;
}

}  // namespace
}  // namespace velmora
