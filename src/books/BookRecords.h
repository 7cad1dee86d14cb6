#pragma once
// The records every opening-book format shares: game results of a book move, the book move with
// its derived rankings, a book's description and the error of every book operation.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "chess/ChessMove.h"
#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

// Game results recorded for one book move; which side "wins" counts is the format's choice.
struct BookResult {
    uint32_t wins = 0;
    uint32_t draws = 0;
    uint32_t losses = 0;

    BookResult() = default;
    constexpr BookResult(uint32_t w, uint32_t d, uint32_t l) : wins(w), draws(d), losses(l) {}
    // Counts from percentages: trunc(p / 100 x total) each, losses the rest. Out-of-range input is
    // clamped (total to 32 bits, percentages to 0...100, wins + draws to the total); NaN counts as 0.
    static BookResult fromPercentages(double winPercentage, double drawPercentage, uint64_t total);
    // Wider counts (tree files hold 64-bit values): negatives count as 0, larger values saturate.
    static BookResult saturating(int64_t wins, int64_t draws, int64_t losses);

    uint64_t total() const { return uint64_t(wins) + draws + losses; }
    double winPercentage() const;
    double drawPercentage() const;
    double lossPercentage() const;

    JSON toJSON() const;
    static BookResult fromJSON(const JSON& j);  // throws DecodingError

    friend bool operator==(const BookResult&, const BookResult&) = default;
};

// Narrows a count to 32 bits, negatives to 0 and larger values to the maximum.
uint32_t saturatingUInt32(int64_t value);

// One move a book offers for one position. Records are told apart by their id alone.
struct BookMove {
    Uuid id = Uuid::random();
    std::string moveRepresentation;
    std::optional<ChessMove> decodedMove;
    BookResult result;
    uint32_t weight = 0;
    std::optional<int64_t> averageRating;
    std::optional<int64_t> performanceRating;
    std::optional<int64_t> recommendation;
    std::optional<int64_t> year;
    uint32_t learn = 0;
    std::optional<uint8_t> annotationNag;

    BookMove() = default;
    BookMove(std::string moveRepresentation, std::optional<ChessMove> decodedMove, BookResult result, uint32_t weight,
             std::optional<int64_t> averageRating = std::nullopt, std::optional<int64_t> performanceRating = std::nullopt,
             std::optional<int64_t> recommendation = std::nullopt, std::optional<int64_t> year = std::nullopt,
             uint32_t learn = 0, std::optional<uint8_t> annotationNag = std::nullopt);

    // (wins + draws / 2) / total x 100; 0 without games.
    double scorePercentage() const;
    // 0.4 x weight + win share x 0.3 + 0.2 x total + rating / 100 x 0.1.
    double priority() const;
    // "Excellent" (80+), "Good" (60+), "Acceptable" (40+), "Questionable" (20+), "Poor".
    std::string qualityDescription() const;
    std::optional<int64_t> performanceDifference() const;
    std::optional<int64_t> impliedEloFromScore() const;
    std::optional<int64_t> performanceVsExpected() const;

    friend bool operator==(const BookMove& a, const BookMove& b) { return a.id == b.id; }
};

// A book's description.
struct BookMetadata {
    std::string name = "Unknown Book";
    std::string format = "Unknown";
    std::optional<std::string> version;
    std::optional<std::string> author;
    std::optional<std::string> description;
    std::optional<Instant> creationDate;
    std::optional<uint64_t> positionCount;
    std::optional<uint64_t> moveCount;
    std::optional<int64_t> maxPly;

    // Absent values are left out; the date in the given form.
    JSON toJSON(DateCoding dates = DateCoding::secondsSinceReferenceDate) const;
    // "name" and "format" are required; missing or null optional keys read as absent. Throws DecodingError.
    static BookMetadata fromJSON(const JSON& j, DateCoding dates = DateCoding::secondsSinceReferenceDate);

