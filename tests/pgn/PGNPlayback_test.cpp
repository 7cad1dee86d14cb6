#include "TestSupport.h"
#include "pgn/PGNPlayback.h"
#include "pgn/StatsVisitor.h"
#include "pgn/VelmoraGameVisitor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace velmora;
using namespace velmora::testing;

namespace {

using Strings = std::vector<std::string>;

Strings notations(const std::vector<ChessMove>& moves)
{
    Strings out;
    for (const auto& m : moves) out.push_back(m.notation);
    return out;
}

std::string lastFEN(const std::string& pgn)
{
    const auto moves = PGNPlayback::moves(pgn);
    return moves.empty() ? std::string() : moves.back().fen;
}

// Each game of a file as its own text, cut at the parser's game offsets.
Strings splitGames(const std::string& text)
{
    PGNParser p = PGNParser::fromMemory(text);
    StatsVisitor v;
    Strings games;
    int64_t start = p.currentOffset();
    while (p.readGame(v)) {
        const int64_t end = p.currentOffset();
        games.push_back(text.substr(size_t(start), size_t(end - start)));
        start = end;
    }
    return games;
}

} // namespace

TEST(PGNPlayback, MainlineReaders)
{
    struct Case {
        const char* name;
        std::string pgn;
        Strings san;
    };
    const std::vector<Case> cases{
        {"plain", "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0", {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}},
        {"comment and variation", "[Event \"x\"]\n\n1. e4 e5 2. Nf3 {good} (2... d6) Nc6 3. Bb5 a6 1-0",
         {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}},
        {"glued move numbers", "1.e4 e5 12... Nf6 12. d4", {"1.e4", "e5", "Nf6", "d4"}},
        {"nags and results dropped", "1. e4 $1 e5 1/2\u20131/2 \u00BD-\u00BD *", {"e4", "e5"}},
        {"no blank line: tags dropped by the bracket rule", "[Event \"x\"]\n1. e4 e5", {"e4", "e5"}},
        {"semicolon comment to end of line", "1. e4 ; Nf3 is also good\ne5", {"e4", "e5"}},
        {"escape line", "1. e4\n% Nf3 Nc6\ne5", {"e4", "e5"}},
        {"percent inside a line is text", "1. e4 a%b", {"e4", "a%b"}},
        {"nested variation", "1. e4 (1. d4 (1. c4) d5) e5", {"e4", "e5"}},
        {"a result in the middle ends the mainline", "1. e4 e5 1-0 2. Nf3 *", {"e4", "e5"}},
        {"unicode white space", "1. e4\u00A0e5\u2003Nf3", {"e4", "e5", "Nf3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PGNPlayback::mainlineSAN(c.pgn), c.san) << c.name;

    // When the text scan finds nothing, the streaming reader is tried.
    EXPECT_EQ(PGNPlayback::streamingMainlineSAN("[A \"1\"]\n1. e4 (d4) e5 *"), (Strings{"e4", "e5"}));
    EXPECT_TRUE(PGNPlayback::mainlineSAN("").empty());
}

TEST(PGNPlayback, InitialFEN)
{
    const std::string fen = "8/8/8/8/8/8/4k3/4K3 b - - 0 1";
    struct Case {
        std::string pgn;
        std::optional<std::string> fen;
        bool black;
    };
    const std::vector<Case> cases{
        {"[Event \"x\"]\n[FEN \"" + fen + "\"]\n\n1... Kd2", fen, true},
        {"[Event \"x\"]\r\n  [FEN \"" + fen + "\"]  \r\n\r\n", fen, true},
        {"\n[FEN \"" + fen + "\"]\n", std::nullopt, false},
        {"[Event \"x\"]\n\n[FEN \"" + fen + "\"]", std::nullopt, false},
        {"[FEN \"broken]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]", "8/8/8/8/8/8/8/8 w - - 0 1", false},
        {"[FEN \"  x   b \"]", "  x   b ", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PGNPlayback::initialFEN(c.pgn), c.fen) << c.pgn;
        EXPECT_EQ(PGNPlayback::startsWithBlack(c.pgn), c.black) << c.pgn;
    }
}

TEST(PGNPlayback, Replay)
{
    struct Case {
        const char* name;
        std::string pgn;
        Strings notations;
        std::string finalFEN;
    };
    const std::vector<Case> cases{
        {"ruy lopez", "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0",
         {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"},
         "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4"},
        {"result ends replay", "1. e4 e5 1-0 2. Nf3", {"e4", "e5"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"unresolvable token skipped, same side retries", "1. e4 Zz9 e5 Qh8", {"e4", "e5"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"lone dot skipped", "1. e4 . e5", {"e4", "e5"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"en passant", "[FEN \"4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1\"]\n\n1... d5 2. exd6 e.p.", {"d5", "exd6"},
         "4k3/8/3P4/8/8/8/8/4K3 b - - 0 2"},
        {"promotion", "[FEN \"8/4P3/8/8/8/8/k7/4K3 w - - 0 1\"]\n\n1. e8=Q+ e8Q", {"e8=Q+"}, "4Q3/8/8/8/8/8/k7/4K3 b - - 0 1"},
        {"castling forms", "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n\n1. 0-0 O-O-O#", {"O-O", "O-O-O"},
         "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
        {"castling with check mark", "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n\n1. O-O+", {"O-O"},
         "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"rook capture on a corner clears rights", "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n\n1. Rxa8+ Ke7",
         {"Rxa8+", "Ke7"}, "R6r/4k3/8/8/8/8/8/4K2R w K - 1 2"},
        {"invalid FEN falls back", "[FEN \"not a fen\"]\n\n1. e4", {"e4"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"annotations kept in notation", "1. Nf3!? d5?!", {"Nf3!?", "d5?!"},
         "rnbqkbnr/ppp1pppp/8/3p4/8/5N2/PPPPPPPP/RNBQKB1R w KQkq d6 0 2"},
        {"german letters", "1. e4 e5 2. Sf3 Sc6 3. Lb5", {"e4", "e5", "Nf3", "Nc6", "Bb5"},
         "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
        {"figurines", "1. e4 e5 2. \u2658f3", {"e4", "e5", "Nf3"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
    };
    for (const auto& c : cases) {
        const auto moves = PGNPlayback::moves(c.pgn);
        EXPECT_EQ(notations(moves), c.notations) << c.name;
        EXPECT_EQ(moves.empty() ? "" : moves.back().fen, c.finalFEN) << c.name;
    }
}

TEST(PGNPlayback, MoveRecords)
{
    const ChessBoard start;
    auto ep = ChessBoard("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    const auto exd6 = PGNPlayback::parseMove("exd6", ep);
    ASSERT_TRUE(exd6);
    EXPECT_EQ(exd6->specialType, SpecialMoveType::enPassant());
    EXPECT_EQ(exd6->capturedPiece, PieceType::pawn);
    EXPECT_EQ(exd6->fen, ep.toFEN()); // the position before the move
    EXPECT_FALSE(PGNPlayback::parseMove("e.p.", ep));

    const auto promo = PGNPlayback::parseMove("e8=Q+", ChessBoard("8/4P3/8/8/8/8/k7/4K3 w - - 0 1"));
    ASSERT_TRUE(promo);
    EXPECT_TRUE(promo->isCheck);
    EXPECT_FALSE(promo->isCheckmate);
    EXPECT_EQ(promo->specialType, SpecialMoveType::promotion(PieceType::queen));

    for (const char* token : {"O-O", "0-0", "O-O+", "O-O#"}) {
        const auto m = PGNPlayback::parseMove(token, ChessBoard("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
        ASSERT_TRUE(m) << token;
        EXPECT_EQ(m->notation, "O-O") << token;
        EXPECT_FALSE(m->isCheck || m->isCheckmate) << token;
    }
    const auto nf3 = PGNPlayback::parseMove("Nf3!?", start);
    ASSERT_TRUE(nf3);
    EXPECT_EQ(nf3->notation, "Nf3!?");
    EXPECT_FALSE(nf3->isCheck);
}

TEST(PGNPlayback, Disambiguation)
{
    struct Case {
        const char* fen;
        const char* token;
        const char* from;
    };
    const std::vector<Case> cases{
        {"rnbqkb1r/ppp2ppp/5n2/3pp3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "Nbd7", "b8"},
        {"rnbqkb1r/ppp2ppp/5n2/3pp3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "Nfd7", "f6"},
        {"rnbqkb1r/ppp2ppp/5n2/3pp3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "Nd7", "f6"},
        {"k3R3/8/8/8/8/8/8/R6K w - - 0 1", "R1e1", "a1"},
        {"k3R3/8/8/8/8/8/8/R6K w - - 0 1", "R8e1", "e8"},
        // The e2 knight comes first in scan order but is pinned on the e-file.
        {"4r2k/8/2N5/8/8/8/4N3/4K3 w - - 0 1", "Nd4", "c6"},
        // Every candidate leaves the king in check: the first wins.
        {"k7/8/8/8/8/8/r3K3/8 w - - 0 1", "Kd3", "e2"},
    };
    for (const auto& c : cases) {
        const auto m = PGNPlayback::parseMove(c.token, ChessBoard(c.fen));
        ASSERT_TRUE(m) << c.token;
        EXPECT_EQ(m->from.notation(), c.from) << c.fen << " " << c.token;
    }
}

TEST(PGNPlayback, ApplyMoveKeepsFields)
{
    ChessBoard b;
    for (const char* t : {"e4", "c5", "e5", "d5"}) {
        const auto m = PGNPlayback::parseMove(t, b);
        ASSERT_TRUE(m) << t;
        PGNPlayback::applyMove(*m, b);
    }
    EXPECT_EQ(b.toFEN(), "rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    EXPECT_TRUE(b.moveHistory().empty());
    const auto kingMove = PGNPlayback::parseMove("Ke2", b);
    ASSERT_TRUE(kingMove);
    PGNPlayback::applyMove(*kingMove, b);
    EXPECT_EQ(b.toFEN(), "rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPPKPPP/RNBQ1BNR b kq - 1 3");
}

// The final position of every sampled game of the medium files matches what an
// independent reader (pgn-extract) computed once.
TEST(PGNPlayback, MediumFilesMatchReference)
{
    for (const std::string name : {"masters-sample-10k", "lichess-user-3970"}) {
        const Strings games = splitGames(readFile(testdata("pgn/medium/" + name + ".pgn")));
        std::ifstream fixture(std::string(VELMORA_SOURCE_DIR) + "/tests/pgn/fixtures/final-fens-" + name + ".tsv");
        ASSERT_TRUE(fixture) << name;
        std::string line;
        int checked = 0, mismatches = 0;
        while (std::getline(fixture, line)) {
            const size_t tab = line.find('\t');
            const size_t index = std::stoul(line.substr(0, tab));
            const std::string expected = line.substr(tab + 1);
            ASSERT_LT(index, games.size());
            const std::string actual = lastFEN(games[index]);
            if (actual != expected && ++mismatches <= 10)
                ADD_FAILURE() << name << " game " << index << "\n  got      " << actual << "\n  expected " << expected;
            ++checked;
        }
        EXPECT_EQ(mismatches, 0) << name;
        EXPECT_GT(checked, 300) << name;
    }
}

TEST(PGNPlayback, MovesWithoutFENAreTheSameMoves)
{
    for (const auto& text : splitGames(readFile(testdata("pgn/medium/lichess-user-3970.pgn")))) {
        const auto full = PGNPlayback::moves(text);
        const auto bare = PGNPlayback::movesWithoutFEN(text);
        ASSERT_EQ(full.size(), bare.size());
        for (size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(full[i].uciString(), bare[i].uciString());
            EXPECT_EQ(full[i].notation, bare[i].notation);
            EXPECT_TRUE(bare[i].fen.empty());
        }
    }
}

TEST(PGNPlayback, TokenScanHandsOutWhatMainlineReadsFirst)
{
    // Callers feed the scanned tokens as the mainline when there are any: they must be exactly
    // the mainline, in order, for every game of real files.
    Strings texts = {"", "[Event \"x\"]\n\n", "{only a comment}", "1. e4 e5 1-0 2. Nf3", "1. e4 (1. d4 d5) e5 $1 *"};
    for (const std::string name : {"pgn/medium/masters-sample-10k.pgn", "pgn/medium/lichess-user-3970.pgn",
                                   "pgn/tricky/tcec/TCEC_Cup_6_Bronze.pgn", "pgn/tricky/rbitr/dr_who.pgn"})
        for (auto& g : splitGames(readFile(testdata(name)))) texts.push_back(std::move(g));
    for (const auto& text : texts) {
        Strings scanned;
        const size_t count =
            PGNPlayback::forEachTextScanToken(text, [&](std::string_view t) { scanned.emplace_back(t); });
        EXPECT_EQ(count, scanned.size());
        if (count > 0) {
            EXPECT_EQ(scanned, PGNPlayback::mainlineSAN(text)) << text.substr(0, 200);
        }
    }
}

// Games that cannot be replayed give no moves, and refusalReason() says why.
TEST(PGNPlayback, RefusedGames)
{
    std::string shuffle;
    for (size_t i = 0; i < PartialGame::kMaxPlies / 4; ++i) shuffle += "Nf3 Nf6 Ng1 Ng8 ";
    struct Case {
        const char* name;
        std::string pgn;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"no white king", "[FEN \"4k3/8/8/8/8/8/8/R7 w - - 0 1\"]\n\n1. Ra2 Kd7", "Invalid start position: White must have exactly one king"},
        {"side not to move in check", "[FEN \"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. Rxe8 Kd7",
         "Invalid start position: Black cannot be in check when White is to move"},
        {"one ply too many", shuffle + "Nf3", "More than 20000 plies"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PGNPlayback::refusalReason(c.pgn), c.reason) << c.name;
        EXPECT_TRUE(PGNPlayback::moves(c.pgn).empty()) << c.name;
        EXPECT_TRUE(PGNPlayback::movesWithoutFEN(c.pgn).empty()) << c.name;
    }
    // At the limit the game is replayed whole.
    EXPECT_FALSE(PGNPlayback::refusalReason(shuffle));
    EXPECT_EQ(PGNPlayback::movesWithoutFEN(shuffle).size(), PartialGame::kMaxPlies);
    // An unreadable FEN tag still falls back to the start position.
    EXPECT_FALSE(PGNPlayback::refusalReason("[FEN \"9/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4"));
    EXPECT_EQ(PGNPlayback::moves("[FEN \"9/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4").size(), 1u);
}

// A token that would take a king does not resolve, on any board.
TEST(PGNPlayback, NoTokenTakesAKing)
{
    const ChessBoard board("4k3/4R3/8/8/8/3k4/4P3/4K3 w - - 0 1");
    for (const char* token : {"Rxe8", "Re8", "exd3", "Rxe8#"}) {
        EXPECT_FALSE(PGNPlayback::parseMove(token, board)) << token;
        ChessBoard b = board;
        EXPECT_FALSE(PGNPlayback::playToken(token, b)) << token;
    }
    EXPECT_TRUE(PGNPlayback::parseMove("Re6", board));
}
