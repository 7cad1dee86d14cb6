#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <system_error>

#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "dbformat/DbFormatLog.h"
#include "dbformat/Fingerprinter.h"
#include "dbformat/WriteTemporary.h"
#include "DbTestSupport.h"

namespace velmora {
namespace {

using namespace testing;

std::vector<ChessGame> sampleGames(int n) {
    std::vector<ChessGame> games;
    for (int i = 0; i < n; ++i) games.push_back(sampleGame(i));
    return games;
}

uint64_t u64(const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(b[at + size_t(i)]) << (8 * i);
    return v;
}
uint32_t u32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

size_t filesIn(const std::filesystem::path& dir) {
    return size_t(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(BinaryDatabaseWriter, NoGamesGiveTheBareHeader) {
    TempDir dir;
    const auto p = dir / "empty.vmrdb";
    EXPECT_TRUE(BinaryDatabaseWriter().writeDatabase({}, p).empty());
    const Bytes b = readFile(p);
    ASSERT_EQ(b.size(), 64u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), fromHex("42 52 4d 56 01 00 00 00"));
    EXPECT_EQ(u64(b, 8), 0u);
    EXPECT_EQ(u64(b, 16), 64u);
    EXPECT_EQ(u64(b, 24), 0u);
    EXPECT_EQ(Bytes(b.begin() + 40, b.end()), Bytes(24, 0));
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(BinaryDatabaseWriter, BodiesFollowEachOtherAndTheIndexFollowsThem) {
    TempDir dir;
    const auto p = dir / "three.vmrdb";
    const auto records = BinaryDatabaseWriter().writeDatabase(sampleGames(3), p);
    const Bytes b = readFile(p);
    ASSERT_EQ(records.size(), 3u);
    uint64_t expected = 64;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].locator.offset, expected);
        EXPECT_EQ(records[i].locator.index, int64_t(i));
        EXPECT_EQ(records[i].locator.filePath, p.string());
        EXPECT_EQ(u32(b, size_t(expected)), records[i].locator.length);
        expected += 4 + records[i].locator.length;
    }
    EXPECT_EQ(u64(b, 8), 3u);
    EXPECT_EQ(u64(b, 16), expected);
    EXPECT_EQ(u64(b, 16) + u64(b, 24), b.size());
    EXPECT_EQ(BinaryDatabaseReader(p).loadIndex(), records);
}

TEST(BinaryDatabaseWriter, StoredFingerprintIsTheLow32BitsReadAsSigned) {
    TempDir dir;
    const auto games = sampleGames(40);
    const auto records = BinaryDatabaseWriter().writeDatabase(games, dir / "fp.vmrdb");
    int negative = 0;
    for (size_t i = 0; i < games.size(); ++i) {
        const int64_t full = Fingerprinter::fingerprint(games[i]);
        EXPECT_EQ(records[i].locator.fingerprint, int64_t(int32_t(uint32_t(uint64_t(full)))));
        negative += *records[i].locator.fingerprint < 0;
    }
    EXPECT_GT(negative, 0);
}

TEST(BinaryDatabaseWriter, StreamWritesWhatTheArrayWrites) {
    TempDir dir;
    const auto games = sampleGames(25);
    size_t next = 0;
    const auto streamed = BinaryDatabaseWriter().writeDatabaseStream(
        [&]() -> std::optional<ChessGame> {
            if (next == games.size()) return std::nullopt;
            return games[next++];
        },
        dir / "s.vmrdb");
    const auto array = BinaryDatabaseWriter().writeDatabase(games, dir / "a.vmrdb");
    ASSERT_EQ(streamed.size(), array.size());
    for (size_t i = 0; i < array.size(); ++i) {
        EXPECT_EQ(streamed[i].metadata, array[i].metadata);
        EXPECT_EQ(streamed[i].locator.offset, array[i].locator.offset);
    }
    const Bytes s = readFile(dir / "s.vmrdb"), a = readFile(dir / "a.vmrdb");
    EXPECT_EQ(Bytes(s.begin() + 40, s.end()), Bytes(a.begin() + 40, a.end()));  // all but the time stamp
}

TEST(BinaryDatabaseWriter, ProgressLines) {
    std::vector<std::string> lines;
    dbformat::setLogSink([&](std::string_view category, std::string_view m) {
        EXPECT_EQ(category, "Service");
        if (m.find("Wrote") != std::string_view::npos || m.find("Processed") != std::string_view::npos ||
            m.find("index") != std::string_view::npos)
            lines.emplace_back(m);
    });
    TempDir dir;
    const auto games = sampleGames(4000);
    BinaryDatabaseWriter().writeDatabase(games, dir / "a.vmrdb");
    size_t next = 0;
    BinaryDatabaseWriter().writeDatabaseStream(
        [&]() -> std::optional<ChessGame> {
            if (next == games.size()) return std::nullopt;
            return games[next++];
        },
        dir / "s.vmrdb");
    dbformat::setLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[BinaryDatabaseWriter] Wrote 2000 of 4000 games",
                         "[BinaryDatabaseWriter] Writing index for 4000 games...",
                         "[BinaryDatabaseWriter] Processed 2000 games...",
                         "[BinaryDatabaseWriter] Processed 4000 games...",
                         "[BinaryDatabaseWriter] Writing index for 4000 games...",
                     }));
}

