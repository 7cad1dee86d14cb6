#include "pgn/PGNNormalizer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Issue = PGNNormalizer::Issue;

struct TextCase {
    const char* name;
    const char* input;
    const char* expected;
    bool removeAnalysis = true;
};

class NormalizerText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NormalizerText, RewritesMovetext) {
    const TextCase& c = GetParam();
    EXPECT_EQ(PGNNormalizer::normalize(c.input, c.removeAnalysis).pgn, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NormalizerText,
    ::testing::Values(
        TextCase{"dots", "1. e4 . e5 .. 2. Nf3", "1. e4  e5  2. Nf3"},
        TextCase{"dotted numbers stay", "1. e4 e5 2... Nc6", "1. e4 e5 2... Nc6"},
        TextCase{"nag after comment", "1. e4 {Good} $1 e5", "1. e4 {Good}  e5"},
        TextCase{"nags after move", "1. e4 $1 $14 e5", "1. e4 $1 $14 e5"},
        TextCase{"nag after comment in variation", "1. e4 e5 (1... c5 {x} $2) 2. Nf3",
                 "1. e4 e5 (1... c5 {x} $2) 2. Nf3"},
        TextCase{"nag opening a variation after a move", "1. e4 ( $2 c5)", "1. e4 ( $2 1. c5)"},
        TextCase{"orphan nag in variation", "1. e4 {c} ( $2 c5)", "1. e4 {c} (  1. c5)"},
        TextCase{"comment tidy", "1. e4 {([%clk 0:01:00])}", "1. e4 {[%clk 0:01:00]}"},
        TextCase{"open comment", "1. e4 {abc", "1. e4 {{abc}"},
        TextCase{"analysis variation dropped", "1. e4 (1. d4 {[%analysis] eval: 0.3}) e5", "1. e4  e5"},
        TextCase{"summary variation with nesting dropped", "1. e4 (1. d4 (1. c4 {[%Summary] x}) d5) e5",
                 "1. e4  e5"},
        TextCase{"analysis variation kept on request", "1. e4 (1. d4 {[%analysis] eval: 0.3}) e5",
                 "1. e4 (1. d4 {[%analysis] eval: 0.3}) e5", false},
        TextCase{"analysis variation moves get no numbers", "1. e4 e5 (c5 {[%analysis]} Nf3) 2. Nf3",
                 "1. e4 e5 (c5 {[%analysis]} Nf3) 2. Nf3", false},
        TextCase{"analysis tag is case-sensitive", "1. e4 (1. d4 {[%ANALYSIS]}) e5", "1. e4 (1. d4 {[%ANALYSIS]}) e5"},
        TextCase{"leading comment moved", "1. e4 ( {c} )", "1. e4 ({c})"},
        TextCase{"black reply", "1. e4 e5 (c5)", "1. e4 e5 (1... c5)"},
        TextCase{"two moves", "1. e4 e5 2. Nf3 (Nc3 Nc6)", "1. e4 e5 2. Nf3 (2. Nc3 2... Nc6)"},
        TextCase{"numbered variation", "1. e4 (1. d4 d5)", "1. e4 (1. d4 1... d5)"},
        // Leading comment moved behind the line, then every move numbered from its real ply,
        // also after a nested variation closes.
        TextCase{"leading comment and nesting", "1. e4 ( {c} d4 (c4) Nf3 )", "1. e4 (1. d4 ( 1. c4 ) 1... Nf3 {c})"},
        TextCase{"nested variations", "1. e4 e5 2. Nf3 (Nc3 Nc6 (Nf6 f4) f4)",
                 "1. e4 e5 2. Nf3 (2. Nc3 2... Nc6 (2... Nf6 3. f4) 3. f4)"},
        TextCase{"variation after variation", "1. e4 e5 (c5) (e6 d4) 2. Nf3",
                 "1. e4 e5 (1... c5) (1... e6 2. d4) 2. Nf3"},
        TextCase{"set-up position, Black to move",
                 "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 23\"]\n\n23... Kd7 24. Kd2 (Kf2 Ke6)",
                 "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 23\"]\n\n23... Kd7 24. Kd2 (24. Kf2 24... Ke6)"},
        TextCase{"tag lines without blank line are no movetext",
                 "[Event \"Olympiad (Men)\"]\n[Round \"3.Bb5\"]\n1. e4 e5 (c5)",
                 "[Event \"Olympiad (Men)\"]\n[Round \"3.Bb5\"]\n1. e4 e5 (1... c5)"},
        TextCase{"adjacent comments", "1. e4 {a}{b}", "1. e4 {a} {b}"},
        TextCase{"comments on two lines", "1. e4 {a}\n{b}", "1. e4 {a}\n{b}"},
        TextCase{"glued numbers", "1.e4 e5 2.Nf3 Nc6 12...Nf6", "1. e4 e5 2. Nf3 Nc6 12... Nf6"},
        TextCase{"glued number in variation", "1. e4 (3.Bb5)", "1. e4 (3. Bb5)"},
        TextCase{"castling with zeros", "1.0-0", "1. 0-0"},
        TextCase{"not glued", "1-0 1....e5 e4 {see 1.e4}", "1-0 1....e5 e4 {see 1.e4}"},
        TextCase{"verbose captures", "12. BxNd5 exPd6 QxRe8+! Nxe4 Bxd5 O-O {BxNd5}",
                 "12. Bxd5 exd6 Qxe8+! Nxe4 Bxd5 O-O {BxNd5}"},
        TextCase{"header untouched", "[White \"BxNd5\"]\n\n1.e4 . e5", "[White \"BxNd5\"]\n\n1. e4  e5"},
        TextCase{"non-ascii text passes", "1. e4 {Réti – ♘} e5 2. Nf3", "1. e4 {Réti – ♘} e5 2. Nf3"},
        TextCase{"latin-1 byte passes", "1. e4 {Gy\xf6rgy} e5", "1. e4 {Gy\xf6rgy} e5"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PGNNormalizer, IssuesInStepOrder) {
    const auto result = PGNNormalizer::normalize("{Intro} 1. e4 . {Good} $1 e5 2. BxNf7+ {x}\n2... {note} Kxf7", true);
    ASSERT_EQ(result.issues.size(), 5u);
    EXPECT_EQ(result.issues[0], (Issue{Issue::Severity::warning, Issue::StandaloneDotsRemoved{1}, std::nullopt,
                                       "Removed 1 standalone dot tokens"}));
    EXPECT_EQ(result.issues[1].severity, Issue::Severity::error);
    EXPECT_EQ(result.issues[1].type, (Issue::IssueType{Issue::OrphanedNAG{"$1", "at mainline position 22"}}));
    EXPECT_EQ(result.issues[1].suggestion, "NAG $1 must immediately follow a chess move");
    EXPECT_EQ(result.issues[2], (Issue{Issue::Severity::warning, Issue::VerboseCaptureSANFixed{1}, std::nullopt,
                                       "Removed 1 captured-piece designator tokens from SAN captures"}));
    EXPECT_EQ(result.issues[3], (Issue{Issue::Severity::warning, Issue::FloatingComment{"Intro", 1}, 1,
                                       "Comment may be floating (not attached to a move)"}));
    EXPECT_EQ(result.issues[4].type, (Issue::IssueType{Issue::FloatingComment{"note", 2}}));
    EXPECT_EQ(result.pgn, "{Intro} 1. e4  {Good}  e5 2. Bxf7+ {x}\n2... {note} Kxf7");
}

TEST(PGNNormalizer, OrphanNAGPositionCountsCharactersWritten) {
    const auto result = PGNNormalizer::normalize("1. e4 {Good} $1 e5", true);
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].type, (Issue::IssueType{Issue::OrphanedNAG{"$1", "at mainline position 13"}}));
    // Characters, not bytes.
    const auto accented = PGNNormalizer::normalize("1. e4 {Réti} $1 e5", true);
    ASSERT_EQ(accented.issues.size(), 1u);
    EXPECT_EQ(accented.issues[0].type, (Issue::IssueType{Issue::OrphanedNAG{"$1", "at mainline position 13"}}));
}

TEST(PGNNormalizer, VariationNAGWarning) {
    const auto result = PGNNormalizer::normalize("1. e4 {c} ( $2 c5)", true);
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0], (Issue{Issue::Severity::warning, Issue::OrphanedNAG{"$2", "in variation"}, std::nullopt,
                                       "Removed orphaned NAG $2 in variation"}));
}

