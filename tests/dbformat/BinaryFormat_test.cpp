#include <gtest/gtest.h>

#include <optional>

#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "dbformat/BinaryMetadataCoder.h"
#include "DbTestSupport.h"

namespace velmora {
namespace {

using testing::Bytes;
using testing::fromHex;
using Kind = BinaryDatabaseError::Kind;

// 64-byte header blocks, written out byte by byte.
const std::string kEmptyDatabase =
    "42 52 4d 56 01 00 00 00  00 00 00 00 00 00 00 00  40 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
    "80 5e 2b 65 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00";

std::string withByte(std::string hex, size_t offset, const char* value) {
    Bytes b = fromHex(hex);
    b[offset] = uint8_t(std::stoi(value, nullptr, 16));
    std::string out;
    char buf[4];
    for (uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    std::optional<BinaryDatabaseError> error;
};

TEST(BinaryDatabaseHeader, ParsesOrRejectsFixtures) {
    Bytes cut = fromHex(kEmptyDatabase);
    cut.pop_back();
    Bytes spare = fromHex(kEmptyDatabase);
    for (size_t i = 56; i < 64; ++i) spare[i] = 0xEE;
    Bytes swapped = fromHex(kEmptyDatabase);
    swapped[0] = 0x56, swapped[1] = 0x4d, swapped[2] = 0x52, swapped[3] = 0x42;
    const HeaderCase cases[] = {
        {"64-byte empty database", fromHex(kEmptyDatabase), std::nullopt},
        {"63 bytes", cut, BinaryDatabaseError::invalidHeader()},
        {"no bytes", {}, BinaryDatabaseError::invalidHeader()},
        {"spare bytes not zero", spare, std::nullopt},
        {"magic in the other byte order", swapped, BinaryDatabaseError::invalidHeader()},
        {"version 0", fromHex(withByte(kEmptyDatabase, 4, "00")), std::nullopt},
        {"version 2", fromHex(withByte(kEmptyDatabase, 4, "02")), BinaryDatabaseError::unsupportedVersion(2)},
        {"version 256", fromHex(withByte(kEmptyDatabase, 5, "01")), BinaryDatabaseError::unsupportedVersion(257)},
        {"flags set", fromHex(withByte(kEmptyDatabase, 6, "ff")), std::nullopt},
        {"reserved set", fromHex(withByte(kEmptyDatabase, 47, "7f")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error) {
            try {
                BinaryDatabaseHeader::parse(c.bytes);
                ADD_FAILURE() << "accepted";
            } catch (const BinaryDatabaseError& e) {
                EXPECT_EQ(e, *c.error) << e.what();
            }
        } else {
            const auto h = BinaryDatabaseHeader::parse(c.bytes);
            EXPECT_EQ(h.gameCount, 0u);
            EXPECT_EQ(h.indexOffset, 64u);
            EXPECT_EQ(h.indexLength, 0u);
            EXPECT_EQ(h.createdTimestamp, 0x652b5e80);
        }
    }
}

TEST(BinaryDatabaseHeader, EncodesFieldsInFileOrder) {
    BinaryDatabaseHeader h(3, 0x1122334455667788ull, 0x99);
    h.createdTimestamp = -2;
    const auto b = h.encode();
    EXPECT_EQ(Bytes(b.begin(), b.end()),
              fromHex("42 52 4d 56 01 00 00 00  03 00 00 00 00 00 00 00  88 77 66 55 44 33 22 11"
                      "99 00 00 00 00 00 00 00  fe ff ff ff ff ff ff ff  00 00 00 00 00 00 00 00"
                      "00 00 00 00 00 00 00 00"));
}

TEST(BinaryDatabaseHeader, CreatedNowInWholeSeconds) {
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    const BinaryDatabaseHeader h(0, 64, 0);
    EXPECT_GE(h.createdTimestamp, before);
    EXPECT_LE(h.createdTimestamp, before + 5);
}

// Metadata of "A" vs "B", 1-0, 1970-01-01T00:00:10Z, all optionals absent, 40 plies.
const std::string kMinimalMetadata =
    "01 00 00 00 41  01 00 00 00 42  00  0a 00 00 00 00 00 00 00  00 00 00  00 00  00 00 00  28 00 00 00";

struct MetadataCase {
    const char* name;
    std::string hex;
    std::optional<Kind> error;
};

TEST(BinaryMetadataCoder, DecodesOrRejectsBlocks) {
    const MetadataCase cases[] = {
        {"minimal", kMinimalMetadata, std::nullopt},
        {"extra bytes after the ply count", kMinimalMetadata + " de ad be ef", std::nullopt},
        {"result code 4", "01 00 00 00 41  01 00 00 00 42  04  0a 00 00 00 00 00 00 00  00 00 00  00 00  00 00 00  28 00 00 00",
         Kind::corruptedIndex},
        {"string not UTF-8", "01 00 00 00 ff  01 00 00 00 42  00  0a 00 00 00 00 00 00 00  00 00 00  00 00  00 00 00  28 00 00 00",
         Kind::corruptedIndex},
        {"string count past the end", "ff ff ff ff 41", Kind::unexpectedEOF},
        {"cut inside opening", "01 00 00 00 41  01 00 00 00 42  00  0a 00 00 00 00 00 00 00  00 00 00  00 00  00 00  01 05 00 00 00 53 69 63",
         Kind::unexpectedEOF},
        {"cut before the ply count", "01 00 00 00 41  01 00 00 00 42  00  0a 00 00 00 00 00 00 00  00 00 00  00 00  00 00 00  28 00",
         Kind::unexpectedEOF},
        {"empty block", "", Kind::unexpectedEOF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = fromHex(c.hex);
        if (c.error) {
            try {
                BinaryMetadataCoder::decode(block);
                ADD_FAILURE() << "accepted";
            } catch (const BinaryDatabaseError& e) {
                EXPECT_EQ(e.kind(), *c.error) << e.what();
            }
        } else {
            const GameMetadata m = BinaryMetadataCoder::decode(block);
            EXPECT_EQ(m.white, "A");
            EXPECT_EQ(m.black, "B");
            EXPECT_EQ(m.result, GameResult::whiteWins);
            EXPECT_EQ(unixSeconds(m.date), 10);
            EXPECT_FALSE(m.event || m.site || m.round || m.whiteElo || m.blackElo || m.timeControl || m.eco || m.opening);
            EXPECT_EQ(m.moveCount, 40);
        }
    }
}

TEST(BinaryMetadataCoder, PresenceByteOtherThanOneMeansPresent) {
    // event present with presence byte 2, as the empty string
    const GameMetadata m = BinaryMetadataCoder::decode(fromHex(
        "00 00 00 00  00 00 00 00  03  00 00 00 00 00 00 00 00  02 00 00 00 00  00 00  00 00 00 00 00  00 00 00 00"));
    ASSERT_TRUE(m.event);
    EXPECT_EQ(*m.event, "");
    EXPECT_FALSE(m.site);
    EXPECT_EQ(m.result, GameResult::ongoing);
}

TEST(BinaryMetadataCoder, RoundTripsEveryField) {
    GameMetadata m;
    m.white = "Ńepomniachtchi, Ian";
    m.black = "";
    m.result = GameResult::draw;
    m.date = makeUTCDate(2019, 4, 12);
    m.event = "";
    m.site = std::nullopt;
    m.round = "3.1";
    m.whiteElo = 2850;
    m.blackElo = std::nullopt;
    m.timeControl = "40/7200:3600";
    m.eco = "C65";
    m.opening = "Ruy Lopez";
    m.moveCount = 77;
    const Bytes block = BinaryMetadataCoder::encode(m);
    EXPECT_EQ(BinaryMetadataCoder::decode(block), m);
}

TEST(BinaryMetadataCoder, NumbersKeepTheirStoredWidth) {
    struct Case {
        const char* name;
        std::optional<int64_t> elo;
        std::optional<int64_t> expectedElo;
        int64_t microseconds;
        int64_t expectedSeconds;
    };
    const Case cases[] = {
        {"Elo 2^31 wraps", 2'147'483'648, -2'147'483'648, 0, 0},
        {"Elo 2850", 2850, 2850, 0, 0},
        {"Elo negative", -5, -5, 0, 0},
        {"half a second before 1970", std::nullopt, std::nullopt, -500'000, 0},
        {"one and a half seconds before 1970", std::nullopt, std::nullopt, -1'500'000, -1},
        {"fraction after 1970", std::nullopt, std::nullopt, 1'999'999, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameMetadata m;
        m.whiteElo = c.elo;
        m.date = Instant(std::chrono::microseconds(c.microseconds));
        const GameMetadata back = BinaryMetadataCoder::decode(BinaryMetadataCoder::encode(m));
        EXPECT_EQ(back.whiteElo, c.expectedElo);
        EXPECT_EQ(unixSeconds(back.date), c.expectedSeconds);
        EXPECT_EQ(back.date.time_since_epoch().count(), c.expectedSeconds * 1'000'000);
    }
}

TEST(BinaryMetadataCoder, EmptyStringAndAbsentStayApart) {
    GameMetadata m;
    m.event = "";
    const Bytes block = BinaryMetadataCoder::encode(m);
    // white and black are four zero bytes each.
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), Bytes(8, 0));
    const GameMetadata back = BinaryMetadataCoder::decode(block);
    EXPECT_EQ(back.event, std::optional<std::string>(""));
    EXPECT_EQ(back.site, std::nullopt);
}

TEST(BinaryMetadataCoder, InvalidUtf8IsRepairedSoTheIndexStaysReadable) {
    GameMetadata m;
    m.white = "M\xfcller";  // Latin-1 bytes from an old PGN file
    const GameMetadata back = BinaryMetadataCoder::decode(BinaryMetadataCoder::encode(m));
    EXPECT_EQ(back.white, "M\xEF\xBF\xBDller");
}

TEST(BinaryMetadataCoder, HostileDatesSaturateInsteadOfOverflowing) {
    Bytes block = fromHex(kMinimalMetadata);
    for (size_t i = 11; i < 19; ++i) block[i] = 0xff;
    block[18] = 0x7f;
    const GameMetadata m = BinaryMetadataCoder::decode(block);
    EXPECT_GT(m.date.time_since_epoch().count(), 0);
}

}  // namespace
}  // namespace velmora
