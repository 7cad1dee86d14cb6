#include "annotations/PGNArrowParser.h"
#include "annotations/PGNCommentEditor.h"
#include "annotations/PGNCommentExtractor.h"
#include "annotations/PGNEvalExtractor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace velmora;
using E = PGNCommentEditor;
using P = PGNArrowParser;

namespace {

const std::string kStudies = std::string(VELMORA_TESTDATA) + "/pgn/tricky/pychess-lichess-studies/";
const std::string kDrWho = std::string(VELMORA_TESTDATA) + "/pgn/tricky/rbitr/dr_who.pgn";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Games of a file: each starts at an "[Event " line that follows a blank line (or the start).
std::vector<std::string> games(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t p = text.find("[Event "); p != std::string::npos; p = text.find("[Event ", p + 1))
        if (p == 0 || (p >= 2 && text.compare(p - 2, 2, "\n\n") == 0)) starts.push_back(p);
    std::vector<std::string> r;
    for (std::size_t i = 0; i < starts.size(); ++i)
        r.push_back(text.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : text.size()) - starts[i]));
    return r;
}

std::string colorLetter(const Color& c) { return E::boardOverlayColorCode(c); }

// Marks per ply as comparable texts (identities left out).
std::map<std::int64_t, std::multiset<std::string>> marks(const P::Result& r) {
    std::map<std::int64_t, std::multiset<std::string>> m;
    for (const auto& [ply, v] : r.arrows)
        for (const auto& a : v)
            m[ply].insert("cal " + colorLetter(a.color) + annotationSquareNotation(a.from) + annotationSquareNotation(a.to));
    for (const auto& [ply, v] : r.squares)
        for (const auto& s : v) m[ply].insert("csl " + colorLetter(s.color) + annotationSquareNotation(s.square));
    for (const auto& [ply, v] : r.icons)
        for (const auto& i : v) m[ply].insert("cix " + i.id());
    for (const auto& [ply, v] : r.correspondingSquares)
        for (const auto& k : v) m[ply].insert("csq " + *k.annotationLabel + (k.owner == PositionFeatures::Side::w ? "w" : "b") + k.square);
    return m;
}

std::int64_t countPlies(const std::string& pgn) {
    GText t(E::splitHeader(pgn).movetext);
    std::size_t pos = 0;
    int depth = 0;
    std::int64_t n = 0;
    while (auto tok = E::readToken(t, pos, nullptr, E::ReadMode::skip)) {
        if (*tok == "(") ++depth;
        else if (*tok == ")") { if (depth) --depth; }
        else if (depth == 0 && (*tok)[0] != '{' && (*tok)[0] != '[' && E::countsBySANRule(*tok)) ++n;
    }
    return n;
}

} // namespace

TEST(RoundTrip, StudyMarksSurviveRewriting) {
    int gamesWithMarks = 0;
    for (const char* file : {"lichess_study_beta-lichess-practice-queen-vs-7th-rank-pawn_by_arex_2018.04.02.pgn",
                             "lichess_study_beta-lichess-practice-checkmating-with-a-knight-and-bishop_by_arex_2017.08.02.pgn",
                             "lichess_study_game-puzzles-with-interactive-lessons_by_Francesco_Super_2017.08.27.pgn",
                             "lichess_study_beautiful-chess-studies-1_by_thijscom_2018.03.05.pgn"}) {
        auto gs = games(readFile(kStudies + file));
        ASSERT_FALSE(gs.empty()) << file;
        for (const auto& g : gs) {
            auto before = P::parseByPly(g);
            auto m1 = marks(before);
            if (!m1.empty()) ++gamesWithMarks;
            std::string rewritten =
                E::applyOverlays(g, {}, {}, before.arrows, before.squares, before.icons, before.correspondingSquares);
            EXPECT_EQ(marks(P::parseByPly(rewritten)), m1) << file << "\n" << g.substr(0, 200);
            // The words of the game survive: only the marks were rewritten.
            EXPECT_EQ(E::stripToBareMoves(rewritten), E::stripToBareMoves(g));
            EXPECT_EQ(E::extractIntroCommentText(rewritten), E::extractIntroCommentText(g));
        }
    }
    EXPECT_GT(gamesWithMarks, 20);
}

