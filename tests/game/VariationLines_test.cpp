// Variation lines read from PGN text, the comments of root variations, the root-variation scan
// and the small helpers over lines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "chess/ChessBoard.h"
#include "game/VariationLines.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace variations;

std::string joined(const std::vector<ChessMove>& moves, const char* sep) {
    std::string out;
    for (const auto& m : moves) out += (out.empty() ? "" : sep) + m.notation;
    return out;
}

// "startPly|parent moves or root|moves", in list order.
std::vector<std::string> describe(const std::vector<GameVariationLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        std::string parent = "root";
        if (l.parentId) {
            parent = "?";
            for (const auto& p : lines)
                if (p.id == *l.parentId) parent = joined(p.moves, "-");
        }
        out.push_back(std::to_string(l.startPly) + "|" + parent + "|" + joined(l.moves, " "));
        EXPECT_EQ(l.id, l.moves.front().id);
    }
    return out;
}

const std::string kBlackFEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

std::string withFEN(const std::string& fen, const std::string& movetext) {
    return "[Event \"x\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n" + movetext;
}

TEST(VariationParse, EdgeCasesAndLimits) {
    const std::string pad2M = [] {
        std::string head = "[Event \"x\"]\n\n1. e4 (1. d4) e5 {";
        std::string body = head + std::string(2'000'000 - head.size() - 1, 'a') + "}";
        return body;
    }();
    const std::string parens3000 = "[Event \"x\"]\n\n{" + std::string(2999, '(') + "} 1. e4 (1. d4) e5";
    const struct {
        const char* name;
        std::string pgn;
        std::vector<std::string> lines;
    } cases[] = {
        {"root line", "[Event \"x\"]\n\n1. e4 (1. d4) e5 *", {"1|root|d4"}},
        {"nested before its parent", "[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3)) 2. Nf3 *",
         {"3|c5-Nf3|c3", "2|root|c5 Nf3"}},
        {"black to move: first move is ply 2", withFEN(kBlackFEN, "1... e5 (1... c5) 2. Nf3 *"), {"2|root|c5"}},
        {"black to move: a line before any move is clamped to 2", withFEN(kBlackFEN, "(1... d5) 1... e5 2. Nf3 *"),
         {"2|root|d5"}},
        {"white to move: a line before any move starts at 1", "[Event \"x\"]\n\n(1. d4) 1. e4 e5 *", {"1|root|d4"}},
        {"longest sibling kept at the first one's place", "[Event \"x\"]\n\n1. e4 (1. d4) (1. d4 d5 2. c4) (1. c4) e5 *",
         {"1|root|d4 d5 c4", "1|root|c4"}},
        {"children of a dropped sibling move to the kept one",
         "[Event \"x\"]\n\n1. e4 (1. d4 Nf6 (1... d5)) (1. d4 Nf6 2. c4) e5 *", {"2|d4-Nf6-c4|d5", "1|root|d4 Nf6 c4"}},
        {"glued move numbers and glyphs", "[Event \"x\"]\n\n1.e4 e5 2.Nf3! (2.Nc3?! Nf6) Nc6 *", {"3|root|Nc3 Nf6"}},
        {"a word that is no move is skipped", "[Event \"x\"]\n\n1. e4 (1. d4 +- d5) e5 *", {"1|root|d4 d5"}},
        {"empty and unplayable variations give no line", "[Event \"x\"]\n\n1. e4 () (1. Ke2) e5 *", {}},
        {"a stray closing parenthesis is ignored", "[Event \"x\"]\n\n1. e4 ) e5 (1... c5) *", {"2|root|c5"}},
        {"an unclosed variation gives no line", "[Event \"x\"]\n\n1. e4 (1. d4 d5 2. c4", {}},
        {"a comment left open ends the reading", "[Event \"x\"]\n\n1. e4 (1. d4) e5 (1... c5 {open 2. Nf3", {"1|root|d4"}},
        {"a variation before the enclosing line's first move is skipped whole",
         "[Event \"x\"]\n\n1. e4 ((1. d4) 1. c4) e5 *", {"1|root|c4"}},
        {"CRLF text", "[Event \"x\"]\r\n\r\n1. e4 (1. d4) e5\r\n*\r\n", {"1|root|d4"}},
        {"exactly 2,000,000 bytes", pad2M, {"1|root|d4"}},
        {"one byte more", pad2M + " ", {}},
        {"exactly 3,000 parentheses, comments included", parens3000, {"1|root|d4"}},
        {"3,001 parentheses", "[Event \"x\"]\n\n{(" + parens3000.substr(13), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parseVariations(c.pgn, nullptr)), c.lines);
        const std::vector<ChessMove> mainline = PGNPlayback::moves(c.pgn);
        EXPECT_EQ(describe(parseVariations(c.pgn, &mainline)), c.lines);
    }
}

