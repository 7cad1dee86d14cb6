#include <gtest/gtest.h>

#include <limits>

#include "books/BinaryReader.h"
#include "books/BookInterfaces.h"
#include "books/BookRecords.h"
#include "books/FenKey.h"

namespace velmora {
namespace {

BookMove moveWith(BookResult result, uint32_t weight, std::optional<int64_t> rating = std::nullopt,
                  std::optional<int64_t> performance = std::nullopt) {
    return BookMove("e4", std::nullopt, result, weight, rating, performance);
}

TEST(BookMove, PriorityAndQualityLabel) {
    struct Row {
        BookResult result;
        uint32_t weight;
        std::optional<int64_t> rating;
        double priority;
        const char* label;
    };
    const Row rows[] = {
        {{0, 0, 0}, 0, std::nullopt, 0, "Poor"},
        {{10, 0, 0}, 100, std::nullopt, 72, "Good"},  // 40 + 30 + 2
        {{0, 0, 0}, 200, std::nullopt, 80, "Excellent"},
        {{0, 0, 0}, 150, std::nullopt, 60, "Good"},
        {{0, 0, 0}, 50, std::nullopt, 20, "Questionable"},
        {{0, 0, 0}, 0, 2500, 2.5, "Poor"},
        {{0, 0, 0}, 100, std::nullopt, 40, "Acceptable"},
    };
    for (const Row& r : rows) {
        const BookMove m = moveWith(r.result, r.weight, r.rating);
        EXPECT_DOUBLE_EQ(m.priority(), r.priority) << r.label;
        EXPECT_EQ(m.qualityDescription(), r.label) << r.priority;
    }
    // Just below a threshold: 19,990 / 100 x 0.1 = 19.99.
    EXPECT_EQ(moveWith({0, 0, 0}, 0, 19990).qualityDescription(), "Poor");
}

TEST(BookMove, ScoreAndRatingPerformance) {
    const BookMove m = moveWith({3, 0, 1}, 0, 2000, 2300);  // 75 %
    EXPECT_DOUBLE_EQ(m.scorePercentage(), 75);
    EXPECT_EQ(m.impliedEloFromScore(), 2190);
    EXPECT_EQ(m.performanceDifference(), 300);
    EXPECT_EQ(m.performanceVsExpected(), 110);
    EXPECT_EQ(moveWith({4, 0, 0}, 0, 2000).impliedEloFromScore(), 2000);  // 100 %
    EXPECT_EQ(moveWith({0, 0, 0}, 0, 2000).impliedEloFromScore(), 2000);  // no games
    EXPECT_EQ(moveWith({1, 2, 3}, 0).impliedEloFromScore(), std::nullopt);
    EXPECT_EQ(moveWith({1, 2, 3}, 0, 2000).performanceVsExpected(), std::nullopt);
    EXPECT_DOUBLE_EQ(moveWith({1, 2, 1}, 0).scorePercentage(), 50);
}

TEST(BookMove, RecordsAreToldApartByIdentityOnly) {
    const BookMove a = moveWith({1, 2, 3}, 4);
    const BookMove b = moveWith({1, 2, 3}, 4);
    EXPECT_NE(a, b);
    const BookMove copy = a;
    EXPECT_EQ(copy, a);
    BookMoveWithPlayPercentage wrapped{a, 12.5, false};
    EXPECT_EQ(wrapped.id(), a.id);
    EXPECT_EQ(wrapped, (BookMoveWithPlayPercentage{a, 99, true}));
}

TEST(BookResult, PercentagesAndWideCounts) {
    EXPECT_EQ(BookResult::fromPercentages(50, 25, 8), BookResult(4, 2, 2));
    EXPECT_EQ(BookResult::fromPercentages(0, 0, 0), BookResult(0, 0, 0));
    // Out-of-range input is clamped, never wrapped.
    EXPECT_EQ(BookResult::fromPercentages(150, 10, 10), BookResult(10, 0, 0));
    EXPECT_EQ(BookResult::fromPercentages(-5, std::nan(""), 10), BookResult(0, 0, 10));
    EXPECT_EQ(BookResult::fromPercentages(60, 60, 10), BookResult(6, 4, 0));
    const uint64_t huge = uint64_t(1) << 40;
    EXPECT_EQ(BookResult::fromPercentages(100, 0, huge).wins, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(BookResult::saturating(int64_t(1) << 40, -3, 7), BookResult(std::numeric_limits<uint32_t>::max(), 0, 7));
    const BookResult r(1, 1, 2);
    EXPECT_DOUBLE_EQ(r.winPercentage(), 25);
    EXPECT_DOUBLE_EQ(r.lossPercentage(), 50);
    EXPECT_DOUBLE_EQ(BookResult().drawPercentage(), 0);
    EXPECT_EQ(BookResult::fromJSON(r.toJSON()), r);
    EXPECT_THROW(BookResult::fromJSON(JSON::parse(R"({"wins":1,"draws":2})")), DecodingError);
}

TEST(BookMetadata, AbsentValuesAreNeitherReadNorWritten) {
    const BookMetadata m = BookMetadata::fromJSON(JSON::parse(R"({"name":"main.bin","format":"Polyglot","author":null})"));
    EXPECT_EQ(m.name, "main.bin");
    EXPECT_FALSE(m.author);
    EXPECT_FALSE(m.moveCount);
    EXPECT_EQ(m.toJSON().dump(), R"({"name":"main.bin","format":"Polyglot"})");
    EXPECT_THROW(BookMetadata::fromJSON(JSON::parse(R"({"name":"x"})")), DecodingError);
    BookMetadata full = m;
    full.moveCount = 7;
    full.creationDate = instantNow();
    full.creationDate = std::chrono::time_point_cast<std::chrono::seconds>(*full.creationDate);
    EXPECT_EQ(BookMetadata::fromJSON(full.toJSON(DateCoding::iso8601), DateCoding::iso8601), full);
    EXPECT_EQ(BookMetadata().name, "Unknown Book");
}

// Every error text of the book layer, in one place.
TEST(BookErrors, Texts) {
    using E = OpeningBookError;
    struct Row {
        E error;
        const char* description;
        const char* reason;
    };
    const Row rows[] = {
        {E::fileMissing("/books/main.bin"), "Opening book file not found: main.bin", "The opening book file could not be located"},
        {E::invalidFormat("x"), "Invalid book format: x", "The file format is not recognized or supported"},
        {E::ioError(std::error_code(ENOENT, std::generic_category())), "I/O error: No such file or directory",
         "A file system error occurred"},
        {E::decodeError("x"), "Failed to decode move: x", "The move data could not be interpreted"},
        {E::corruptedData("x"), "Corrupted book data: x", "The book file appears to be damaged or corrupted"},
        {E::insufficientData("x"), "Insufficient data: x", "Not enough data available to complete the operation"},
        {E::signatureError("x"), "Signature generation error: x", "Failed to generate position signature for lookup"},
        {E::cacheError("x"), "Cache error: x", "An error occurred in the page cache system"},
        {E::invalidPosition("x"), "Invalid chess position: x", "The chess position is not valid or cannot be processed"},
        {E::entryNotFound(), "Position not found in opening book", "The current position is not in the opening book"},
        {E::closed(), "Opening book is closed", "The opening book needs to be opened first"},
        {E::unsupportedFormat(), "Unsupported book format", "This book format is not yet supported"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.error.description(), r.description);
        EXPECT_EQ(r.error.failureReason(), r.reason);
    }
    EXPECT_EQ(E::invalidPosition("No pieces found on board").debugDescription(),
              "invalidPosition(\"No pieces found on board\")");
    EXPECT_EQ(E::closed().debugDescription(), "closed");

    // The messages the readers carry.
    const std::vector<uint8_t> sixteen(16), five(5);
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const OpeningBookError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const BinaryReader r16(sixteen), r5(five), r0(std::span<const uint8_t>{});
    const std::pair<std::string, std::string> messages[] = {
        {message([&] { r16.uint32BE(13); }), "Insufficient data: Offset 13+4 out of bounds for 16 bytes"},
        {message([&] { r16.uint16LE(-1); }), "Insufficient data: Offset -1+2 out of bounds for 16 bytes"},
        {message([&] { r16.uint8(16); }), "Insufficient data: Offset 16 out of bounds for 16 bytes"},
        {message([&] { r0.uint64BE(0); }), "Insufficient data: Offset 0+8 out of bounds for 0 bytes"},
        {message([&] { r16.uint24LE(14); }), "Insufficient data: Offset 14+3 out of bounds for 16 bytes"},
        {message([&] { r5.uint16ArrayBE(0, 3); }), "Insufficient data: Offset 4+2 out of bounds for 5 bytes"},
        {message([&] { r5.fixedString(3, 4, TextEncoding::ascii); }), "Insufficient data: Offset 3+4 out of bounds for 5 bytes"},
    };
    for (const auto& [actual, expected] : messages) EXPECT_EQ(actual, expected);
}

TEST(BookInterfaces, Defaults) {
    struct TwoByteDecoder : MoveDecoder {
        DecodedBookMove decodeMove(ByteSpan, const BookPositionAdapter&) const override { return {"x", std::nullopt}; }
        int moveEncodingSize() const override { return 2; }
    } decoder;
    const uint8_t bytes[3] = {};
    EXPECT_TRUE(decoder.validateMoveData(ByteSpan(bytes, 2)));
    for (size_t n : {0, 1, 3}) EXPECT_FALSE(decoder.validateMoveData(ByteSpan(bytes, n)));
    EXPECT_EQ(decoder.formatName(), "TwoByteDecoder");

    struct Extended : ExtendedMoveDecoder {
        DecodedBookMove decodeMove(ByteSpan, const BookPositionAdapter&) const override { return {"x", std::nullopt}; }
        int moveEncodingSize() const override { return 1; }
    } extended;
    const auto result = extended.decodeMoveExtended(ByteSpan(bytes, 1), VelmoraPositionAdapter::startingPosition());
    EXPECT_TRUE(result.metadata.empty());
    EXPECT_FALSE(result.decodedMove);

    struct NoMetadata : OpeningBook {
        void open() override {}
        void close() override {}
        std::vector<BookMove> moves(const BookPositionAdapter&) override { return {}; }
        bool isOpen() const override { return true; }
    } book;
    EXPECT_EQ(book.metadata().name, "Unknown Book");
    EXPECT_EQ(book.metadata().format, "Unknown");
    EXPECT_FALSE(book.metadata().positionCount);
    EXPECT_FALSE(book.positionCount());
    EXPECT_FALSE(book.isWritable());
}

// The three position keys cut from a FEN.
TEST(FenKey, ThreeKeys) {
    struct Row {
        const char* fen;
        const char* full;
        const char* withoutCounters;
        const char* withoutEnPassant;
    };
    const Row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"},
        {"8/8/8/8/8/8/8/K6k w - - 12 30", "8/8/8/8/8/8/8/K6k w - - 12 30", "8/8/8/8/8/8/8/K6k w - -",
         "8/8/8/8/8/8/8/K6k w -"},
        // Runs of blanks count as one; a text with fewer fields is its own key.
        {"8/8/8/8/8/8/8/K6k  w   -  -  0 1", "8/8/8/8/8/8/8/K6k w - - 0 1", "8/8/8/8/8/8/8/K6k w - -",
         "8/8/8/8/8/8/8/K6k w -"},
        {"8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w"},
        {"", "", "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FenKey::fullPosition(r.fen), r.full) << r.fen;
        EXPECT_EQ(FenKey::withoutCounters(r.fen), r.withoutCounters) << r.fen;
        EXPECT_EQ(FenKey::withoutEnPassant(r.fen), r.withoutEnPassant) << r.fen;
    }
}

}  // namespace
}  // namespace velmora
