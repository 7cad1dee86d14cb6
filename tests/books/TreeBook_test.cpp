#include <gtest/gtest.h>

#include "books/FenKey.h"
#include "books/OTBReaderWriter.h"
#include "books/OpeningTreeBuiltModelProvider.h"
#include "books/OpeningTreeMoves.h"
#include "books/OpeningTreeOTBBook.h"
#include "books/OpeningTreePlaybackPlanner.h"
#include "BooksTestSupport.h"
#include "pgn/ChessNotation.h"

namespace velmora {
namespace {

using testsupport::ScratchFolder;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

OTBMoveModel edge(const char* uci, int64_t wins, int64_t draws = 0, int64_t losses = 0, std::optional<int64_t> plays = {}) {
    OTBMoveModel m;
    m.uci = uci;
    m.san = uci;
    m.wins = wins;
    m.draws = draws;
    m.losses = losses;
    m.plays = plays;
    return m;
}

OTBNodeModel node(std::string fen, std::vector<OTBMoveModel> moves) {
    OTBNodeModel n;
    n.fen = std::move(fen);
    n.moves = std::move(moves);
    return n;
}

std::string fenAfter(std::initializer_list<const char*> sans, const char* from = kStart) {
    ChessPosition p(from);
    for (const char* san : sans) p = p.makeMove(ChessNotation::algebraicNotationToMove(san, p));
    return p.toFEN();
}

class TreeBookTest : public ::testing::Test {
protected:
    std::shared_ptr<OpeningTreeOTBBook> open(std::vector<OTBNodeModel> nodes) {
        OTBFileModel m;
        m.nodes = std::move(nodes);
        const auto file = folder.path / ("tree" + std::to_string(++count) + ".otb");
        OTBReaderWriter::write(m, file);
        auto book = std::make_shared<OpeningTreeOTBBook>(file);
        book->open();
        return book;
    }
    static std::vector<BookMove> movesAt(OpeningTreeOTBBook& book, const std::string& fen) {
        return book.moves(VelmoraPositionAdapter::fromFEN(fen));
    }
    static std::vector<std::string> ucis(const std::vector<BookMove>& moves) {
        std::vector<std::string> out;
        for (const auto& m : moves) out.push_back(m.moveRepresentation);
        return out;
    }
    ScratchFolder folder;
    int count = 0;
};

TEST_F(TreeBookTest, NodesOfOnePositionAreMerged) {
    // The same position with other counters and another en-passant field.
    const std::string e4 = fenAfter({"e4"});
    const std::string e4Later = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 3 9";
    OTBMoveModel a = edge("e7e5", 3, 2), b = edge("e7e5", 1, 0, 1), c = edge("c7c5", 10);
    a.averageElo = 2400;
    a.plays = 5;
    b.averageElo = 2300;  // weighted by its results: 2
    auto book = open({node(e4, {a, c}), node(e4Later, {b})});
    EXPECT_EQ(book->positionCount(), 2u);
    const auto moves = movesAt(*book, e4);
    ASSERT_EQ(ucis(moves), (std::vector<std::string>{"c7c5", "e7e5"}));
    EXPECT_EQ(moves[1].result, BookResult(4, 2, 1));
    EXPECT_EQ(moves[1].averageRating, (2400 * 5 + 2300 * 2) / 7);
    EXPECT_EQ(moves[1].weight, 5u);
    EXPECT_EQ(moves[0].weight, 20u);  // no plays: 2 x wins + draws
    EXPECT_EQ(moves[1].decodedMove->notation, "e5");
    EXPECT_TRUE(movesAt(*book, fenAfter({"d4"})).empty());
    EXPECT_EQ(book->metadata().format, "OTB");
    EXPECT_EQ(book->metadata().positionCount, 2u);
    book->close();
    EXPECT_THROW(movesAt(*book, e4), OpeningBookError);
    EXPECT_EQ(book->metadata().positionCount, 0u);
    EXPECT_FALSE(book->metadata().creationDate);

    auto missing = std::make_shared<OpeningTreeOTBBook>(folder.path / "none.otb");
    try {
        missing->open();
        ADD_FAILURE();
    } catch (const OpeningBookError& e) {
        EXPECT_EQ(e.kind(), OpeningBookError::Kind::ioError);
    }
    EXPECT_FALSE(missing->isOpen());
}

TEST_F(TreeBookTest, EvaluationsWeightsAndOrder) {
    OTBMoveModel shallow = edge("e2e4", 1), deep = edge("e2e4", 1);
    shallow.evalCp = 35;
    shallow.evalNodes = 1'000'000;
    deep.evalCp = 20;
    deep.evalNodes = 5'000'000;
    for (bool deepFirst : {false, true}) {
        auto book = open({node(kStart, deepFirst ? std::vector{deep} : std::vector{shallow}),
                          node(fenAfter({"Nf3", "Nf6", "Ng1", "Ng8"}), deepFirst ? std::vector{shallow} : std::vector{deep})});
        const auto moves = movesAt(*book, kStart);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(lookup<int64_t>(moves[0].decodedMove->metadata, "otb_eval_cp"), 20);
    }

    // The child's backed-up value: its edges' best for the side to move there.
    const std::string afterE4 = fenAfter({"e4"});
    OTBMoveModel x = edge("e7e5", 0), y = edge("c7c5", 0), z = edge("d7d5", 0);
    x.evalCp = 30;
    y.evalCp = -10;
    z.evalCp = 55;
    auto book = open({node(kStart, {edge("e2e4", 1)}), node(afterE4, {x, y, z})});
    EXPECT_EQ(lookup<int64_t>(movesAt(*book, kStart)[0].decodedMove->metadata, "otb_backsolved_cp"), -10);
    EXPECT_EQ(book->computeBacksolvedValue(afterE4), -10);
    auto white = open({node(kStart, {x, y, z})});
    EXPECT_EQ(white->computeBacksolvedValue(kStart), 55);
    auto bare = open({node(kStart, {edge("e2e4", 1)}), node(afterE4, {edge("e7e5", 1)})});
    EXPECT_FALSE(lookup<int64_t>(movesAt(*bare, kStart)[0].decodedMove->metadata, "otb_backsolved_cp"));

    // Games first, then weight for moves without games, then score.
    auto ordered = open({node(kStart, {edge("a2a3", 0, 0, 0, 1), edge("b2b3", 5, 4), edge("c2c3", 0, 9, 1),
                                       edge("d2d3", 0, 0, 0, 7), edge("e2e3", 0, 0, 0)})});
    EXPECT_EQ(ucis(movesAt(*ordered, kStart)), (std::vector<std::string>{"c2c3", "b2b3", "d2d3", "a2a3", "e2e3"}));
    const auto weights = movesAt(*ordered, kStart);
    EXPECT_EQ(weights.back().weight, 1u);
}

TEST_F(TreeBookTest, WideCountsSaturate) {
    const int64_t huge = int64_t(1) << 40;
    auto book = open({node(kStart, {edge("e2e4", huge, 0, 0, huge), edge("e2e4", huge, 0, 0, INT64_MAX)})});
    const auto moves = movesAt(*book, kStart);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].result.wins, UINT32_MAX);
    EXPECT_EQ(moves[0].weight, UINT32_MAX);
}

