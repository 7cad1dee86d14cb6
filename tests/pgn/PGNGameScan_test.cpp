// The chunked scan against one parser reading the same bytes from the front: same games, same
// spans, same order, however the cuts fall.
#include "pgn/PGNGameScan.h"
#include "pgn/VelmoraGameVisitor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

using namespace velmora;
using namespace velmora::testing;

namespace {

struct Parsed {
    std::vector<std::string> games;  // "offset+length: callback log"
    PGNScanSummary summary;
    std::string error;
};

std::string describe(const std::vector<std::string>& log, const PGNGameSpan& span)
{
    return std::to_string(span.offset) + "+" + std::to_string(span.length) + ": " + join(log);
}

// One parser over the whole text: the reference.
Parsed readInOrder(const std::string& text, const PGNScanOptions& options)
{
    Parsed out;
    PGNParser parser(BufferedReader(MemoryByteSource::borrowing(text.data(), int64_t(text.size())), options.bufferCapacity),
                     options.mode, options.allowNestedComments);
    RecordingVisitor v;
    try {
        for (;;) {
            const int64_t start = parser.currentOffset();
            auto g = parser.readGame(v);
            if (!g) break;
            out.games.push_back(describe(*g, {start, parser.currentOffset() - start}));
        }
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.summary.bytesRead = parser.bytesRead();
    out.summary.games = int64_t(out.games.size());
    return out;
}

Parsed scan(const std::string& text, PGNScanOptions options)
{
    Parsed out;
    try {
        out.summary = scanPGNGames<RecordingVisitor>(
            MemoryByteSource::borrowing(text.data(), int64_t(text.size())), options, [] { return RecordingVisitor(); },
            [](std::vector<std::string>&& log, const PGNGameSpan& span) { return describe(log, span); },
            [&](std::vector<std::string>& run) {
                out.games.insert(out.games.end(), run.begin(), run.end());
                return true;
            });
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

void expectSame(const std::string& text, const PGNScanOptions& base, const std::string& name)
{
    const Parsed want = readInOrder(text, base);
    for (const int64_t chunk : {int64_t(1), int64_t(7), int64_t(64), int64_t(1000), int64_t(1) << 20}) {
        for (const unsigned threads : {1u, 3u}) {
            PGNScanOptions o = base;
            o.chunkBytes = chunk;
            o.threads = threads;
            const Parsed got = scan(text, o);
            SCOPED_TRACE(name + " chunk " + std::to_string(chunk) + " threads " + std::to_string(threads));
            EXPECT_EQ(got.games, want.games);
            EXPECT_EQ(got.error, want.error);
            if (want.error.empty()) {
                EXPECT_EQ(got.summary.bytesRead, int64_t(text.size()));
                EXPECT_EQ(got.summary.games, want.summary.games);
                EXPECT_FALSE(got.summary.stopped);
            }
        }
    }
}

// A ".zst" file's bytes, unpacked by the zstd tool.
std::string unpacked(const std::string& path)
{
    TempDir dir;
    const auto out = dir.path / "unpacked";
    if (std::system(("zstd -dcq '" + path + "' > '" + out.string() + "'").c_str()) != 0) return {};
    return readFile(out);
}

}  // namespace

// Places where a cut after a blank line is not a game start, and the files that make cuts rare.
TEST(PGNGameScan, CutsInsideGamesAreReadInOrder)
{
    const std::string game = "[Event \"e\"]\n[White \"w\"]\n\n1. e4 e5 2. Nf3 *\n\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain games", game + game + game},
        {"blank line inside the tag section", "[Event \"a\"]\n\n[White \"w\"]\n\n[Black \"b\"]\n\n1. d4 *\n\n" + game},
        {"tag name seen again after a blank line", "[Event \"a\"]\n\n[Event \"b\"]\n\n1. c4 *\n\n" + game},
        {"blank line and tags inside a comment", "[Event \"a\"]\n\n1. e4 {see\n\n[Event \"x\"]\n\n} e5 *\n\n" + game},
        {"unclosed comment to the end", game + "[Event \"a\"]\n\n1. e4 {open\n\n" + game + game},
        {"unclosed variation swallows the rest", "[Event \"a\"]\n\n1. e4 (1. d4\n\n" + game + game},
        {"variation closed in a later game", "[Event \"a\"]\n\n1. e4 (d4\n\n" + game + ") e5 *\n\n" + game},
        {"directive after a blank line", "[Event \"a\"]\n\n1. e4\n\n[%clk 0:01:00]\n\n e5 *\n\n" + game},
        {"escape lines between games", game + "% written by hand\n\n%[Event \"no\"]\n" + game + "\n%\n" + game},
        {"escape line hiding a tag", "[Event \"a\"]\n\n%\n\n[Event \"b\"]\n\n1. e4 *\n\n" + game},
        {"quoted bracket in a tag value", "[Event \"a\n\n[Event \\\"x\\\"]\n\n\"]\n\n1. e4 *\n\n" + game},
        {"no blank lines between games", "[Event \"a\"]\n1. e4 *\n[Event \"b\"]\n1. d4 *\n[Event \"c\"]\n1. c4 *\n"},
        {"carriage returns", "[Event \"a\"]\r\n\r\n1. e4 *\r\n\r\n[Event \"b\"]\r\n\r\n1. d4 *\r\n\r\n"},
        {"old Mac line ends", "[Event \"a\"]\r\r1. e4 *\r\r[Event \"b\"]\r\r1. d4 *\r\r"},
        {"byte-order marks before games", "\xEF\xBB\xBF" + game + "\xEF\xBB\xBF" + game},
        {"semicolon comment before a tag line", "[Event \"a\"]\n\n1. e4 ; note\n\n[Event \"b\"]\n\n1. d4 *\n"},
        {"movetext before any tags", "1. e4 e5 *\n\n" + game + "\n\n1. d4 *\n\n" + game},
        {"nothing but space", "\n\n   \n\t\n"},
        {"empty", ""},
        {"tags at the very end", game + "[Event \"last\"]\n\n[Site \"s\"]"},
        {"long tag name after a blank line", game + "[" + std::string(300, 'N') + " \"v\"]\n\n1. e4 *\n\n" + game},
    };
    for (const auto& c : cases) {
        expectSame(c.text, {}, c.name);
        PGNScanOptions nested;
        nested.allowNestedComments = true;
        expectSame(c.text, nested, std::string(c.name) + " (nested comments)");
        PGNScanOptions small;
        small.bufferCapacity = 16;
        expectSame(c.text, small, std::string(c.name) + " (16-byte ring)");
    }
}

// Strict mode: the error comes after every game before it, as from one parser.
TEST(PGNGameScan, ParseErrorsArriveInOrder)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += "[Event \"g" + std::to_string(i) + "\"]\n\n1. e4 *\n\n";
    text += "[Event \"broken]\n\n1. e4 *\n\n";
    for (int i = 0; i < 40; ++i) text += "[Event \"h" + std::to_string(i) + "\"]\n\n1. d4 *\n\n";
    PGNScanOptions strict;
    strict.mode = PGNParser::Mode::strict;
    const Parsed want = readInOrder(text, strict);
    ASSERT_FALSE(want.error.empty());
    expectSame(text, strict, "strict");
}

