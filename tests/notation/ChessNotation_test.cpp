#include "pgn/ChessNotation.h"

#include "chess/ChessError.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {

ChessMove legalMove(const ChessPosition& pos, std::string_view uci) {
    for (const ChessMove& m : pos.generateAllLegalMoves())
        if (m.uciString() == uci) return m;
    ADD_FAILURE() << "no legal move " << uci << " in " << pos.toFEN();
    return {};
}

TEST(ChessNotation, WritesSAN) {
    struct Case {
        const char* fen;
        const char* uci;
        const char* san;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1f1", "Raf1"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "b1d2", "Nb1d2"},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "f1d2", "Nfd2"},
        {"4k3/8/8/4b3/8/2N3N1/7K/8 w - - 0 1", "c3e4", "Ne4"},  // the other knight is pinned
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4", "Qh4#"},
        {"rnbqkbnr/ppp1pppp/3p4/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "f1b5", "Bb5+"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6"},
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", "exd8=N"},
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
        {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", "d2d1q", "d1=Q+"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2", "Kd2"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "d7d5", "d5"},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5", "exd5"},
    };
    for (const Case& c : cases) {
        const ChessPosition pos(c.fen);
        EXPECT_EQ(ChessNotation::moveToAlgebraicNotation(legalMove(pos, c.uci), pos), c.san) << c.fen << " " << c.uci;
    }
}

TEST(ChessNotation, ExplanatoryNamesTheCapturedPiece) {
    const ChessPosition pos("4k3/8/8/4n3/8/2B5/8/4K3 w - - 0 1");
    EXPECT_EQ(ChessNotation::moveToExplanatoryNotation(legalMove(pos, "c3e5"), pos), "BxNe5");
    const ChessPosition check("4k3/8/2n5/8/8/8/8/4KB2 w - - 0 1");
    EXPECT_EQ(ChessNotation::moveToExplanatoryNotation(legalMove(check, "f1c4"), check), "Bc4");
    const ChessPosition pawnTaken("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(ChessNotation::moveToExplanatoryNotation(legalMove(pawnTaken, "e4d5"), pawnTaken), "exd5");
    const ChessPosition mateTake("3qk3/8/8/8/8/8/8/3RK3 w - - 0 1");
    EXPECT_EQ(ChessNotation::moveToExplanatoryNotation(legalMove(mateTake, "d1d8"), mateTake), "RxQd8+");
}

TEST(ChessNotation, ReadsSAN) {
    struct Case {
        const char* fen;
        const char* san;
        const char* uci;
        const char* notation;
    };
    const Case cases[] = {
        {"r1bqkb1r/ppp2ppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "Nbd7", "f6d7", "Nd7"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3!?", "g1f3", "Nf3"},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "Nb1d2", "b1d2", "Nd2"},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "N3d2", "b3d2", "Nd2"},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "Nfd2", "f1d2", "Nd2"},
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=N+", "e7d8n", "exd8=N"},
        {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q", "e8=Q"},  // promotions share a source
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8", "O-O"},
        {"4k3/8/8/8/4p3/8/8/4K2R w K - 0 1", "Rxh8?", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const ChessPosition pos(c.fen);
        if (!c.uci) {
            EXPECT_THROW(ChessNotation::algebraicNotationToMove(c.san, pos), ChessError) << c.san;
            continue;
        }
        const ChessMove m = ChessNotation::algebraicNotationToMove(c.san, pos);
        EXPECT_EQ(m.uciString(), c.uci) << c.san;
        EXPECT_EQ(m.notation, c.notation) << c.san;
        EXPECT_FALSE(m.isCheck);
    }
}