TEST_F(TreeBookTest, UnreadableNodeFenDecodesOnTheAskedPosition) {
    // The node's FEN has the asked placement, side and castling but counters that do not read.
    const std::string afterE4 = fenAfter({"e4"});
    const std::string broken = FenKey::withoutEnPassant(afterE4) + " - x y";
    auto book = open({node(broken, {edge("e7e5", 3)})});
    const auto moves = movesAt(*book, afterE4);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].decodedMove->notation, "e5");
}

TEST_F(TreeBookTest, ProviderStatistics) {
    auto book = open({node(kStart, {edge("e2e4", 6, 2, 2), edge("d2d4", 0, 0, 0, 3)})});
    book->setPosition(standardStartPosition());
    EXPECT_TRUE(book->hasMovesAvailable());
    const auto approved = book->getApprovedMoves();
    ASSERT_EQ(approved.size(), 2u);
    const auto top = book->getMoveMetadata(approved[0]);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->size(), 12u);
    EXPECT_DOUBLE_EQ(*lookup<double>(*top, "game_percentage"), 100);
    EXPECT_DOUBLE_EQ(*lookup<double>(*top, "score_percentage"), 70);
    EXPECT_EQ(lookup<uint64_t>(*top, "total_games"), 10u);
    EXPECT_EQ(lookup<std::string>(*top, "agentKind"), "database_tree");
    const auto none = book->getMoveMetadata(approved[1]);
    EXPECT_FALSE(none->at("score_percentage").as<double>());
    EXPECT_DOUBLE_EQ(*lookup<double>(*none, "game_percentage"), 0);

    auto noGames = open({node(kStart, {edge("e2e4", 0, 0, 0, 3), edge("d2d4", 0, 0, 0, 1)})});
    noGames->setPosition(standardStartPosition());
    EXPECT_DOUBLE_EQ(*lookup<double>(*noGames->getMoveMetadata(noGames->getApprovedMoves()[0]), "game_percentage"), 75);
    noGames->setPosition(ChessPosition(fenAfter({"a4"})));
    EXPECT_TRUE(noGames->hasMovesAvailable());
    EXPECT_TRUE(noGames->getApprovedMoves().empty());
}

