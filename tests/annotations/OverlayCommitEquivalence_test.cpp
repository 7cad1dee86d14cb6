#include "annotations/PGNArrowParser.h"
#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace velmora;
using E = PGNCommentEditor;

namespace {

struct Commit {
    std::map<std::int64_t, std::set<int>> nags;
    std::map<std::int64_t, std::vector<std::string>> notes;
    std::map<std::int64_t, std::vector<ArrowAnnotation>> arrows;
    std::map<std::int64_t, std::vector<SquareHighlight>> squares;
    std::map<std::int64_t, std::vector<SquareIconAnnotation>> icons;
    std::map<std::int64_t, std::vector<MotifInstance::KeySquare>> keys;
};

// The commit done one ply at a time with the single-ply edits, as the overlay writer is defined.
std::string commitPlyByPly(const std::string& pgn, const Commit& c) {
    std::string text = E::stripBoardOverlayDirectives(pgn);
    for (const auto& [ply, ids] : c.nags)
        if (!ids.empty()) text = E::insertNAGs(text, ply, std::vector<int>(ids.begin(), ids.end()));
    for (const auto& [ply, notes] : c.notes) {
        std::string joined;
        for (const auto& n : notes) {
            if (n.find_first_not_of(" \n\t") == std::string::npos) continue;
            if (!joined.empty()) joined += "  ";
            joined += n;
        }
        if (!joined.empty()) text = E::insertComment(text, ply, joined, false);
    }
    std::set<std::int64_t> plies;
    for (const auto& e : c.arrows) plies.insert(e.first);
    for (const auto& e : c.squares) plies.insert(e.first);
    for (const auto& e : c.icons) plies.insert(e.first);
    for (const auto& e : c.keys) plies.insert(e.first);
    for (auto ply : plies) {
        auto get = [&](const auto& m) { auto it = m.find(ply); return it == m.end() ? typename std::decay_t<decltype(m)>::mapped_type{} : it->second; };
        std::string d = E::boardOverlayCommentText(get(c.arrows), get(c.squares), get(c.icons), get(c.keys));
        if (d.empty()) continue;
        text = ply == 0 ? E::insertIntroComment(text, d, false) : E::insertComment(text, ply, d, false);
    }
    return text;
}

Commit randomCommit(std::mt19937& rng, std::int64_t maxPly) {
    Commit c;
    std::uniform_int_distribution<int> sq(0, 7), coin(0, 3), nag(0, 20);
    const Color colors[] = {Color::greenColor(), Color::redColor(), Color::blueColor(), Color::whiteColor()};
    for (std::int64_t p = -1; p <= maxPly + 2; ++p) {
        if (coin(rng) == 0) c.nags[p] = {nag(rng), nag(rng)};
        if (coin(rng) == 0) c.notes[p] = {"note {" + std::to_string(p) + "}", coin(rng) ? "  " : "more\ntext"};
        if (coin(rng) == 0) c.arrows[p] = {{ChessSquare(sq(rng), sq(rng)), ChessSquare(sq(rng), sq(rng)), colors[coin(rng)]}};
        if (coin(rng) == 0) c.squares[p] = {{ChessSquare(sq(rng), sq(rng)), colors[coin(rng)]}};
        if (coin(rng) == 0) c.icons[p] = {SquareIconAnnotation{ChessSquare(sq(rng), sq(rng)), SquareIconAnnotation::Kind::circle, std::nullopt}};
        if (coin(rng) == 0) c.squares[p];
    }
    return c;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(OverlayCommit, OnePassEqualsPlyByPly) {
    std::vector<std::string> texts = {
        "1. e4 e5 2. Nf3 Nc6",
        "[Event \"x\"]\n\n1.e4 $1 e5!? {c} 2.Nf3 12s 3.5s (2. d4 {v}) Nc6 1-0",
        "{intro} 1... e5 2. Nf3 $14 $1 {a}{b}Nc6 [%clk 0:01:00] 3. Bb5 12s   ",
        "1. e4\r\ne5\r\n2. O-O+ {\u00e9t\u00e9} e8=Q# *",
        "1. e4 {unclosed",
        "",
        "e4 (d4 (c4) d5) e5 Z +- exd6 e.p. ½-½",
    };
    texts.push_back(readFile(std::string(VELMORA_TESTDATA) + "/pgn/tricky/rbitr/dr_who.pgn"));
    texts.push_back(readFile(std::string(VELMORA_TESTDATA) +
                             "/pgn/tricky/pychess-lichess-studies/lichess_study_charles-xii-at-bender_by_gbtami_2016.08.15.pgn"));
    std::mt19937 rng(20261217);
    for (const auto& t : texts) {
        for (int round = 0; round < 4; ++round) {
            Commit c = randomCommit(rng, 12);
            EXPECT_EQ(E::applyOverlays(t, c.nags, c.notes, c.arrows, c.squares, c.icons, c.keys), commitPlyByPly(t, c))
                << t.substr(0, 80);
        }
    }
}