// Random mixes of the pieces that make cuts go wrong, at tiny chunk sizes.
TEST(PGNGameScan, RandomHostileTextsAgree)
{
    const std::vector<std::string> pieces = {
        "[Event \"e\"]\n", "[White \"w\"]\n", "[Event \"x{y\"]\n", "\n\n", "\r\n", "\n", "1. e4 ", "e5 ", "{c} ", "{",
        "}", "(", ")", "; rest\n", "%esc\n", "[%clk 1]", "[", "]", "\"", "\\", "*\n", "1-0\n", "\xEF\xBB\xBF", "$1 ",
        "[Event", " \"v\"]\n\n"};
    std::mt19937 rng(20240917);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = 5 + int(rng() % 60);
        for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
        PGNScanOptions o;
        o.allowNestedComments = round % 2 == 1;
        o.bufferCapacity = round % 3 == 0 ? 8 : 131072;
        const Parsed want = readInOrder(text, o);
        for (const int64_t chunk : {int64_t(1), int64_t(5), int64_t(23)}) {
            o.chunkBytes = chunk;
            o.threads = 4;
            const Parsed got = scan(text, o);
            ASSERT_EQ(got.games, want.games) << "round " << round << " chunk " << chunk << "\n" << text;
        }
    }
}

// A game far longer than a chunk, with no line break anywhere.
TEST(PGNGameScan, OneGameLongerThanManyChunks)
{
    std::string text = "[White \"w\"]\n[Black \"b\"]\n\n";
    for (int i = 0; i < 20000; ++i) text += "Nf3 Nf6 Ng1 Ng8 ";
    text += "*\n\n[White \"x\"]\n\n1. e4 *\n";
    PGNScanOptions o;
    o.chunkBytes = 4096;
    o.threads = 4;
    const Parsed want = readInOrder(text, o);
    const Parsed got = scan(text, o);
    EXPECT_EQ(got.games, want.games);
    EXPECT_EQ(got.games.size(), 2u);
}

TEST(PGNGameScan, SinkAndStopTokenEndTheScan)
{
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "[Event \"" + std::to_string(i) + "\"]\n\n1. e4 *\n\n";
    PGNScanOptions o;
    o.chunkBytes = 512;
    o.threads = 4;
    int64_t seen = 0;
    const auto byCount = scanPGNGames<RecordingVisitor>(
        MemoryByteSource::borrowing(text.data(), int64_t(text.size())), o, [] { return RecordingVisitor(); },
        [](std::vector<std::string>&&, const PGNGameSpan& span) { return span.offset; },
        [&](std::vector<int64_t>& run) {
            seen += int64_t(run.size());
            return seen < 100;
        });
    EXPECT_TRUE(byCount.stopped);
    EXPECT_LT(seen, 400);

    std::stop_source stopper;
    seen = 0;
    const auto byToken = scanPGNGames<RecordingVisitor>(
        MemoryByteSource::borrowing(text.data(), int64_t(text.size())), o, [] { return RecordingVisitor(); },
        [](std::vector<std::string>&&, const PGNGameSpan& span) { return span.offset; },
        [&](std::vector<int64_t>& run) {
            seen += int64_t(run.size());
            if (seen >= 100) stopper.request_stop();
            return true;
        },
        stopper.get_token());
    EXPECT_TRUE(byToken.stopped);
    EXPECT_LT(seen, 400);
}