TEST_F(TreeBookTest, AgentVerdicts) {
    auto book = open({node(kStart, {edge("e2e4", 0, 0, 0, 60), edge("d2d4", 0, 0, 0, 30), edge("g1f3", 0, 0, 0, 10)})});
    OpeningTreeOTBBookAgent agent(book, "tree");
    EXPECT_FALSE(agent.hasMovesAvailable());
    agent.setPosition(standardStartPosition());
    const auto moves = agent.getApprovedMoves();
    ASSERT_EQ(moves.size(), 3u);
    using R = MoveValidationResult::Reason;
    struct Row {
        size_t move;
        MoveAcceptancePolicy policy;
        bool allowed;
        int64_t loss;
        R reason;
    };
    const Row rows[] = {
        {0, MoveAcceptancePolicy::requireApprovedMoves, true, 0, R::topMove},
        {1, MoveAcceptancePolicy::requireApprovedMoves, true, 30, R::withinTolerance},
        {2, MoveAcceptancePolicy::requireApprovedMoves, true, 50, R::withinTolerance},
        {1, MoveAcceptancePolicy::requireTopMove, false, 100, R::notApproved},
    };
    for (const Row& r : rows) {
        const auto v = agent.validate(moves[r.move], r.policy);
        EXPECT_EQ(std::tie(v.allowed, v.centipawnLoss, v.reason), std::tie(r.allowed, r.loss, r.reason)) << r.move;
    }
    EXPECT_EQ(agent.getMoveMetadata(moves[0])->size(), 11u);
    EXPECT_EQ(agent.getHintMove(MoveAcceptancePolicy::requireApprovedMoves)->to, ChessSquare(4, 3));

    // The student's correct Nbd2 matches by squares although the book's short notation is Nd2.
    const std::string fen = "rnbqkbnr/pppppppp/8/8/3P4/5N2/PPP1PPPP/RNBQKB1R w KQkq - 0 1";
    auto knights = open({node(fen, {edge("e2e4", 0, 0, 0, 2), edge("b1d2", 0, 0, 0, 1), edge("d4d5", 0, 0, 0, 1)})});
    OpeningTreeOTBBookAgent knightAgent(knights, "tree");
    knightAgent.setPosition(ChessPosition(fen));
    const ChessMove nbd2 = ChessNotation::algebraicNotationToMove("Nbd2", ChessPosition(fen));
    EXPECT_EQ(knightAgent.validate(nbd2, MoveAcceptancePolicy::requireApprovedMoves).centipawnLoss, 25);

    const ChessMove knight(ChessSquare(1, 6), ChessSquare(1, 7), PieceType::pawn, std::nullopt,
                           SpecialMoveType::promotion(PieceType::knight));
    EXPECT_EQ(agent.validate(knight, MoveAcceptancePolicy::requireApprovedMoves).reason, R::notApproved);
    book.reset();
    EXPECT_FALSE(agent.hasMovesAvailable());
    EXPECT_TRUE(agent.approvedMovesComplete());
    EXPECT_EQ(agent.validate(moves[0], MoveAcceptancePolicy::requireTopMove).reason, R::providerUnavailable);
    EXPECT_EQ(agent.currentPosition().toFEN(), kStart);
}