TEST(RoundTrip, MarksWrittenAtEveryPlyAreReadBackThere) {
    std::vector<std::string> all = games(readFile(kDrWho));
    for (const auto& g : games(readFile(kStudies + "lichess_study_charles-xii-at-bender_by_gbtami_2016.08.15.pgn")))
        all.push_back(g);
    const Color palette[] = {Color::greenColor(), Color::redColor(), Color::yellowColor(), Color::blueColor()};
    const Color squareColors[] = {Color::greenColor(), Color::redColor(), Color::yellowColor(),
                                  Color::blueColor(), Color::whiteColor(), Color::blackColor()};
    for (const auto& g : all) {
        std::int64_t plies = countPlies(g);
        ASSERT_GT(plies, 0);
        std::map<std::int64_t, std::vector<ArrowAnnotation>> arrows;
        std::map<std::int64_t, std::vector<SquareHighlight>> squares;
        std::map<std::int64_t, std::vector<SquareIconAnnotation>> icons;
        std::map<std::int64_t, std::vector<MotifInstance::KeySquare>> keys;
        std::map<std::int64_t, std::set<int>> nags;
        std::map<std::int64_t, std::vector<std::string>> notes;
        for (std::int64_t p = 0; p <= plies; ++p) {
            int f = static_cast<int>(p % 8), r = static_cast<int>((p / 8) % 8);
            arrows[p].emplace_back(ChessSquare(f, r), ChessSquare(7 - f, 7 - r), palette[p % 4]);
            squares[p].emplace_back(ChessSquare(r, f), squareColors[p % 6]);
            icons[p].push_back(SquareIconAnnotation{ChessSquare(f, 7 - r), SquareIconAnnotation::Kind::numbers, std::to_string(p)});
            MotifInstance::KeySquare k;
            k.annotationLabel = std::to_string(p % 3 + 1);
            k.owner = p % 2 ? PositionFeatures::Side::b : PositionFeatures::Side::w;
            k.square = annotationSquareNotation(ChessSquare(7 - f, r));
            keys[p].push_back(k);
            if (p > 0) {
                nags[p] = {static_cast<int>(p % 7)};
                notes[p] = {"note " + std::to_string(p)};
            }
        }
        std::string out = E::applyOverlays(g, nags, notes, arrows, squares, icons, keys);
        auto back = P::parseByPly(out);
        P::Result expected;
        expected.arrows = arrows;
        expected.squares = squares;
        expected.icons = icons;
        expected.correspondingSquares = keys;
        EXPECT_EQ(marks(back), marks(expected)) << g.substr(0, 120);
        for (std::int64_t p = 1; p <= plies; ++p) {
            ASSERT_EQ(E::extractTrailingCommentText(out, p).find("note " + std::to_string(p)), 0u) << p;
        }
        EXPECT_EQ(E::stripToBareMoves(out), E::stripToBareMoves(g));
    }
}

TEST(RoundTrip, LichessEvaluationsAreReadPerPly) {
    auto gs = games(readFile(kDrWho));
    ASSERT_EQ(gs.size(), 3u);
    std::size_t total = 0, mates = 0;
    for (const auto& g : gs) {
        auto evals = PGNEvalExtractor::extractEvalsFromPGN(g);
        std::size_t directives = 0;
        for (std::size_t p = g.find("[%eval"); p != std::string::npos; p = g.find("[%eval", p + 1)) ++directives;
        EXPECT_EQ(evals.size(), directives);
        // Every move carries an evaluation except a final mating move.
        EXPECT_GE(static_cast<std::int64_t>(evals.size()), countPlies(g) - 1);
        EXPECT_LE(evals.rbegin()->first, countPlies(g));
        for (const auto& [ply, e] : evals) {
            EXPECT_GE(ply, 1);
            if (e.mateIn) ++mates;
        }
        total += evals.size();
    }
    EXPECT_GT(total, 100u);
    EXPECT_GE(mates, 4u);
    auto first = PGNEvalExtractor::extractEvalsFromPGN(gs[0]);
    EXPECT_EQ(first.at(3).evalCp, -40);  // 2. Qa4+ {[%eval -0.4]}
    EXPECT_EQ(first.at(4).evalCp, -27);  // 2... Nc6 {[%eval -0.27]}
    EXPECT_EQ(first.at(5).evalString(), "-1.42");
}

TEST(RoundTrip, InsertedAnalysisIsExtractedAgain) {
    for (const auto& g : games(readFile(kDrWho))) {
        std::string bare = E::stripToBareMoves(g);
        std::int64_t plies = countPlies(bare);
        std::string text = E::insertIntroComment(bare, "Analyzed with Stockfish 16 \u00B7 movetime 3s \u00B7 depth 18", false);
        std::map<std::int64_t, std::int64_t> written;
        for (std::int64_t p = 1; p <= plies; ++p) {
            std::int64_t cp = (p * 37) % 400 - 200;
            written[p] = cp;
            std::string value = (cp < 0 ? "-" : "+") + std::to_string(std::abs(cp) / 100) + "." +
                                (std::abs(cp) % 100 < 10 ? "0" : "") + std::to_string(std::abs(cp) % 100);
            text = E::insertComment(text, p, "[%analysis] eval:" + value + " loss:0.29", false);
            if (p % 5 == 0) text = E::insertRootVariationAtPly(text, p, {"a3", "a6"}, "[%analysis]");
        }
        auto evals = PGNEvalExtractor::extractEvalsFromPGN(text);
        ASSERT_EQ(static_cast<std::int64_t>(evals.size()), plies);
        for (const auto& [p, cp] : written) {
            EXPECT_EQ(evals.at(p).evalCp, cp) << p;
            EXPECT_EQ(evals.at(p).lossCp, 29) << p;
            EXPECT_EQ(evals.at(p).engineName, "Stockfish 16");
            EXPECT_EQ(evals.at(p).movetimeSeconds, 3);
            EXPECT_EQ(evals.at(p).bestMoveSan.has_value(), p % 5 == 0) << p;
        }
        // Clearing the analysis gives the bare game back.
        std::string cleared = E::removeTaggedVariations(E::removeTaggedAnalysisComments(text, "[%analysis]"), "[%analysis]");
        EXPECT_TRUE(PGNEvalExtractor::extractEvalsFromPGN(cleared).empty());
        EXPECT_EQ(E::stripToBareMoves(cleared), bare);
    }
}

TEST(RoundTrip, PlyNumberingsMeetInBlackStartGames) {
    // The editor counts moves from 1 whatever the colour; the extraction starts at 1 when Black moves first.
    const std::string g = "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n\n1... Kd7 2. Kd2 Ke6";
    std::string text = E::insertComment(g, 1, "[%eval 0.5]", false);
    EXPECT_EQ(text, "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n\n1... Kd7  {[%eval 0.5]}2. Kd2 Ke6");
    auto evals = PGNEvalExtractor::extractEvalsFromPGN(text);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.begin()->first, 2);
}