TEST(PGNNormalizer, FloatingComments) {
    struct Case {
        const char* input;
        std::vector<std::string> texts;
    };
    const std::string longText(60, 'a');
    const Case cases[] = {
        {"{Intro} 1. e4", {"Intro"}},
        {"1. e4 {good}", {}},
        {"1. e4 $1 {good}", {}},
        {"1. e4 {a} {b}", {}},
        {"1. e4 ({in variation}) e5", {}},
        {"1. e4 e5 2. {note} Nf3", {"note"}},
        {"1. e4 1-0 {after}", {"after"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const auto& issue : PGNNormalizer::normalize(c.input, true).issues)
            if (auto* f = std::get_if<Issue::FloatingComment>(&issue.type)) texts.push_back(f->text);
        EXPECT_EQ(texts, c.texts) << c.input;
    }
    const auto cut = PGNNormalizer::normalize("{" + longText + "} e4", true);
    ASSERT_EQ(cut.issues.size(), 1u);
    EXPECT_EQ(std::get<Issue::FloatingComment>(cut.issues[0].type).text, std::string(50, 'a'));
}

TEST(PGNNormalizer, NoIssuesOnCleanGame) {
    const char* game = "[Event \"x\"]\n\n1. e4 e5 2. Nf3 {good} Nc6 (2... d6 3. d4) 3. Bb5 1-0";
    const auto result = PGNNormalizer::normalize(game, true);
    EXPECT_TRUE(result.issues.empty());
    EXPECT_EQ(result.pgn, game);
}

TEST(PGNNormalizer, VerboseCaptureCount) {
    const auto r = PGNNormalizer::normalizeVerboseCaptureSAN("[Event \"BxNd5\"]\n\n1. e4 d5 2. exPd5 (2. BxNd5) {BxNd5} *");
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.pgn, "[Event \"BxNd5\"]\n\n1. e4 d5 2. exd5 (2. Bxd5) {BxNd5} *");
    EXPECT_EQ(PGNNormalizer::normalizeVerboseCaptureSAN("1. e4 e5").count, 0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(PGNText, TrimsUnicodeWhiteSpaceAndKeepsBrokenBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t\n abc \r\n", "abc"},
        {"\u3000abc\u00A0\u2028", "abc"},
        {"abc\xC3", "abc\xC3"},          // cut-off character stays
        {"\xA0", "\xA0"},                // a lone continuation byte is no white space
        {"a\xE2\x80\xA8", "a"},           // line separator
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(pgntext::trim(in), out) << in;
}

}  // namespace
}  // namespace velmora
