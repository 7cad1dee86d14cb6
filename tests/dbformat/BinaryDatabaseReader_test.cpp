#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <random>
#include <system_error>

#include "chess/CompactGameData.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "dbformat/DbFormatLog.h"
#include "dbformat/GameBodyCoder.h"
#include "DbTestSupport.h"

namespace velmora {
namespace {

using namespace testing;
using Kind = BinaryDatabaseError::Kind;

template <class F>
void expectError(Kind kind, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const BinaryDatabaseError& e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
    }
}

std::vector<ChessGame> sampleGames(int n, int from = 0) {
    std::vector<ChessGame> games;
    games.reserve(size_t(n));
    for (int i = 0; i < n; ++i) games.push_back(sampleGame(from + i));
    return games;
}

void patchU64(const std::filesystem::path& p, size_t at, uint64_t v) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    for (int i = 0; i < 8; ++i) f.put(char(v >> (8 * i)));
}

uint64_t u64At(const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(b[at + size_t(i)]) << (8 * i);
    return v;
}

uint64_t u64At(const std::filesystem::path& p, size_t at) {
    std::ifstream f(p, std::ios::binary);
    f.seekg(std::streamoff(at));
    Bytes b(8);
    f.read(reinterpret_cast<char*>(b.data()), 8);
    return u64At(b, 0);
}

// Databases shared by the tests below, each written on first use (ctest runs every test in its
// own process, so only the tests that need the large one pay for it).
struct SharedDatabase {
    std::filesystem::path path;
    std::vector<BinaryGameRecord> records;
};

const SharedDatabase& sharedDatabase(int games) {
    static TempDir dir;
    static std::map<int, SharedDatabase> made;
    auto it = made.find(games);
    if (it == made.end()) {
        SharedDatabase db{dir / (std::to_string(games) + ".vmrdb"), {}};
        db.records = BinaryDatabaseWriter().writeDatabase(sampleGames(games), db.path);
        it = made.emplace(games, std::move(db)).first;
    }
    return it->second;
}