TEST(BuiltTreeProvider, SnapshotOfOnePosition) {
    OTBFileModel m;
    const std::string e4 = fenAfter({"e4"});
    m.nodes = {node(FenKey::withoutEnPassant(e4) + " - 0 1", {edge("c7c5", 1)}),
               node(e4, {edge("e7e5", 5), edge("c7c5", 12), edge("d7d5", 5), edge("x", 9), edge("e9e5", 9)}),
               node(e4, {edge("g8f6", 100)})};
    auto board = std::make_shared<ChessBoard>(e4);
    OpeningTreeBuiltModelProvider provider(m, board);
    const auto moves = provider.getApprovedMoves();
    std::vector<std::string> notations;
    for (const auto& mv : moves) notations.push_back(mv.notation);
    EXPECT_EQ(notations, (std::vector<std::string>{"c7c5", "e7e5", "d7d5"}));
    EXPECT_TRUE(provider.hasMovesAvailable());
    const auto stats = provider.getMoveMetadata(moves[1]);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->size(), 7u);
    EXPECT_EQ(lookup<int64_t>(*stats, "total_games"), 5);
    EXPECT_EQ(lookup<bool>(*stats, "isTop"), false);
    EXPECT_EQ(lookup<std::string>(*stats, "agentKind"), "opening_tree_built");
    provider.setPosition(standardStartPosition());
    EXPECT_EQ(provider.getApprovedMoves().size(), 3u);

    // An empty SAN gives the plain notation; e1g1 is a king move to g1 here.
    OTBFileModel castle;
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1";
    OTBMoveModel promo = edge("e7e8r", 1), kingMove = edge("e1g1", 1);
    kingMove.san.clear();
    castle.nodes = {node(fen, {kingMove})};
    OpeningTreeBuiltModelProvider k(castle, std::make_shared<ChessBoard>(fen));
    EXPECT_EQ(k.getApprovedMoves().at(0).notation, "Kg1");
    EXPECT_FALSE(k.getApprovedMoves().at(0).specialType);

    const std::string pawn = "8/4P3/8/8/8/8/8/K6k w - - 0 1";
    castle.nodes = {node(pawn, {promo, edge("e7e8q", 4)})};
    OpeningTreeBuiltModelProvider p(castle, std::make_shared<ChessBoard>(pawn));
    const ChessMove queen(ChessSquare(4, 6), ChessSquare(4, 7), PieceType::pawn, std::nullopt,
                          SpecialMoveType::promotion(PieceType::queen));
    EXPECT_EQ(lookup<int64_t>(*p.getMoveMetadata(queen), "total_games"), 1);  // the first e7e8 edge

    // A stored en-passant field that differs from the board's is another position.
    OTBFileModel ep;
    ep.nodes = {node(FenKey::withoutEnPassant(e4) + " - 0 1", {edge("c7c5", 1)})};
    EXPECT_FALSE(OpeningTreeBuiltModelProvider(ep, std::make_shared<ChessBoard>(e4)).hasMovesAvailable());
}

