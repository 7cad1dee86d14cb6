#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/Perft.h"
#include "chess/internal/Reference.h"

using namespace velmora;

namespace {

struct PerftCase {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
};

const PerftCase kPerftCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"position4mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

class PerftTable : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftTable, CountsLeafNodes) {
    const PerftCase& c = GetParam();
    EXPECT_EQ(perft(c.fen, c.depth), c.nodes);
}

INSTANTIATE_TEST_SUITE_P(StandardPositions, PerftTable, testing::ValuesIn(kPerftCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EpdLine {
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;
};

std::vector<EpdLine> readEpd(const std::string& path) {
    std::vector<EpdLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto semi = line.find(';');
        if (semi == std::string::npos) continue;
        EpdLine e;
        e.fen = line.substr(0, semi);
        while (!e.fen.empty() && e.fen.back() == ' ') e.fen.pop_back();
        std::istringstream ss(line.substr(semi));
        std::string tok;
        while (ss >> tok) {
            if (tok[0] == ';') tok.erase(0, 1);
            if (tok.size() < 2 || tok[0] != 'D') continue;
            uint64_t n = 0;
            ss >> n;
            e.counts.emplace_back(std::stoi(tok.substr(1)), n);
        }
        out.push_back(std::move(e));
    }
    return out;
}

const std::string kStandardEpd = std::string(VELMORA_TESTDATA) + "/perft/standard.epd";

}  // namespace

TEST(PerftEpd, EveryStandardLineToDepthThree) {
    auto lines = readEpd(kStandardEpd);
    ASSERT_GT(lines.size(), 100u);
    for (const auto& e : lines) {
        for (auto [depth, nodes] : e.counts) {
            if (depth > 3) continue;
            EXPECT_EQ(perft(e.fen, depth), nodes) << e.fen << " depth " << depth;
        }
    }
}

TEST(PerftEpd, DivideSumsToPerftInGenerationOrder) {
    ChessPosition start{std::string(ChessBoard::kStartFEN)};
    auto div = perftDivide(start, 3);
    ASSERT_EQ(div.size(), 20u);
    EXPECT_EQ(div[0].first, "b1c3");
    uint64_t sum = 0;
    for (auto& [uci, n] : div) sum += n;
    EXPECT_EQ(sum, 8902u);
}

// The public move list is built from the bitboard generator; the plain filter must agree move for
// move, in the same order, along random lines from every standard position.
TEST(PerftEpd, FastGeneratorAgreesWithPlainFilter) {
    auto lines = readEpd(kStandardEpd);
    std::mt19937 rng(12345);
    int compared = 0;
    for (const auto& e : lines) {
        ChessPosition pos(e.fen);
        for (int ply = 0; ply < 6; ++ply) {
            auto fastMoves = pos.generateAllLegalMoves();
            auto plain = reference::legalMoves(pos);
            ASSERT_EQ(fastMoves.size(), plain.size()) << pos.toFEN();
            for (size_t i = 0; i < plain.size(); ++i) {
                EXPECT_EQ(fastMoves[i].uciString(), plain[i].uciString()) << pos.toFEN();
                EXPECT_EQ(fastMoves[i].notation, plain[i].notation) << pos.toFEN();
            }
            EXPECT_EQ(pos.legalMoveCount(), int(plain.size()));
            ++compared;
            if (plain.empty()) break;
            pos = pos.makeMove(plain[rng() % plain.size()]);
        }
    }
    EXPECT_GT(compared, 500);
}

// Set-up positions outside the fast generator's model go through the plain filter.
TEST(Perft, SetUpPositionsOutsideTheFastModel) {
    struct Case {
        const char* fen;
        int depth;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", 2},        // two white kings
        {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", 2},      // en-passant target with no pawn behind it
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", 2},           // side to move has no king
    };
    for (const auto& c : cases) {
        ChessPosition pos(c.fen);
        uint64_t expected = 0;
        for (const auto& m : reference::legalMoves(pos)) expected += reference::legalMoves(pos.makeMove(m)).size();
        EXPECT_EQ(perft(pos, c.depth), expected) << c.fen;
    }
}