    friend bool operator==(const BookMetadata&, const BookMetadata&) = default;
};

// The error of every book operation. what() is the description.
class OpeningBookError : public std::runtime_error {
public:
    enum class Kind {
        fileMissing,
        invalidFormat,
        ioError,
        decodeError,
        corruptedData,
        insufficientData,
        signatureError,
        cacheError,
        invalidPosition,
        entryNotFound,
        closed,
        unsupportedFormat,
    };

    // The error an I/O failure carries: the system's code where there is one, and its text.
    struct Underlying {
        std::string domain;
        int code = 0;
        std::string description;
    };

    static OpeningBookError fileMissing(const std::filesystem::path& file);
    static OpeningBookError invalidFormat(std::string message) { return {Kind::invalidFormat, std::move(message)}; }
    static OpeningBookError ioError(Underlying underlying);
    static OpeningBookError ioError(const std::error_code& code);
    static OpeningBookError decodeError(std::string message) { return {Kind::decodeError, std::move(message)}; }
    static OpeningBookError corruptedData(std::string message) { return {Kind::corruptedData, std::move(message)}; }
    static OpeningBookError insufficientData(std::string message) { return {Kind::insufficientData, std::move(message)}; }
    static OpeningBookError signatureError(std::string message) { return {Kind::signatureError, std::move(message)}; }
    static OpeningBookError cacheError(std::string message) { return {Kind::cacheError, std::move(message)}; }
    static OpeningBookError invalidPosition(std::string message) { return {Kind::invalidPosition, std::move(message)}; }
    static OpeningBookError entryNotFound() { return {Kind::entryNotFound, {}}; }
    static OpeningBookError closed() { return {Kind::closed, {}}; }
    static OpeningBookError unsupportedFormat() { return {Kind::unsupportedFormat, {}}; }

    Kind kind() const { return kind_; }
    // The carried text (empty for the cases that carry none).
    const std::string& message() const { return message_; }
    const std::filesystem::path& file() const { return file_; }
    const Underlying& underlying() const { return underlying_; }

    std::string description() const { return what(); }
    std::string failureReason() const;
    // The case name with what it carries, e.g. invalidPosition("No pieces found on board").
    std::string debugDescription() const;

private:
    OpeningBookError(Kind kind, std::string message);
    static std::string describe(Kind kind, const std::string& message);

    Kind kind_;
    std::string message_;
    std::filesystem::path file_;
    Underlying underlying_;
};

// A book move with its share of play, for display.
struct BookMoveWithPlayPercentage {
    BookMove bookMove;
    double playPercentage = 0;
    bool isEngineEnhanced = false;

    const Uuid& id() const { return bookMove.id; }
    const std::string& moveRepresentation() const { return bookMove.moveRepresentation; }
    const std::optional<ChessMove>& decodedMove() const { return bookMove.decodedMove; }
    const BookResult& result() const { return bookMove.result; }
    uint32_t weight() const { return bookMove.weight; }
    std::optional<int64_t> averageRating() const { return bookMove.averageRating; }
    std::optional<int64_t> performanceRating() const { return bookMove.performanceRating; }
    std::optional<int64_t> recommendation() const { return bookMove.recommendation; }
    std::optional<int64_t> year() const { return bookMove.year; }
    uint32_t learn() const { return bookMove.learn; }
    std::optional<uint8_t> annotationNag() const { return bookMove.annotationNag; }
    double priority() const { return bookMove.priority(); }
    std::string qualityDescription() const { return bookMove.qualityDescription(); }
    double scorePercentage() const { return bookMove.scorePercentage(); }

    friend bool operator==(const BookMoveWithPlayPercentage& a, const BookMoveWithPlayPercentage& b) {
        return a.bookMove.id == b.bookMove.id;
    }
};

// How far a branch-leaf import into a repertoire tree extends each leaf.
enum class BranchLeafImportExtent { plies, whiteReply, blackReply };

}  // namespace velmora
