#include "annotations/GText.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

using velmora::GText;

namespace {

// Character starts of a text as ICU segments it in one piece.
std::vector<std::size_t> icuBoundaries(const std::string& s) {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &st);
    bi->setText(ut, st);
    std::vector<std::size_t> r;
    for (int32_t p = bi->first(); p != icu::BreakIterator::DONE; p = bi->next())
        if (static_cast<std::size_t>(p) < s.size()) r.push_back(static_cast<std::size_t>(p));
    bi.reset();
    utext_close(ut);
    return r;
}

std::vector<std::size_t> gtextBoundaries(const std::string& s) {
    GText g(s);
    std::vector<std::size_t> r;
    for (std::size_t i = 0; i < g.size(); ++i) r.push_back(g.byteAt(i));
    return r;
}

} // namespace

TEST(GTextTest, SameCharactersAsWholeTextSegmentation) {
    const std::string cases[] = {
        "plain ascii",
        "e\u0301 {\u0301} x",
        "\u0301leading mark",
        "a\r\n\u0301b\r\n",
        "\u0600a \u0600\r\n",
        "x\U0001F468\u200D\U0001F469\u200D\U0001F467y",
        "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA a",
        "#\uFE0F\u20E3 1. e4 {\u00e9t\u00e9 \u00B7 movetime}",
        "\u00BD-\u00BD \u00BD\u2013\u00BD",
        "a\u00e9b\u00e9c\u00e9",
        "\r\n\u00e9\r\n\u00e9",
        "\xff\xfe broken bytes",
    };
    for (const auto& s : cases) EXPECT_EQ(gtextBoundaries(s), icuBoundaries(s)) << s;
}

TEST(GTextTest, WhitespaceAndSlices) {
    GText g("a\u00A0b\u2003c\r\nd");
    EXPECT_EQ(g.size(), 7u);
    EXPECT_TRUE(g.isSpace(1));
    EXPECT_TRUE(g.isSpace(3));
    EXPECT_TRUE(g.isSpace(5));
    EXPECT_EQ(g.slice(4, 7), "c\r\nd");
    EXPECT_EQ(g.skipSpace(1), 2u);
}