// Every failed write leaves the previous database exactly as it was, and no stray file behind.
TEST(BinaryDatabaseWriter, FailedWritesKeepThePreviousFile) {
    TempDir dir;
    const auto p = dir / "games.vmrdb";
    BinaryDatabaseWriter().writeDatabase(sampleGames(5), p);
    const Bytes before = readFile(p);

    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(BinaryDatabaseWriter().writeDatabase(sampleGames(10), p, cancelled.get_token()), CancellationError);

    int produced = 0;
    auto failingSource = [&]() -> std::optional<ChessGame> {
        if (produced == 10) throw std::runtime_error("source broke");
        return sampleGame(produced++);
    };
    try {
        BinaryDatabaseWriter().writeDatabaseStream(failingSource, p);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "source broke");
    }

    // Cancelled while the index is written.
    std::stop_source late;
    int served = 0;
    auto cancellingSource = [&]() -> std::optional<ChessGame> {
        if (served == 3) {
            late.request_stop();
            return std::nullopt;
        }
        return sampleGame(served++);
    };
    EXPECT_THROW(BinaryDatabaseWriter().writeDatabaseStream(cancellingSource, p, late.get_token()), CancellationError);

    EXPECT_EQ(readFile(p), before);
    EXPECT_EQ(filesIn(dir.path()), 1u);
    EXPECT_THROW(BinaryDatabaseWriter().writeDatabase(sampleGames(1), dir / "missing" / "x.vmrdb"), std::system_error);
}

TEST(BinaryDatabaseWriter, WriteKilledHalfWayKeepsThePreviousFile) {
    TempDir dir;
    const auto p = dir / "games.vmrdb";
    BinaryDatabaseWriter().writeDatabase(sampleGames(5), p);
    const Bytes before = readFile(p);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int n = 0;
        BinaryDatabaseWriter().writeDatabaseStream(
            [&]() -> std::optional<ChessGame> {
                if (n == 3000) ::kill(::getpid(), SIGKILL);  // dies with the bodies half written
                return sampleGame(n++);
            },
            p);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(p), before);
    EXPECT_EQ(BinaryDatabaseReader(p).loadIndex().size(), 5u);
}

// The field of a record's length holds less than 4 GiB: a longer body or metadata block is
// refused with an error, never written with a cut length.
TEST(BinaryDatabaseWriter, LengthFieldsRefuseFourGiBOrMore) {
    constexpr uint64_t kFourGiB = uint64_t{1} << 32;
    EXPECT_EQ(checkedFieldLength(0, "Game 0"), 0u);
    EXPECT_EQ(checkedFieldLength(kFourGiB - 1, "Game 0"), 0xFFFFFFFFu);
    for (const uint64_t size : {kFourGiB, kFourGiB + 1, uint64_t{1} << 40, ~uint64_t{0}}) {
        try {
            checkedFieldLength(size, "Game 7");
            ADD_FAILURE() << size << " accepted";
        } catch (const RecordTooLargeError& e) {
            EXPECT_NE(std::string(e.what()).find("Game 7 is too large"), std::string::npos) << e.what();
        }
    }
}

