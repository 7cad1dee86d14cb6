#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "books/PolyglotBookDump.h"

namespace velmora {
namespace {

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The dumps of Debian's PolyGlot for the book it built from the shared masters sample.
class PolyglotDumpTest : public ::testing::TestWithParam<ChessColor> {};

TEST_P(PolyglotDumpTest, EveryLineOfThePolyglotDumpIsReproduced) {
    const std::string base = std::string(VELMORA_TESTDATA) + "/polyglot/built-masters10k-ply16";
    const auto expected = readLines(base + ".dump-" + colorName(GetParam()) + ".txt");
    ASSERT_GT(expected.size(), 1000u);
    auto book = std::make_shared<PolyglotBook>(base + ".bin");
    book->open();
    const auto actual = dumpPolyglotBook(*book, GetParam());
    size_t mismatches = 0;
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const std::string e = i < expected.size() ? expected[i] : "<none>";
        const std::string a = i < actual.size() ? actual[i] : "<none>";
        if (e != a && ++mismatches <= 5) ADD_FAILURE() << "line " << i << "\n expected: " << e << "\n actual:   " << a;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(actual.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(BothSides, PolyglotDumpTest, ::testing::Values(ChessColor::white, ChessColor::black));

}  // namespace
}  // namespace velmora
