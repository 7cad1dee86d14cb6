#include <gtest/gtest.h>

#include "TreesTestSupport.h"
#include "trees/PGNChunks.h"

namespace velmora {
namespace {

using namespace treetest;

TEST(PGNChunks, LikelyGameStarts) {
    struct Row {
        const char* name;
        std::string text;
        size_t expected;
    };
    const size_t none = std::string_view::npos;
    const Row rows[] = {
        {"after a blank line", "1. e4 1-0\n\n[Event \"b\"]\n", 11},
        {"right after the movetext", "1. e4 1-0\n[Event \"b\"]\n", 10},
        {"CR LF", "1. e4 1-0\r\n\r\n[Event \"b\"]\r\n", 13},
        {"the last of two", "1-0\n\n[Event \"a\"]\n\n1-0\n\n[Site \"b\"]\n", 23},
        {"a later tag of the section", "1-0\n\n[Event \"a\"]\n[Site \"b\"]\n", 5},
        {"an indented tag line", "1-0\n\n  [Event \"a\"]\n[Site \"b\"]\n", none},
        {"only at the start", "[Event \"a\"]\n\n1. e4 1-0\n", none},
        {"not at a line start", "1. e4 {see [Event \"b\"]} 1-0\n", none},
        {"a directive", "1. e4\n[%clk 0:01:00]\n", none},
        {"name cut off by the end", "1-0\n\n[Eve", none},
        {"no name", "1-0\n\n[ \"b\"]\n", none},
    };
    for (const Row& r : rows) EXPECT_EQ(lastLikelyGameStart(r.text), r.expected) << r.name;
}

TEST(PGNChunks, RunsCoverTheFileFromTheirStart) {
    Scratch scratch;
    std::string text;
    for (int i = 0; i < 200; ++i) text += pgnGame(i % 3 ? "1. e4 e5" : "1. d4 {long\n\n comment} d5");
    text += "1. c4";  // movetext without tags at the end
    const std::string file = scratch.write("runs.pgn", text);
    for (const int64_t start : {int64_t(0), int64_t(text.find("[Event", 5000))}) {
        PGNChunkReader reader(file, start, 1000);
        std::string joined;
        int64_t at = start;
        size_t runs = 0;
        while (const auto chunk = reader.next()) {
            ++runs;
            EXPECT_EQ(chunk->start, at);
            at += int64_t(chunk->text.size());
            joined += chunk->text;
            if (chunk->nextTagName.empty()) {
                EXPECT_EQ(size_t(at), text.size());
            } else {
                EXPECT_FALSE(chunk->text.empty());
                EXPECT_LE(chunk->text.size(), 1000u);
                EXPECT_EQ(text.compare(size_t(at), 7, "[Event "), 0);
                EXPECT_EQ(chunk->nextTagName, "Event");
            }
        }
        EXPECT_EQ(joined, text.substr(size_t(start)));
        EXPECT_GT(runs, 5u);
    }
    EXPECT_THROW(PGNChunkReader(scratch.path("missing.pgn"), 0), std::system_error);
}

}  // namespace
}  // namespace velmora
