// The quick directive tests must answer as the regular expressions they stand in for: each row is
// checked against the expression itself.
#include "notation/DirectiveScan.h"

#include <gtest/gtest.h>

#include "annotations/IcuRegex.h"

using namespace velmora;
using namespace velmora::notation;

namespace {

const std::vector<std::string>& trickyComments() {
    static const std::vector<std::string> rows = {
        "[%clk 0:10:00]",
        "[%eval 0.35] [%clk 1:02:03.5]",
        "[%CLK 0:00:05]",
        "[% clk 5]",
        "[%\tEmT 12]",
        "[%clk]",
        "[%clk ]",
        "[%clk  ]",
        "[%clk\n\n]",
        "[%clk5]",
        "[%clk 5",
        "[%clkx 5]",
        "[%clk_a 5]",
        "[%clk1 5]",
        "[%\vclk 5]",
        "[%clk\v5]",
        "[%clk\x1c""5]",
        "[%\x1f""clk 5]",
        "[%clk 5] and words",
        "  [%emt 0:00:07]\n [%clk 0:01:00] ",
        "[%clk [%emt 3]",
        "[[%clk 4]",
        "[%%clk 4]",
        "[%emt 1:2:3:4]",
        "text [%cal Ge2e4] [%csl Rd4]",
        "[%ai] Ideas here",
        "[% AInarration ] fine",
        "[%analysis] eval: +0.3",
        "[%  summary] done",
        "no directive at all",
        "",
    };
    return rows;
}

std::string regexClockLabels(std::string_view comment) {
    static const IcuRegex re(R"(\[%\s*(emt|clk)\s+([^\]]+)\])", IcuRegex::CaseInsensitive);
    std::string out;
    std::size_t pos = 0;
    for (const auto& m : re.allMatches(comment)) {
        out.append(comment.substr(pos, m.begin - pos));
        out += "<" + std::string(m.group(comment, 2).value_or("")) + ">";
        pos = m.end;
    }
    out.append(comment.substr(pos));
    return out;
}

bool regexOnlyClocks(std::string_view text) {
    static const IcuRegex re(R"(\[%\s*([A-Za-z]+)\b[^\]]*\])", IcuRegex::CaseInsensitive);
    const auto matches = re.allMatches(text);
    if (matches.empty()) return false;
    std::string rest;
    std::size_t pos = 0;
    for (const auto& m : matches) {
        rest.append(text.substr(pos, m.begin - pos));
        pos = m.end;
    }
    rest.append(text.substr(pos));
    if (rest.find_first_not_of(" \t\n\r\v\f") != std::string::npos) return false;
    for (const auto& m : matches) {
        std::string name(m.group(text, 1).value_or(""));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "emt" && name != "clk") return false;
    }
    return true;
}

}  // namespace

TEST(DirectiveScan, ClockDirectivesMatchTheExpression) {
    for (const auto& c : trickyComments()) {
        const auto fast =
            directives::replaceClockDirectivesASCII(c, [](std::string_view v) { return "<" + std::string(v) + ">"; });
        ASSERT_TRUE(fast.has_value()) << c;
        EXPECT_EQ(*fast, regexClockLabels(c)) << c;
    }
    EXPECT_FALSE(directives::replaceClockDirectivesASCII("[%clk 0:00:05] \u00BD", [](std::string_view) { return std::string(); }));
}

TEST(DirectiveScan, ClockOnlyCommentsMatchTheExpression) {
    for (const auto& c : trickyComments()) {
        const auto fast = directives::onlyClockDirectivesASCII(c);
        ASSERT_TRUE(fast.has_value()) << c;
        EXPECT_EQ(*fast, regexOnlyClocks(c)) << c;
    }
    EXPECT_FALSE(directives::onlyClockDirectivesASCII("[%clk 5] \u2003").has_value());
}

TEST(DirectiveScan, NoTagMeansTheExpressionsCannotMatch) {
    static const IcuRegex ai(R"((?is)\[\%\s*ai)");
    static const IcuRegex analysis(R"((?is)\[\%\s*(analysis|summary))");
    for (const auto& c : trickyComments()) {
        if (!directives::mayHold(c, {"ai"})) EXPECT_FALSE(ai.firstMatch(c)) << c;
        if (!directives::mayHold(c, {"analysis", "summary"})) EXPECT_FALSE(analysis.firstMatch(c)) << c;
    }
    EXPECT_TRUE(directives::mayHold("[% AInarration ] x", {"ai"}));
    EXPECT_FALSE(directives::mayHold("[%eval 1] ai", {"ai"}));
    EXPECT_TRUE(directives::mayHold("caf\u00E9 without tags", {"ai"}));  // not ASCII: the expression decides
}

TEST(DirectiveScan, CaseInsensitiveSearch) {
    struct Row {
        const char* text;
        const char* needle;
        bool lower, contains;
    } rows[] = {
        {"Eval: +0.3", "eval:", true, true},
        {"[%ANALYSIS] x", "[%analysis]", true, true},
        {"[%analysi", "[%analysis]", false, false},
        {"\u212Aing", "king", true, false},  // the Kelvin sign lowers to "k"
        {"", "x", false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(directives::lowerContains(r.text, r.needle), r.lower) << r.text;
        EXPECT_EQ(directives::containsCI(r.text, r.needle), r.contains) << r.text;
    }
}
