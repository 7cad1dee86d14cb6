#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "books/BaseOpeningBook.h"
#include "books/BinaryReader.h"
#include "books/PageCache.h"
#include "BooksTestSupport.h"

namespace velmora {
namespace {

using testsupport::ScratchFolder;

// ---- binary reader -----------------------------------------------------------------------------

TEST(BinaryReader, TypedReads) {
    const std::vector<uint8_t> b = {0x01, 0x02, 0x03, 0x3F, 0x80, 0x00, 0x00, 0xFF, 0xFF};
    const BinaryReader r(b);
    EXPECT_EQ(r.uint24BE(0), 0x010203u);
    EXPECT_EQ(r.uint24LE(0), 0x030201u);
    EXPECT_EQ(r.uint16BE(0), 0x0102);
    EXPECT_EQ(r.uint16LE(0), 0x0201);
    EXPECT_FLOAT_EQ(r.floatBE(3), 1.0f);
    EXPECT_EQ(r.int16BE(7), -1);
    EXPECT_EQ(r.int8(7), -1);
    EXPECT_EQ(r.uint32BE(0), 0x0102033Fu);
    EXPECT_EQ(r.uint32LE(0), 0x3F030201u);
    EXPECT_EQ(r.uint64BE(0), 0x0102033F800000FFull);
    EXPECT_EQ(r.uint16ArrayBE(0, 2), (std::vector<uint16_t>{0x0102, 0x033F}));
    EXPECT_TRUE(r.uint32ArrayBE(100, 0).empty());
    EXPECT_EQ(r.safeSlice(-2, 4), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(r.safeSliceRange(7, 20), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_TRUE(r.safeSlice(5, -1).empty());
    std::vector<uint8_t> out;
    appendUInt16BE(out, 0xABCD);
    appendUInt32BE(out, 1);
    appendUInt64BE(out, 2);
    EXPECT_EQ(BinaryReader(out).hexString(), "AB CD 00 00 00 01 00 00 00 00 00 00 00 02");
    EXPECT_EQ(BinaryReader(std::span<const uint8_t>{}).hexString(), "");
}

TEST(BinaryReader, Strings) {
    const std::vector<uint8_t> b = {'A', 'B', 0, 'C', 'D'};
    const BinaryReader r(b);
    EXPECT_EQ(r.nullTerminatedString(0, 10, TextEncoding::ascii), "AB");
    EXPECT_EQ(r.nullTerminatedString(3, 10, TextEncoding::utf8), "CD");
    EXPECT_EQ(r.nullTerminatedString(0, 1, TextEncoding::ascii), "A");
    EXPECT_EQ(r.nullTerminatedString(0, 0, TextEncoding::ascii), "");
    EXPECT_THROW(r.nullTerminatedString(5, 1, TextEncoding::ascii), OpeningBookError);
    const std::vector<uint8_t> padded = {'A', 'B', 0, 0}, spaced = {' ', 'A', ' '}, tabbed = {'\t', 'A', 0, 'B', '\n'};
    EXPECT_EQ(BinaryReader(padded).fixedString(0, 4, TextEncoding::ascii), "AB");
    EXPECT_EQ(BinaryReader(spaced).fixedString(0, 3, TextEncoding::ascii), " A ");
    EXPECT_EQ(BinaryReader(tabbed).fixedString(0, 5, TextEncoding::ascii), std::string("A\0B", 3));
    const std::vector<uint8_t> latin = {'c', 0xE9}, broken = {0xC3};
    EXPECT_EQ(BinaryReader(latin).fixedString(0, 2, TextEncoding::latin1), "c\xC3\xA9");
    try {
        BinaryReader(broken).fixedString(0, 1, TextEncoding::utf8);
        ADD_FAILURE();
    } catch (const OpeningBookError& e) {
        EXPECT_EQ(e.kind(), OpeningBookError::Kind::decodeError);
        EXPECT_EQ(e.message(), "Failed to decode fixed string at offset 0");
    }
}

TEST(BinaryReader, Hexdump) {
    const std::vector<uint8_t> b = {'A', 'B', 'C', 'D', 'E'};
    EXPECT_EQ(BinaryReader(b).hexdump(4), "00000000: 41 42 43 44  | ABCD\n00000004: 45" + std::string(11, ' ') + "| E\n");
    EXPECT_EQ(BinaryReader(b).hexdump(4, 0), "");
    const std::vector<uint8_t> control = {0x00, 0x7F};
    EXPECT_EQ(BinaryReader(control).hexdump(2), "00000000: 00 7F  | ..\n");
}

// ---- page cache --------------------------------------------------------------------------------

std::vector<uint8_t> bytes(size_t n, uint8_t v = 1) { return std::vector<uint8_t>(n, v); }

TEST(PageCache, LeastRecentlyUsedIsEvicted) {
    PageCache cache(2);
    cache.store(1, bytes(3));
    cache.store(2, bytes(3));
    ASSERT_TRUE(cache.fetch(1));
    cache.store(3, bytes(3));
    EXPECT_FALSE(cache.contains(2));
    std::vector<int64_t> order;
    for (const auto& p : cache.pagesSortedByAccess()) order.push_back(p.pageIndex);
    EXPECT_EQ(order, (std::vector<int64_t>{3, 1}));
    const auto s = cache.statistics();
    EXPECT_EQ(s.hitCount, 1u);
    EXPECT_EQ(s.missCount, 0u);
    EXPECT_EQ(s.evictionCount, 1u);

    PageCache tiny(0);
    tiny.store(1, bytes(1));
    tiny.store(2, bytes(1));
    EXPECT_EQ(tiny.capacity(), 1);
    EXPECT_EQ(tiny.statistics().evictionCount, 1u);

    PageCache same(4);
    same.store(5, bytes(2, 1));
    same.store(6, bytes(2, 1));
    same.store(5, bytes(4, 9));
    EXPECT_EQ(same.pagesSortedByAccess().front().pageIndex, 5);
    EXPECT_EQ(*same.fetch(5), bytes(4, 9));
    EXPECT_EQ(same.statistics().evictionCount, 0u);
    EXPECT_FALSE(same.fetch(7));
    EXPECT_TRUE(same.contains(6));
    EXPECT_EQ(same.statistics().missCount, 1u);
    same.removePage(6);
    same.clear();
    EXPECT_EQ(same.statistics().currentSize, 0);
    EXPECT_EQ(same.statistics().hitCount, 1u);
}

TEST(PageCache, StatisticsAndSuggestions) {
    PageCache empty(64);
    EXPECT_DOUBLE_EQ(empty.statistics().averagePageSize, 0);
    EXPECT_DOUBLE_EQ(empty.statistics().hitRate(), 0);
    EXPECT_DOUBLE_EQ(empty.statistics().missRate(), 1);
    EXPECT_EQ(empty.optimizationSuggestions(),
              (std::vector<std::string>{"Hit rate is low (0.0%). Consider increasing cache capacity.",
                                        "Cache utilization is very low. Consider reducing capacity to save memory."}));
    PageCache five(5);
    EXPECT_EQ(five.optimizationSuggestions().size(), 1u);

    PageCache half(1);
    half.store(1, bytes(20000));
    half.fetch(1);
    half.fetch(2);
    half.store(2, bytes(20000));
    half.store(3, bytes(20000));
    EXPECT_EQ(half.optimizationSuggestions(),
              (std::vector<std::string>{"High eviction rate suggests cache capacity is too small for current workload.",
                                        "Large average page size (20000 bytes). Consider using smaller page sizes."}));

    testing::internal::CaptureStdout();
    half.logStatistics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "    PageCache Statistics:\n    - Capacity: 1\n    - Current Size: 1\n    - Hit Rate: 50.00%\n"
              "    - Total Hits: 1\n    - Total Misses: 1\n    - Evictions: 2\n    - Total Bytes: 20000\n"
              "    - Average Page Size: 20000.0 bytes\n");
}

TEST(PageCache, AgeAndPreload) {
    auto now = std::chrono::system_clock::now();
    PageCache cache(8, [&] { return now; });
    cache.store(1, bytes(1));
    now += std::chrono::seconds(10);
    cache.store(2, bytes(1));
    cache.fetch(1);  // a hit does not renew the age
    EXPECT_EQ(cache.pagesOlderThan(5).size(), 1u);
    cache.evictPagesOlderThan(5);
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(cache.statistics().evictionCount, 1u);
    now += std::chrono::seconds(1);
    cache.evictPagesOlderThan(0);
    EXPECT_EQ(cache.statistics().currentSize, 0);

    testing::internal::CaptureStdout();
    cache.preloadPages({1, 2, 3, 1}, [](int64_t i) {
        if (i == 2) throw std::runtime_error("unreadable");
        return bytes(size_t(i));
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to preload page 2: unreadable\n");
    EXPECT_TRUE(cache.contains(1));
    EXPECT_TRUE(cache.contains(3));
    EXPECT_EQ(cache.statistics().hitCount + cache.statistics().missCount, 1u);
}

// ---- paged book file ---------------------------------------------------------------------------

class PagedBookFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> data(40);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
        path = folder.write("forty.bin", data);
    }
    ScratchFolder folder;
    std::filesystem::path path;
};

TEST_F(PagedBookFile, PagesOfAFortyByteFile) {
    EXPECT_EQ(BaseOpeningBook(path, 16, 0).cacheStatistics().capacity, 1);
    BaseOpeningBook book(path, 8, 4);
    EXPECT_EQ(book.pageSize(), 16);
    book.open();
    book.open();
    EXPECT_TRUE(book.isOpen());
    EXPECT_EQ(book.pageCount(), 3);
    EXPECT_EQ(book.readPage(2).size(), 8u);
    EXPECT_TRUE(book.readPage(3).empty());
    EXPECT_TRUE(book.isValidPageIndex(2));
    EXPECT_FALSE(book.isValidPageIndex(3));
    EXPECT_FALSE(book.isValidPageIndex(-1));
    const auto before = book.cacheStatistics();
    EXPECT_EQ(book.readPage(2)[0], 32);
    EXPECT_EQ(book.cacheStatistics().hitCount, before.hitCount + 1);
    const auto tail = book.readBytes(30, 16);
    EXPECT_EQ(tail.size(), 10u);
    EXPECT_EQ(tail.front(), 30);
    EXPECT_EQ(book.cacheStatistics().currentSize, before.currentSize);
    // A length taken from damaged data is capped at the file's size.
    EXPECT_EQ(book.readBytes(0, int64_t(1) << 40).size(), 40u);
    EXPECT_EQ(book.fileSize(), 40u);
    EXPECT_EQ(book.fileSizeOnDisk(), 40u);
    EXPECT_TRUE(book.modificationDate());
    EXPECT_EQ(book.readPageRange(0, 3).size(), 3u);
    EXPECT_TRUE(book.readPageRange(2, 2).empty());

    const auto counts = book.cacheStatistics();
    book.close();
    EXPECT_FALSE(book.isOpen());
    EXPECT_EQ(book.cacheStatistics().currentSize, 0);
    EXPECT_EQ(book.cacheStatistics().hitCount, counts.hitCount);
    EXPECT_EQ(book.cacheStatistics().evictionCount, counts.evictionCount);
}

TEST_F(PagedBookFile, Failures) {
    auto kindOf = [](auto&& f) {
        try {
            f();
        } catch (const OpeningBookError& e) {
            return std::make_pair(e.kind(), e.message());
        }
        return std::make_pair(OpeningBookError::Kind::unsupportedFormat, std::string("no error"));
    };
    using K = OpeningBookError::Kind;
    BaseOpeningBook book(path, 16, 4);
    EXPECT_EQ(kindOf([&] { book.readBytes(0, 4); }).first, K::closed);
    EXPECT_EQ(kindOf([&] { book.readBytes(0, -1); }), std::make_pair(K::invalidFormat, std::string("Length cannot be negative: -1")));
    EXPECT_EQ(kindOf([&] { book.readPage(-1); }), std::make_pair(K::invalidFormat, std::string("Page index cannot be negative: -1")));
    EXPECT_EQ(kindOf([&] { book.readPageRange(-1, 1); }).second, "Page index cannot be negative: -1");
    EXPECT_EQ(kindOf([&] { book.readPageRange(0, 2); }).first, K::closed);
    EXPECT_EQ(kindOf([&] { book.fileSize(); }).first, K::closed);

    testing::internal::CaptureStdout();
    book.preloadPages({0, 1});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to preload page 0: Opening book is closed\nFailed to preload page 1: Opening book is closed\n");

    BaseOpeningBook missing(folder.path / "missing.bin", 16, 4);
    EXPECT_EQ(kindOf([&] { missing.open(); }), std::make_pair(K::fileMissing, std::string("missing.bin")));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(kindOf([&] { missing.validateFile(); }).first, K::fileMissing);
    EXPECT_THROW(missing.fileInfo(), std::filesystem::filesystem_error);
}

TEST_F(PagedBookFile, UnreadableFileFailsValidation) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    ::chmod(path.c_str(), 0);
    BaseOpeningBook book(path, 16, 4);
    try {
        book.validateFile();
        ADD_FAILURE();
    } catch (const OpeningBookError& e) {
        EXPECT_EQ(e.underlying().domain, "BaseOpeningBook");
        EXPECT_EQ(e.underlying().code, 1);
        EXPECT_EQ(e.description(), "I/O error: File is not readable: " + path.string());
    }
}

}  // namespace
}  // namespace velmora