// Each write killed half-way leaves its hidden temporary file; the next write removes every one
// that no writer holds once it is a minute old, and leaves the others.
TEST(BinaryDatabaseWriter, TemporaryFilesOfKilledWritesAreRemovedByTheNextWrite) {
    TempDir dir;
    const auto p = dir / "games.vmrdb";
    BinaryDatabaseWriter().writeDatabase(sampleGames(5), p);
    for (int kill = 0; kill < 3; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int n = 0;
            BinaryDatabaseWriter().writeDatabaseStream(
                [&]() -> std::optional<ChessGame> {
                    if (n == 2500) ::kill(::getpid(), SIGKILL);
                    return sampleGame(n++);
                },
                p);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    ASSERT_EQ(filesIn(dir.path()), 4u);

    auto age = [](const std::filesystem::path& f, int seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    };
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path() != p) age(entry.path(), 3600);
    // Files that must stay: a temporary file a living writer holds, one just made, and look-alikes.
    const WriteTemporary held = createWriteTemporary(p);
    age(held.path, 3600);
    const WriteTemporary fresh = createWriteTemporary(p);
    ::close(fresh.fd);
    const std::vector<std::filesystem::path> others = {dir / ".games.vmrdb.tmp-12345", dir / ".other.vmrdb.tmp-abcdef",
                                                       dir / "games.vmrdb.tmp-abcdef"};
    for (const auto& f : others) {
        writeFile(f, Bytes(10, 1));
        age(f, 3600);
    }
    std::filesystem::create_directory(dir / ".games.vmrdb.tmp-folder");

    BinaryDatabaseWriter().writeDatabase(sampleGames(7), p);
    EXPECT_EQ(BinaryDatabaseReader(p).gameCount(), 7);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename());
    std::set<std::string> expected = {"games.vmrdb", std::filesystem::path(held.path).filename(),
                                      std::filesystem::path(fresh.path).filename(), ".games.vmrdb.tmp-folder"};
    for (const auto& f : others) expected.insert(f.filename());
    EXPECT_EQ(left, expected);
    ::close(held.fd);
    age(held.path, 3600);
    EXPECT_EQ(removeStaleWriteTemporaries(p), 1);
}

TEST(BinaryDatabaseWriter, FullDiskIsReportedAndKeepsThePreviousFile) {
    TempDir dir;
    const auto p = dir / "games.vmrdb";
    BinaryDatabaseWriter().writeDatabase(sampleGames(5), p);
    const Bytes before = readFile(p);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes past 256 KiB fail as they would on a full volume.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            BinaryDatabaseWriter().writeDatabase(sampleGames(10'000), p);
        } catch (const std::system_error&) {
            ::_exit(7);
        } catch (...) {
            ::_exit(8);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(readFile(p), before);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(BinaryDatabaseWriter, ReplacingKeepsTheFileMode) {
    TempDir dir;
    const auto p = dir / "games.vmrdb";
    BinaryDatabaseWriter().writeDatabase(sampleGames(2), p);
    ::chmod(p.c_str(), 0640);
    BinaryDatabaseWriter().writeDatabase(sampleGames(3), p);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(BinaryDatabaseReader(p).gameCount(), 3);
}

TEST(BinaryDatabaseWriter, LatinOneTextStillMakesAReadableDatabase) {
    TempDir dir;
    ChessGame g = sampleGame(1);
    g.white = "J\xf6rg";
    g.pgn = "[White \"J\xf6rg\"]\n\n1. e4 *";
    const auto p = dir / "latin1.vmrdb";
    const auto records = BinaryDatabaseWriter().writeDatabase({g}, p);
    ASSERT_EQ(records.size(), 1u);
    BinaryDatabaseReader r(p);
    EXPECT_EQ(r.loadIndex()[0].metadata.white, "J\xEF\xBF\xBDrg");
    EXPECT_EQ(r.loadGame(records[0]).white, "J\xEF\xBF\xBDrg");
}

}  // namespace
}  // namespace velmora