TEST(VariationParse, MovesCarryFreshIdsTheirPositionAndNoMetadata) {
    const std::string pgn = "[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *";
    const auto a = parseVariations(pgn, nullptr);
    const auto b = parseVariations(pgn, nullptr);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].id, b[0].id);
    EXPECT_EQ(stableVariationKey(a[0]), stableVariationKey(b[0]));
    EXPECT_EQ(stableVariationKey(a[0]), "root#2#c5");
    EXPECT_EQ(a[0].moves[1].fen, "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    EXPECT_TRUE(a[0].moves[0].metadata.empty());
}

TEST(VariationParse, StableKeyDropsMarks) {
    GameVariationLine line{Uuid::random(), 5, {ChessMove(ChessSquare(6, 0), ChessSquare(5, 2), PieceType::knight)}, {}};
    line.moves[0].notation = " Nf3+!? ";
    EXPECT_EQ(stableVariationKey(line), "root#5#Nf3");
    const Uuid parent = Uuid::random();
    line.parentId = parent;
    EXPECT_EQ(stableVariationKey(line), parent.uuidString() + "#5#Nf3");
    line.moves.clear();
    EXPECT_EQ(stableVariationKey(line), parent.uuidString() + "#5#");
}

TEST(VariationComments, PreAndTrailingCommentsOfRootVariations) {
    const struct {
        const char* name;
        std::string pgn;
        PreCommentMap pre;
        TrailingCommentMap trailing;
    } cases[] = {
        {"a pre-comment once per text", "[Event \"x\"]\n\n1. e4 ( {Better is} 1. d4 ) ( {Better is} 1. d4 ) e5 *",
         {{1, {{"d4", {"Better is"}}}}},
         {}},
        {"trailing comments by move offset, NAGs skipped",
         "[Event \"x\"]\n\n1. e4 ( 1. d4 $1 {good} {also} 1... d5 {reply} ) e5 *",
         {},
         {{1, {{"d4", {{0, {"good", "also"}}, {1, {"reply"}}}}}}}},
        {"glued numbers and glyphs keep the anchors", "[Event \"x\"]\n\n1.e4 e5 2.Nf3! ({pre} 2.Nc3 {x}) Nc6 *",
         {{3, {{"Nc3", {"pre"}}}}},
         {{3, {{"Nc3", {{0, {"x"}}}}}}}},
        {"black to move counts from 2", withFEN(kBlackFEN, "1... e5 ( {alt} 1... c5 ) 2. Nf3 *"),
         {{2, {{"c5", {"alt"}}}}},
         {}},
        {"comments of nested lines and after them are not the root line's",
         "[Event \"x\"]\n\n1. e4 ( 1. d4 ( 1. c4 {inner} ) {outer} ) e5 *",
         {},
         {}},
        {"no blank line after the tags: scanned whole", "[Event \"x\"] 1. e4 ({c} 1. d4) e5 *", {{1, {{"d4", {"c"}}}}}, {}},
        {"CRLF text", "[Event \"x\"]\r\n\r\n1. e4 e5 ( {c}\r\n1... c5 {t}\r\n) *", {{2, {{"c5", {"c"}}}}},
         {{2, {{"c5", {{0, {"t"}}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseRootVariationPreCommentsByPlyAndSAN(c.pgn), c.pre);
        EXPECT_EQ(parseRootVariationTrailingCommentsByPlyAndSAN(c.pgn), c.trailing);
    }
}

TEST(VariationComments, MoveWordsOfTheScanners) {
    for (const char* yes : {"e4", "1.e4", "12...Nf6", "e4!", "Nf3?!", "exd5", "e8=Q+", "O-O", "0-0-0", "O-O+", "Raxd1#"})
        EXPECT_TRUE(isScannedMoveToken(yes)) << yes;
    for (const char* no : {"1.", "12...", "1-0", "1/2-1/2", "*", "$1", "+-", "!", "e9", "Zz", "{e4}", "Pe4"})
        EXPECT_FALSE(isScannedMoveToken(no)) << no;
}

std::string fenAfter(const std::string& movetext) {
    return PGNPlayback::moves("[Event \"x\"]\n\n" + movetext).back().fen;
}

TEST(RootVariationScan, LinesOfOneAnchor) {
    const std::string pgn = "[Event \"x\"]\n\n1. e4 e5 2. Nf3 (2. Nc3 Nf6 (2... Nc6) 3. f4) (2. f4) (2. Nc3) 2... Nc6 *";
    const std::string fen = fenAfter("1. e4 e5");
    const struct {
        const char* name;
        int anchor, cap;
        std::vector<std::string> lines;
    } cases[] = {
        {"every root line at the anchor; nested words left out", 3, 12, {"3|root|Nc3 Nf6 f4", "3|root|f4", "3|root|Nc3"}},
        {"the cap keeps the first", 3, 1, {"3|root|Nc3 Nf6 f4"}},
        {"a cap of 0", 3, 0, {}},
        {"another anchor", 4, 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(scanRootSiblingVariations(pgn, c.anchor, c.cap, fen)), c.lines);
    }
    // The cached index of a text answers the same, with fresh move ids each time.
    auto index = RootVariationIndexCache::shared().indexFor(pgn);
    EXPECT_EQ(index, RootVariationIndexCache::shared().indexFor(pgn));
    EXPECT_EQ(index->variationCount(), 3u);
    const auto a = index->linesAt(3, 12, fen), b = index->linesAt(3, 12, fen);
    EXPECT_EQ(describe(a), describe(b));
    EXPECT_NE(a[0].id, b[0].id);
    // Black to move: the counter starts at 1, so Black's first move's lines sit at 2.
    const std::string black = withFEN(kBlackFEN, "1... e5 (1... c5) (1... e6) 2. Nf3 *");
    EXPECT_EQ(describe(scanRootSiblingVariations(black, 2, 12, kBlackFEN)), (std::vector<std::string>{"2|root|c5", "2|root|e6"}));
}

// A read of the shared cache that starts only once the process is exiting, after the statics
// made later than its thread's owner are gone (the global thread pool, made before the cache, is
// destroyed after it and waits for its tasks; here an exit handler made before the cache does).
[[noreturn]] void exitWhileReadingVariations() {
    static std::atomic_bool exiting = false;
    static std::thread reader;
    std::atexit([] {
        exiting = true;
        reader.join();
    });
    std::atomic_bool filled = false;
    reader = std::thread([&filled] {
        RootVariationIndexCache::shared().indexFor("[Event \"y\"]\n\n1. e4 (1. d4) e5 *");
        filled = true;
        while (!exiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RootVariationIndexCache::shared().indexFor("[Event \"z\"]\n\n1. d4 (1. c4) d5 *");
    });
    while (!filled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::exit(0);
}

// The game model reads root variations on the global thread pool. A read still running when the
// process exits must find the shared cache alive: the pool waits for its tasks only after the
// statics made later than the pool are gone.
TEST(RootVariationIndexCacheDeathTest, ReadsRunningAtExitFindTheCacheAlive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWhileReadingVariations(), ::testing::ExitedWithCode(0), "");
}

TEST(VariationHelpers, SignaturesFamiliesAndTextSearch) {
    const std::string pgn = "[Event \"x\"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3 {c3!} d5)) (1... e6) 2. Nf3 *";
    const auto lines = parseVariations(pgn, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    const GameVariationLine& child = lines[0];   // c3 d5
    const GameVariationLine& root = lines[1];    // c5 Nf3
    const GameVariationLine& other = lines[2];   // e6
    EXPECT_EQ(variationPathSignature(root.id, lines), "root:2:c5");
    EXPECT_EQ(variationPathSignature(child.id, lines), "root:2:c5|child:1:c3");
    EXPECT_EQ(variationPathSignature(std::nullopt, lines), std::nullopt);
    EXPECT_EQ(variationPathSignature(Uuid::random(), lines), std::nullopt);
    std::vector<GameVariationLine> orphaned{child};
    EXPECT_EQ(variationPathSignature(child.id, orphaned), std::nullopt);  // its parent is missing

    EXPECT_EQ(variationFamilyIds(child.id, lines), (std::set<Uuid>{child.id, root.id}));
    EXPECT_EQ(variationFamilyIds(root.id, lines), (std::set<Uuid>{child.id, root.id}));
    EXPECT_EQ(variationFamilyIds(other.id, lines), (std::set<Uuid>{other.id}));

    EXPECT_TRUE(pgnContainsVariationFirstSAN(pgn, "c3+"));
    EXPECT_TRUE(pgnContainsVariationFirstSAN(pgn, "Nf3"));      // inside a variation too
    EXPECT_FALSE(pgnContainsVariationFirstSAN(pgn, "e4"));      // mainline only
    EXPECT_FALSE(pgnContainsVariationFirstSAN(pgn, "d6"));
    EXPECT_FALSE(pgnContainsVariationFirstSAN("[Event \"x\"]\n\n1. e4 {(1. d4)} e5", "d4"));
    EXPECT_FALSE(pgnContainsVariationFirstSAN(pgn, ""));

    const ArrowAnnotation arrow(ChessSquare(4, 1), ChessSquare(4, 3), Color::greenColor());
    std::map<int, std::vector<ArrowAnnotation>> byPly{{3, {ArrowAnnotation(arrow.from, arrow.to, arrow.color)}}};
    EXPECT_TRUE(arrowExists(arrow, 3, byPly));
    EXPECT_FALSE(arrowExists(arrow, 2, byPly));
    EXPECT_FALSE(arrowExists(ArrowAnnotation(arrow.from, arrow.to, Color::redColor()), 3, byPly));
    EXPECT_FALSE(arrowExists(ArrowAnnotation(arrow.from, arrow.to, arrow.color, 1), 3, byPly));
}

}  // namespace
}  // namespace velmora