TEST(PGNGameScan, ErrorsOfThePerGameWorkArriveInOrder)
{
    std::string text;
    for (int i = 0; i < 300; ++i) text += "[Event \"" + std::to_string(i) + "\"]\n\n1. e4 *\n\n";
    PGNScanOptions o;
    o.chunkBytes = 256;
    o.threads = 4;
    std::vector<int> seen;
    try {
        scanPGNGames<VelmoraGameVisitor>(
            MemoryByteSource::borrowing(text.data(), int64_t(text.size())), o, [] { return VelmoraGameVisitor(); },
            [](PartialGame&& g, const PGNGameSpan&) {
                const int n = std::stoi(g.headers.at("Event"));
                if (n == 150) throw std::runtime_error("game 150");
                return n;
            },
            [&](std::vector<int>& run) {
                seen.insert(seen.end(), run.begin(), run.end());
                return true;
            });
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "game 150");
    }
    ASSERT_EQ(seen.size(), 150u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(seen[size_t(i)], i);
}

// Every shared test file, the large ones included, read in chunks of the default size and of
// 4 KiB: same games at the same spans as one parser.
TEST(PGNGameScan, SharedFilesAgreeWithOneParser)
{
    struct Digest : PGNVisitorDefaults {
        using Result = uint64_t;
        uint64_t h = 1469598103934665603ull;
        void mix(ByteSlice s)
        {
            for (int64_t i = 0; i < s.count; ++i) h = (h ^ s.base[i]) * 1099511628211ull;
            h = (h ^ 0xff) * 1099511628211ull;
        }
        void beginGame() { h = 1469598103934665603ull; }
        void header(ByteSlice k, ByteSlice v) { mix(k), mix(v); }
        void sanToken(ByteSlice s) { mix(s); }
        void nagToken(ByteSlice s) { mix(s); }
        void commentToken(ByteSlice s) { mix(s); }
        void outcomeToken(ByteSlice s) { mix(s); }
        void beginVariation() { h = (h ^ '(') * 1099511628211ull; }
        void endVariation() { h = (h ^ ')') * 1099511628211ull; }
        uint64_t endGame() { return h; }
    };
    using Entry = std::tuple<int64_t, int64_t, uint64_t>;
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(testdata("pgn"))) {
        if (!e.is_regular_file()) continue;
        const std::string path = e.path().string();
        const std::string text = path.ends_with(".zst") ? unpacked(path) : readFile(path);
        ++files;
        std::vector<Entry> want;
        {
            PGNParser parser(BufferedReader(MemoryByteSource::borrowing(text.data(), int64_t(text.size())), 131072));
            Digest v;
            for (;;) {
                const int64_t start = parser.currentOffset();
                auto g = parser.readGame(v);
                if (!g) break;
                want.emplace_back(start, parser.currentOffset(), *g);
            }
        }
        for (const int64_t chunk : {int64_t(4096), int64_t(1) << 20}) {
            PGNScanOptions o;
            o.chunkBytes = chunk;
            o.threads = 4;
            std::vector<Entry> got;
            scanPGNGames<Digest>(
                MemoryByteSource::borrowing(text.data(), int64_t(text.size())), o, [] { return Digest(); },
                [](uint64_t h, const PGNGameSpan& s) { return Entry{s.offset, s.end(), h}; },
                [&](std::vector<Entry>& run) {
                    got.insert(got.end(), run.begin(), run.end());
                    return true;
                });
            EXPECT_TRUE(got == want) << path << " chunk " << chunk << ": " << got.size() << " vs " << want.size();
        }
    }
    EXPECT_GE(files, 30u);
}

TEST(PGNGameScan, ReadsFilesAndReportsOpenErrors)
{
    TempDir dir;
    const auto path = dir.write("g.pgn", "[Event \"a\"]\n\n1. e4 *\n\n[Event \"b\"]\n\n1. d4 *\n");
    std::vector<std::string> events;
    const auto summary = scanPGNFile<VelmoraGameVisitor>(
        path, {}, [] { return VelmoraGameVisitor(); },
        [](PartialGame&& g, const PGNGameSpan&) { return g.headers.at("Event"); },
        [&](std::vector<std::string>& run) {
            events.insert(events.end(), run.begin(), run.end());
            return true;
        });
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(summary.bytesRead, int64_t(std::filesystem::file_size(path)));
    EXPECT_THROW(scanPGNFile<VelmoraGameVisitor>(
                     dir.path / "missing.pgn", {}, [] { return VelmoraGameVisitor(); },
                     [](PartialGame&&, const PGNGameSpan&) { return 0; }, [](std::vector<int>&) { return true; }),
                 std::system_error);
}
