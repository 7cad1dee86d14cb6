#include "TestSupport.h"
#include "pgn/BufferedReader.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace velmora;
using namespace velmora::testing;

namespace {

// A ring of capacity 8 holding "ghij" at storage indices 6, 7, 0, 1.
BufferedReader wrappedReader()
{
    BufferedReader r = BufferedReader::fromMemory("abcdefghij", 8);
    EXPECT_TRUE(r.fillUntil(8));
    r.consume(6);
    EXPECT_TRUE(r.fillUntil(4));
    return r;
}

} // namespace

TEST(BufferedReader, EmptyInput)
{
    TempDir dir;
    BufferedReader r(dir.write("empty.pgn", ""), 64);
    EXPECT_FALSE(r.peekByte().has_value());
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.currentOffset(), 0);
    EXPECT_EQ(r.totalBytesRead(), 0);
}

TEST(BufferedReader, MissingFileThrows)
{
    EXPECT_THROW(BufferedReader("/nonexistent/velmora/x.pgn", 64), std::system_error);
}

TEST(BufferedReader, WrappedRing)
{
    BufferedReader r = wrappedReader();
    const RingBuffer& ring = r.ring();
    EXPECT_EQ(ring.head(), 6);
    EXPECT_EQ(ring.count(), 4);
    EXPECT_EQ(ring.contiguousReadRegion().second, 2);
    EXPECT_EQ(ring.indexOfAny(ByteSet{'i'}), 2);
    EXPECT_EQ(ring.indexOfAny(ByteSet{'i'}, 2), std::nullopt);
    EXPECT_EQ(ring.indexOfAny(ByteSet{'z'}), std::nullopt);

    OwnedSlice s = r.sliceFromHead(4);
    ASSERT_TRUE(s.copy);
    EXPECT_EQ(s.slice.view(), "ghij");
    EXPECT_EQ(s.slice.base, s.copy.get());

    OwnedSlice inPlace = r.sliceFromHead(2);
    EXPECT_FALSE(inPlace.copy);
    EXPECT_EQ(inPlace.slice.view(), "gh");

    OwnedSlice tail = ring.sliceAt(2, 10);
    EXPECT_FALSE(tail.copy);
    EXPECT_EQ(tail.slice.view(), "ij");
    EXPECT_EQ(ring.sliceAt(4, 1).slice.count, 0);
}

TEST(BufferedReader, ShortSlicesAndConsume)
{
    BufferedReader r = BufferedReader::fromMemory("abcd", 16);
    OwnedSlice none = r.sliceFromHead(10);
    EXPECT_EQ(none.slice.count, 0);
    EXPECT_FALSE(none.copy);
    ASSERT_TRUE(r.peekByte());
    EXPECT_EQ(r.sliceFromHead(10).slice.view(), "abcd");
    r.consume(100);
    EXPECT_EQ(r.ring().count(), 0);
    EXPECT_EQ(r.currentOffset(), r.totalBytesRead());
}

TEST(BufferedReader, SkipWhitespaceStopsAtFormFeed)
{
    BufferedReader r = BufferedReader::fromMemory(" \t\r\n \f x", 3);
    r.skipASCIIWhitespace();
    EXPECT_EQ(r.peekByte(), '\f');
    EXPECT_EQ(r.currentOffset(), 5);
}

TEST(BufferedReader, FillBeyondCapacityFails)
{
    BufferedReader r = BufferedReader::fromMemory("abcdefgh", 4);
    EXPECT_FALSE(r.fillUntil(5));
    EXPECT_EQ(r.ring().count(), 4);
    EXPECT_FALSE(r.eof());
}

TEST(BufferedReader, SeekFileAndMemory)
{
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
    TempDir dir;
    std::vector<BufferedReader> readers{BufferedReader(dir.write("big.bin", bytes), 64),
                                        BufferedReader::fromMemory(bytes, 64)};
    for (auto& r : readers) {
        for (int i = 0; i < 10; ++i) r.readByte();
        r.seek(1000);
        EXPECT_EQ(r.currentOffset(), 1000);
        EXPECT_EQ(r.totalBytesRead(), 1000);
        EXPECT_EQ(r.readByte(), uint8_t(bytes[1000]));
        // Reading to the end latches eof; seeking back clears it.
        while (r.readByte()) {
        }
        EXPECT_TRUE(r.eof());
        EXPECT_EQ(r.currentOffset(), 5000);
        r.seek(4999);
        EXPECT_FALSE(r.eof());
        EXPECT_EQ(r.readByte(), uint8_t(bytes[4999]));
        EXPECT_FALSE(r.readByte());
    }
}

TEST(ByteSlice, Decoding)
{
    struct Case {
        std::string bytes;
        std::string unescaped;
        std::string plain;
    };
    const std::vector<Case> cases{
        {"", "", ""},
        {"a\\\"b", "a\"b", "a\\\"b"},
        {"a\\\\b", "a\\b", "a\\\\b"},
        {"\\q", "q", "\\q"},
        {"end\\", "end\\", "end\\"},
        {"\\n\\r\\t", "\n\r\t", "\\n\\r\\t"},
        {"\xC3\x28", "\xEF\xBF\xBD(", "\xEF\xBF\xBD("},
        {"Gy\xF6rgy", "Gy\xEF\xBF\xBDrgy", "Gy\xEF\xBF\xBDrgy"},
        {"\xE2\x82", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},           // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"caf\xC3\xA9 \xE2\x99\x98", "caf\xC3\xA9 \xE2\x99\x98", "caf\xC3\xA9 \xE2\x99\x98"},
    };
    for (const auto& c : cases) {
        ByteSlice s(reinterpret_cast<const uint8_t*>(c.bytes.data()), int64_t(c.bytes.size()));
        EXPECT_EQ(s.toUnescapedString(), c.unescaped) << c.bytes;
        EXPECT_EQ(s.toString(), c.plain) << c.bytes;
    }
}
