#include "pgn/PGNService.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PGNService, ValidationReport) {
    struct Case {
        const char* name;
        std::string content;
        std::int64_t games;
        std::vector<std::int64_t> badBlocks;
    };
    const std::string full = "[White \"a\"]\n[Black \"b\"]\n[Result \"*\"]\n\n1. e4 *";
    const Case cases[] = {
        {"empty", "", 0, {}},
        {"blank", " \n\n\n\n \t\n", 0, {}},
        {"one blank line between games is one block", full + "\n\n" + "[Event \"x\"]\n\n1. d4 *", 1, {}},
        {"two blocks, second without Black", full + "\n\n\n[White \"a\"]\n[Result \"*\"]\n\n1. d4 *", 2, {2}},
        {"tag without blank", "[White\"X\"]\n[Black \"b\"]\n[Result \"*\"]", 1, {1}},
        {"text in a comment counts", "[White \"a\"]\n[Black \"b\"]\n{[Result x}", 1, {}},
        {"lower-case tags", "[white \"a\"]\n[black \"b\"]\n[result \"*\"]", 1, {1}},
        {"crlf is not a separator", full + "\r\n\r\n\r\n" + full, 1, {}},
    };
    for (const Case& c : cases) {
        const PGNValidationResult r = PGNService().validatePGN(c.content);
        EXPECT_EQ(r.gameCount, c.games) << c.name;
        std::vector<std::int64_t> lines;
        for (const auto& e : r.errors) {
            lines.push_back(e.line);
            EXPECT_EQ(e.message, "Missing required headers");
        }
        EXPECT_EQ(lines, c.badBlocks) << c.name;
        EXPECT_EQ(r.isValid, c.badBlocks.empty()) << c.name;
        EXPECT_TRUE(r.warnings.empty());
    }
}

}  // namespace
}  // namespace velmora