class ReaderTest : public ::testing::Test {
protected:
    std::filesystem::path copyOf(const std::filesystem::path& p, const std::string& name) {
        const auto out = local_ / name;
        std::filesystem::copy_file(p, out);
        return out;
    }
    const std::filesystem::path& smallPath() { return sharedDatabase(100).path; }
    const std::vector<BinaryGameRecord>& smallRecords() { return sharedDatabase(100).records; }
    const std::filesystem::path& largePath() { return sharedDatabase(20'001).path; }
    const std::vector<BinaryGameRecord>& largeRecords() { return sharedDatabase(20'001).records; }

    TempDir local_;
};

TEST_F(ReaderTest, EmptyDatabaseOpensAndListsNothing) {
    const auto p = local_ / "empty.vmrdb";
    BinaryDatabaseWriter().writeDatabase({}, p);
    BinaryDatabaseReader r(p);
    EXPECT_EQ(r.gameCount(), 0);
    EXPECT_TRUE(r.loadIndex().empty());
    EXPECT_TRUE(r.loadGameRecords(0, 0).empty());
    EXPECT_TRUE(r.loadGameRecordsBatch(0, 5).empty());
    expectError(Kind::corruptedIndex, [&] { r.loadGameRecord(0); });
}

TEST_F(ReaderTest, OpeningFailures) {
    const auto shortFile = local_ / "short.vmrdb";
    Bytes b = readFile(smallPath());
    b.resize(63);
    writeFile(shortFile, b);
    expectError(Kind::invalidHeader, [&] { BinaryDatabaseReader r(shortFile); });
    EXPECT_THROW(BinaryDatabaseReader(local_ / "missing.vmrdb"), std::system_error);
    EXPECT_THROW(BinaryDatabaseReader(local_.path()), std::system_error);
    const auto huge = copyOf(smallPath(), "huge-count.vmrdb");
    patchU64(huge, 8, ~uint64_t{0});
    expectError(Kind::corruptedIndex, [&] { BinaryDatabaseReader r(huge); });
}

TEST_F(ReaderTest, SmallDatabaseReadsBackWhatWasWritten) {
    BinaryDatabaseReader r(smallPath());
    ASSERT_EQ(r.gameCount(), 100);
    EXPECT_EQ(r.loadIndex(), smallRecords());
    EXPECT_EQ(r.loadGameRecord(42), smallRecords()[42]);
    const auto range = r.loadGameRecords(10, 13);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range[0].locator.index, 10);
    EXPECT_EQ(r.loadGameRecordsBatch(10, 13), range);
    EXPECT_EQ(r.loadGameRecordDirectly(99), smallRecords()[99]);
    expectError(Kind::corruptedIndex, [&] { r.loadGameRecordDirectly(100); });

    const ChessGame original = sampleGame(42);
    const ChessGame g = r.loadGame(smallRecords()[42]);
    EXPECT_EQ(g.white, original.white);
    EXPECT_EQ(g.black, original.black);
    EXPECT_EQ(g.result, original.result);
    EXPECT_EQ(g.date, original.date);
    EXPECT_EQ(g.event, original.event);
    EXPECT_EQ(g.whiteElo, original.whiteElo);
    EXPECT_EQ(g.pgn, original.pgn);
    EXPECT_EQ(g.cachedPlyCount, original.cachedPlyCount);
    EXPECT_FALSE(g.timeControl);  // the body has none
    EXPECT_NE(g.id, r.loadGame(smallRecords()[42]).id);
}

TEST_F(ReaderTest, RangeBoundsAreChecked) {
    for (const auto* path : {&smallPath(), &largePath()}) {
        BinaryDatabaseReader r(*path);
        EXPECT_TRUE(r.loadGameRecords(0, 0).empty());
        expectError(Kind::corruptedIndex, [&] { r.loadGameRecords(0, r.gameCount() + 1); });
        expectError(Kind::corruptedIndex, [&] { r.loadGameRecords(-1, 2); });
        expectError(Kind::corruptedIndex, [&] { r.loadGameRecord(r.gameCount()); });
        expectError(Kind::corruptedIndex, [&] { r.loadGameRecord(-1); });
    }
}

TEST_F(ReaderTest, LargeDatabaseReadsWindowsWithoutTheWholeIndex) {
    BinaryDatabaseReader r(largePath());
    ASSERT_EQ(r.gameCount(), 20'001);
    const auto window = r.loadGameRecords(3, 5);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0], largeRecords()[3]);
    EXPECT_EQ(window[1].locator.index, 4);
    EXPECT_EQ(r.loadGameRecords(19'990, 20'001),
              std::vector<BinaryGameRecord>(largeRecords().begin() + 19'990, largeRecords().end()));
    // Earlier windows again, after the reader has scanned further.
    EXPECT_EQ(r.loadGameRecord(7), largeRecords()[7]);
    EXPECT_EQ(r.loadGameRecord(15'000), largeRecords()[15'000]);
}

TEST_F(ReaderTest, WriteThenReadOf20001GamesIsEqual) {
    BinaryDatabaseReader r(largePath());
    EXPECT_EQ(r.loadIndex(), largeRecords());
    BinaryDatabaseReader windows(largePath());
    std::vector<BinaryGameRecord> all;
    for (int64_t at = 0; at < windows.gameCount(); at += 5000) {
        auto part = windows.loadGameRecords(at, std::min<int64_t>(at + 5000, windows.gameCount()));
        all.insert(all.end(), part.begin(), part.end());
    }
    EXPECT_EQ(all, largeRecords());
    for (int i : {0, 1, 9'999, 10'000, 20'000}) {
        const ChessGame g = r.loadGame(all[size_t(i)]);
        const ChessGame original = sampleGame(i);
        EXPECT_EQ(g.white, original.white);
        EXPECT_EQ(g.pgn, original.pgn);
        EXPECT_EQ(all[size_t(i)].metadata.timeControl, original.timeControl);
    }
}

TEST_F(ReaderTest, SmallIndexIsKeptAfterTheFirstLoad) {
    const auto p = copyOf(smallPath(), "kept.vmrdb");
    BinaryDatabaseReader r(p);
    r.loadIndex();
    std::filesystem::resize_file(p, 64);
    const auto kept = r.loadGameRecords(0, 100);  // from memory
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept[99].metadata, smallRecords()[99].metadata);
    EXPECT_TRUE(r.loadGameRecordsBatch(0, 1).empty());  // the file itself no longer has an index
}

TEST_F(ReaderTest, TruncatedIndexFailsAndIsReadAgainLater) {
    const auto p = copyOf(smallPath(), "cut.vmrdb");
    const Bytes whole = readFile(p);
    std::filesystem::resize_file(p, whole.size() - 10);
    BinaryDatabaseReader r(p);
    expectError(Kind::unexpectedEOF, [&] { r.loadIndex(); });
    expectError(Kind::unexpectedEOF, [&] { r.loadIndex(); });
    writeFile(p, whole);
    EXPECT_EQ(r.loadIndex().size(), 100u);
}

TEST_F(ReaderTest, IndexShorterThanTheCount) {
    // More games claimed than present, the index ending at a record boundary: present records only.
    const auto boundary = copyOf(largePath(), "boundary.vmrdb");
    patchU64(boundary, 8, 20'011);
    BinaryDatabaseReader r(boundary);
    const auto tail = r.loadGameRecords(19'999, 20'011);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1].metadata, largeRecords()[20'000].metadata);
    EXPECT_EQ(tail[1].locator.offset, largeRecords()[20'000].locator.offset);

    // The index ending inside the last record: only ranges that reach it fail.
    const auto inside = copyOf(largePath(), "inside.vmrdb");
    patchU64(inside, 24, u64At(inside, 24) - 10);
    BinaryDatabaseReader cut(inside);
    EXPECT_EQ(cut.loadGameRecords(19'000, 19'002).size(), 2u);
    expectError(Kind::unexpectedEOF, [&] { cut.loadGameRecords(19'999, 20'001); });
    expectError(Kind::unexpectedEOF, [&] { cut.loadGameRecord(20'000); });
}

TEST_F(ReaderTest, MetadataLongerThanOneChunk) {
    std::vector<ChessGame> games = sampleGames(3);
    games[1].opening = std::string(300'000, 'x');
    const auto p = local_ / "long.vmrdb";
    const auto written = BinaryDatabaseWriter().writeDatabase(games, p);
    BinaryDatabaseReader r(p);
    const auto records = r.loadGameRecordsBatch(0, 3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].metadata.opening->size(), 300'000u);
    EXPECT_EQ(records, written);
    EXPECT_EQ(r.loadGameRecordsBatch(2, 3)[0], written[2]);
}

TEST_F(ReaderTest, BodyPrefixDisagreeingWithTheIndexIsLoggedAndFollowed) {
    const auto p = copyOf(smallPath(), "prefix.vmrdb");
    const BinaryGameRecord rec = smallRecords()[5];
    Bytes b = readFile(p);
    const uint32_t longer = rec.locator.length + 10;
    for (int i = 0; i < 4; ++i) b[rec.locator.offset + size_t(i)] = uint8_t(longer >> (8 * i));
    writeFile(p, b);
    std::vector<std::string> lines;
    dbformat::setLogSink([&](std::string_view, std::string_view m) { lines.emplace_back(m); });
    const ChessGame g = BinaryDatabaseReader(p).loadGame(rec);
    dbformat::setLogSink({});
    EXPECT_EQ(g.white, sampleGame(5).white);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Warning: Length mismatch in binary database - expected " + std::to_string(rec.locator.length) +
                            ", got " + std::to_string(longer));
}

TEST_F(ReaderTest, RecordOfAnotherFileReadsThisFile) {
    std::vector<ChessGame> a = sampleGames(2), b = sampleGames(2);
    b[1].white = "White X";  // same length as "White 1"
    const auto pa = local_ / "a.vmrdb", pb = local_ / "b.vmrdb";
    const auto ra = BinaryDatabaseWriter().writeDatabase(a, pa);
    BinaryDatabaseWriter().writeDatabase(b, pb);
    EXPECT_EQ(BinaryDatabaseReader(pb).loadGame(ra[1]).white, "White X");
}

TEST_F(ReaderTest, CancellationAndProgress) {
    BinaryDatabaseReader r(smallPath());
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(r.loadIndex(nullptr, stop.get_token()), CancellationError);
    EXPECT_THROW(BinaryDatabaseReader(largePath()).loadGameRecordsBatch(0, 10, nullptr, stop.get_token()),
                 CancellationError);
    FileLoadActivity activity;
    activity.reportedIdle = true;
    r.loadIndex(&activity);
    EXPECT_FALSE(activity.reportedIdle);
}

// A header may not claim more games than the file's index can hold: such a count is refused when
// the file is opened, before anything loops over it or shows it as the total.
TEST_F(ReaderTest, HeaderCountsAreCheckedAgainstTheFileWhenOpened) {
    const auto games300 = local_ / "300.vmrdb";
    BinaryDatabaseWriter().writeDatabase(sampleGames(300), games300);
    const uint64_t indexOffset = u64At(games300, 16);
    struct Case {
        const char* name;
        size_t at;
        uint64_t value;
        std::optional<Kind> error;  // nothing: opens
    };
    const Case cases[] = {
        {"true count", 8, 300, std::nullopt},
        {"count 0", 8, 0, std::nullopt},
        {"count 2^63-1", 8, uint64_t(std::numeric_limits<int64_t>::max()), Kind::unexpectedEOF},
        {"count 2^63", 8, uint64_t{1} << 63, Kind::corruptedIndex},
        {"count 1,000,000", 8, 1'000'000, Kind::unexpectedEOF},
        {"count 20,000", 8, 20'000, Kind::unexpectedEOF},
        {"index inside the header", 16, 8, Kind::corruptedIndex},
        {"index past the end", 16, indexOffset + (uint64_t{1} << 40), Kind::unexpectedEOF},
        {"index length cut to a tenth", 24, (u64At(games300, 24)) / 10, Kind::unexpectedEOF},
    };
    const Bytes original = readFile(games300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = original;
        for (int i = 0; i < 8; ++i) b[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
        const auto path = local_ / "patched.vmrdb";
        writeFile(path, b);
        if (!c.error) {
            BinaryDatabaseReader r(path);
            EXPECT_EQ(r.gameCount(), int64_t(c.value == 0 ? 0 : 300));
            continue;
        }
        expectError(*c.error, [&] { BinaryDatabaseReader r(path); });
    }

    // Files that are not binary databases at all.
    std::mt19937 rng(7);
    Bytes noise(4096);
    for (auto& byte : noise) byte = uint8_t(rng());
    Bytes magicThenNoise = noise;
    std::copy_n(original.begin(), 4, magicThenNoise.begin());
    magicThenNoise[4] = 1;  // version 1
    magicThenNoise[5] = 0;
    const std::pair<const char*, Bytes> files[] = {{"0 bytes", {}}, {"random bytes", noise}, {"magic, then noise", magicThenNoise}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const auto path = local_ / "not-a-database.vmrdb";
        writeFile(path, bytes);
        EXPECT_THROW(BinaryDatabaseReader r(path), BinaryDatabaseError);
    }
}

TEST_F(ReaderTest, ForEachRecordEndsWithTheIndexAndOnStop) {
    // More games claimed than present, the index ending at a record boundary: every record once.
    const auto boundary = copyOf(largePath(), "boundary.vmrdb");
    patchU64(boundary, 8, 20'011);
    BinaryDatabaseReader r(boundary);
    int64_t visited = 0;
    r.forEachRecord([&](const BinaryGameRecord& record) { EXPECT_EQ(record.locator.index, visited++); }, nullptr, {},
                    7'000);
    EXPECT_EQ(visited, 20'001);

    std::stop_source stop;
    visited = 0;
    EXPECT_THROW(r.forEachRecord(
                     [&](const BinaryGameRecord&) {
                         if (++visited == 5'000) stop.request_stop();
                     },
                     nullptr, stop.get_token()),
                 CancellationError);
    EXPECT_EQ(visited, 5'000);
}

// Damaged files must fail with one of the reader's errors, never crash or allocate wildly.
TEST_F(ReaderTest, HostileFilesFailCleanly) {
    const Bytes original = readFile(smallPath());
    struct Patch {
        const char* name;
        size_t at;
        uint64_t value;
        int width;
    };
    const Patch patches[] = {
        {"game count 2^62", 8, uint64_t{1} << 62, 8},
        {"index offset past the end", 16, uint64_t{1} << 40, 8},
        {"index length 2^62", 24, uint64_t{1} << 62, 8},
        {"first body offset past the end", size_t(u64At(original, 16)), uint64_t{1} << 50, 8},
        {"first metadata length 4 GiB", size_t(u64At(original, 16)) + 16, 0xFFFFFFFF, 4},
        {"first body length prefix 4 GiB", 64, 0xFFFFFFFF, 4},
    };
    for (const auto& p : patches) {
        SCOPED_TRACE(p.name);
        Bytes b = original;
        for (int i = 0; i < p.width; ++i) b[p.at + size_t(i)] = uint8_t(p.value >> (8 * i));
        const auto path = local_ / "hostile.vmrdb";
        writeFile(path, b);
        int failures = 0;
        auto attempt = [&](auto&& f) {
            try {
                f();
            } catch (const BinaryDatabaseError&) {
                ++failures;
            } catch (const BodyDecompressionError&) {
                ++failures;
            } catch (const DecodingError&) {
                ++failures;
            }
        };
        // Counts the file cannot hold fail when it is opened, the rest when they are read.
        std::optional<BinaryDatabaseReader> r;
        attempt([&] { r.emplace(path); });
        if (r) {
            attempt([&] { r->loadIndex(); });
            attempt([&] { r->loadGameRecordsBatch(0, 100); });
            attempt([&] { r->loadGame(BinaryGameRecord{{}, smallRecords()[0].locator}); });
            attempt([&] {
                BinaryGameRecord far{{}, smallRecords()[0].locator};
                far.locator.offset = uint64_t{1} << 50;
                r->loadGame(far);
            });
        }
        EXPECT_GE(failures, 1);
    }

    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        Bytes b = original;
        for (int k = 0; k < 4; ++k) b[64 + rng() % (b.size() - 64)] = uint8_t(rng());
        const auto path = local_ / "flipped.vmrdb";
        writeFile(path, b);
        BinaryDatabaseReader r(path);
        try {
            for (const auto& rec : r.loadGameRecordsBatch(0, 100)) r.loadGame(rec);
        } catch (const BinaryDatabaseError&) {
        } catch (const BodyDecompressionError&) {
        } catch (const DecodingError&) {
        }
    }
}

}  // namespace
}  // namespace velmora