TEST(ChessNotation, EnPassantReadBackIsTheLegalCapture) {
    const ChessPosition pos("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    const ChessMove m = ChessNotation::algebraicNotationToMove("exd6", pos);
    EXPECT_EQ(m.uciString(), "e5d6");
    EXPECT_EQ(m.capturedPiece, PieceType::pawn);
    ASSERT_TRUE(m.specialType);
    EXPECT_TRUE(m.specialType->isEnPassant());
    EXPECT_EQ(m.notation, "exd6");
    // Written back and played, the captured pawn leaves the board.
    EXPECT_EQ(ChessNotation::moveToAlgebraicNotation(m, pos), "exd6");
    const ChessBoard after = pos.board->makeMove(m);
    EXPECT_FALSE(after.piece(ChessSquare(3, 4)));
    EXPECT_EQ(after.toBoardPositionFEN(), "4k3/8/3P4/8/8/8/8/4K3");
}

TEST(ChessNotation, ReaderErrors) {
    struct Case {
        const char* fen;
        const char* san;
        const char* reason;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* twoRooks = "4k3/8/8/8/8/8/4K3/R6R w - - 0 1";
    const Case cases[] = {
        {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=K", "Invalid promotion piece"},
        {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=", "Invalid promotion piece"},
        {start, "Nd9", "Invalid square: d9"},
        {start, "Qh5", "No legal moves found for notation"},
        {start, "Nxf3", "No legal moves found for notation"},
        {start, "N", "Invalid notation format"},
        {start, "0-0", "Invalid square: -0"},
        {start, "", "Invalid notation format"},
        {twoRooks, "Rd1", "Ambiguous move notation"},
        {twoRooks, "RAd1", "Ambiguous move notation"},
        {twoRooks, "Rid1", "Ambiguous move notation"},
        {twoRooks, "R1d1", "Ambiguous move notation"},
        {twoRooks, "Rz9d1", "Invalid square: z9"},
    };
    for (const Case& c : cases) {
        try {
            ChessNotation::algebraicNotationToMove(c.san, ChessPosition(c.fen));
            ADD_FAILURE() << c.san << " was read";
        } catch (const ChessError& e) {
            EXPECT_EQ(e.kind(), ChessError::Kind::invalidMove);
            EXPECT_EQ(e.reason(), c.reason) << c.san;
            EXPECT_EQ(std::string(e.what()), std::string("Invalid move: ") + c.reason);
        }
    }
    // One candidate is taken whatever the disambiguation says.
    EXPECT_EQ(ChessNotation::algebraicNotationToMove("Rz9h2", ChessPosition(twoRooks)).uciString(), "h1h2");
    EXPECT_EQ(ChessNotation::algebraicNotationToMove("Rad1", ChessPosition(twoRooks)).uciString(), "a1d1");
}

TEST(ChessNotation, ReadsCoordinates) {
    const ChessPosition promo("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    const ChessMove queen = ChessNotation::coordinateNotationToMove("e7e8", promo);
    ASSERT_TRUE(queen.specialType);
    EXPECT_EQ(queen.specialType->promotionPiece, PieceType::queen);
    EXPECT_EQ(ChessNotation::coordinateNotationToMove("e7e8n", promo).uciString(), "e7e8n");
    EXPECT_EQ(ChessNotation::coordinateNotationToMove("e7e8N", promo).uciString(), "e7e8n");

    const ChessMove loose = ChessNotation::coordinateNotationToMove("a1a2", ChessPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(loose.notation, "a1a2");
    EXPECT_EQ(loose.piece, PieceType::pawn);
    const ChessMove castle = ChessNotation::coordinateNotationToMove("e1c1", ChessPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    ASSERT_TRUE(castle.specialType);
    EXPECT_TRUE(castle.specialType->isCastling());
    EXPECT_EQ(castle.specialType->castlingSide, CastlingSide::queenside);

    const ChessPosition start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (auto [text, reason] : {std::pair{"e2e", "Invalid coordinate notation: e2e"},
                                std::pair{"e9e4", "Invalid squares in coordinate notation: e9e4"},
                                std::pair{"e2E4", "Invalid squares in coordinate notation: e2E4"}}) {
        try {
            ChessNotation::coordinateNotationToMove(text, start);
            ADD_FAILURE() << text;
        } catch (const ChessError& e) {
            EXPECT_EQ(e.reason(), reason);
        }
    }
    EXPECT_EQ(ChessNotation::moveToCoordinateNotation(queen), "e7e8q");
}

// Every legal move of real positions, written as SAN and read back, is the same move.
TEST(ChessNotation, SANRoundTripOverPerftPositions) {
    std::ifstream in(std::string(VELMORA_TESTDATA) + "/perft/standard.epd");
    ASSERT_TRUE(in);
    std::string line;
    int positions = 0;
    int moves = 0;
    while (std::getline(in, line)) {
        std::string fen = line.substr(0, line.find(';'));
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        const ChessPosition pos(fen);
        ++positions;
        for (const ChessMove& m : pos.generateAllLegalMoves()) {
            const std::string san = ChessNotation::moveToAlgebraicNotation(m, pos);
            const ChessMove back = ChessNotation::algebraicNotationToMove(san, pos);
            ASSERT_EQ(back.from, m.from) << fen << " " << san;
            ASSERT_EQ(back.to, m.to) << fen << " " << san;
            ASSERT_EQ(back.specialType.has_value(), m.specialType.has_value()) << fen << " " << san;
            if (m.specialType) {
                ASSERT_TRUE(*back.specialType == *m.specialType) << fen << " " << san;
            }
            ++moves;
        }
    }
    EXPECT_GT(positions, 120);
    EXPECT_GT(moves, 1400);
}

// The disambiguation found without the full move list agrees with the rule applied to it.
TEST(ChessNotation, DisambiguationAgreesWithTheLegalMoveList) {
    std::ifstream in(std::string(VELMORA_TESTDATA) + "/perft/standard.epd");
    std::vector<std::string> fens{"4k3/8/8/4b3/8/2N3N1/7K/8 w - - 0 1", "1k6/8/8/8/Q2Q4/8/8/Q1K4Q w - - 0 1",
                                  "1k6/8/8/2N1N3/1N3N2/8/1N3N2/2K5 w - - 0 1"};
    for (std::string line; std::getline(in, line);) {
        std::string fen = line.substr(0, line.find(';'));
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        fens.push_back(fen);
    }
    int disambiguated = 0;
    for (const std::string& fen : fens) {
        const ChessPosition pos(fen);
        const auto legal = pos.generateAllLegalMoves();
        for (const ChessMove& m : legal) {
            if (m.piece == PieceType::pawn || m.specialType) continue;
            bool rival = false, file = false, rank = false;
            for (const ChessMove& r : legal)
                if (r.piece == m.piece && r.to == m.to && r.from != m.from) {
                    rival = true;
                    file = file || r.from.file == m.from.file;
                    rank = rank || r.from.rank == m.from.rank;
                }
            std::string expected(1, upperPieceLetter(m.piece));
            if (rival) expected += !file ? m.from.notation().substr(0, 1) : rank ? m.from.notation() : m.from.notation().substr(1);
            disambiguated += rival;
            const std::string san = ChessNotation::moveToAlgebraicNotation(m, pos);
            EXPECT_EQ(san.substr(0, expected.size()), expected) << fen << " " << m.uciString() << " " << san;
            EXPECT_TRUE(san.size() == expected.size() + (m.capturedPiece ? 3 : 2) + (san.back() == '+' || san.back() == '#'))
                << fen << " " << san;
        }
    }
    EXPECT_GT(disambiguated, 50);
}

TEST(ChessConstants, TimeControlCategories) {
    const std::pair<std::int64_t, const char*> cases[] = {{-1, "unknown"}, {0, "bullet"},  {2, "bullet"},
                                                          {3, "blitz"},    {9, "blitz"},   {10, "rapid"},
                                                          {59, "rapid"},   {60, "classical"}};
    for (auto [minutes, category] : cases) EXPECT_EQ(ChessConstants::getTimeControlCategory(minutes), category);
}

}  // namespace
}  // namespace velmora