TEST(PlaybackPlanner, LinesLimitsAndCycles) {
    OTBFileModel m;
    m.nodes = {node(kStart, {edge("e2e4", 1), edge("d2d4", 1)}), node(fenAfter({"e4"}), {edge("e7e5", 1), edge("c7c5", 1)}),
               node(fenAfter({"d4"}), {edge("d7d5", 1)})};
    auto lines = [](const OpeningTreePlaybackPlan& plan) {
        std::vector<std::string> out;
        for (const auto& line : plan.lines) {
            std::string s;
            for (const auto& mv : line) s += (s.empty() ? "" : " ") + mv.notation;
            out.push_back(s);
        }
        return out;
    };
    const auto two = OpeningTreePlaybackPlanner::makePlan(m, kStart, 24, 2);
    EXPECT_EQ(lines(two), (std::vector<std::string>{"e2e4 e7e5", "e2e4 c7c5"}));
    EXPECT_TRUE(two.wasTruncated);
    const auto three = OpeningTreePlaybackPlanner::makePlan(m, kStart, 24, 3);
    EXPECT_EQ(lines(three).size(), 3u);
    EXPECT_FALSE(three.wasTruncated);
    EXPECT_EQ(three.lines[0][1].fen, fenAfter({"e4", "e5"}));
    EXPECT_EQ(lines(OpeningTreePlaybackPlanner::makePlan(m, kStart, 1, 10)), (std::vector<std::string>{"e2e4", "d2d4"}));
    const auto zero = OpeningTreePlaybackPlanner::makePlan(m, kStart, 0, 0);
    EXPECT_EQ(lines(zero), (std::vector<std::string>{"e2e4"}));
    EXPECT_TRUE(zero.wasTruncated);
    EXPECT_TRUE(OpeningTreePlaybackPlanner::makePlan(m, fenAfter({"c4"}), 24, 10).lines.empty());
    EXPECT_TRUE(OpeningTreePlaybackPlanner::makePlan(m, "not a fen", 24, 10).lines.empty());

    // Knights that go out and come back: the line ends before the repetition.
    OTBFileModel cycle;
    OTBMoveModel out = edge("g1f3", 1), back = edge("f3g1", 1), reply = edge("g8f6", 1), replyBack = edge("f6g8", 1);
    out.san = back.san = reply.san = replyBack.san = "";
    cycle.nodes = {node(kStart, {out}), node(fenAfter({"Nf3"}), {reply}), node(fenAfter({"Nf3", "Nf6"}), {back}),
                   node(fenAfter({"Nf3", "Nf6", "Ng1"}), {replyBack})};
    const auto plan = OpeningTreePlaybackPlanner::makePlan(cycle, kStart, 24, 10);
    EXPECT_EQ(lines(plan), (std::vector<std::string>{"Nf3 Nf6 Ng1"}));

    // Edges that are not legal moves are not followed; an empty SAN gets check marks.
    OTBFileModel checks;
    const std::string fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    OTBMoveModel rook = edge("a1a8", 1), illegal = edge("a1b2", 1);
    rook.san.clear();
    checks.nodes = {node(fen, {illegal, rook})};
    EXPECT_EQ(lines(OpeningTreePlaybackPlanner::makePlan(checks, fen, 24, 10)), (std::vector<std::string>{"Ra8+"}));
}

TEST(UciToMove, Conversions) {
    struct Row {
        const char* fen;
        const char* uci;
        const char* notation;  // "" when no move
    };
    const Row rows[] = {
        {kStart, "e2e4", "e4"},
        {kStart, "g1f3", "Nf3"},
        {kStart, "e7e5", ""},
        {kStart, "e2e", ""},
        {kStart, "e2e9", ""},
        {kStart, "e3e4", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5d6", "d6"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", "e8"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8nq", "e8=Q"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1g1", "O-O"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1c1", "O-O-O"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1f1", "Kf1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1g2", "Kg2"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8q", "Ra8=Q"},
    };
    for (const Row& r : rows) {
        const ChessBoard board(r.fen);
        const auto m = OpeningTreeService::uciToMove(r.uci, board);
        EXPECT_EQ(m ? m->notation : std::string(), r.notation) << r.fen << " " << r.uci;
        if (m) {
            EXPECT_EQ(m->fen, board.toFEN());
        }
    }
}

}  // namespace
}  // namespace velmora
