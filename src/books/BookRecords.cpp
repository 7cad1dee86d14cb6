#include "books/BookRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "books/JsonFields.h"

namespace velmora {

// ---- BookResult ----------------------------------------------------------------------------------

uint32_t saturatingUInt32(int64_t value) {
    if (value <= 0) return 0;
    if (value >= int64_t(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return uint32_t(value);
}

BookResult BookResult::fromPercentages(double winPercentage, double drawPercentage, uint64_t total) {
    auto clampPercent = [](double p) { return std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 100.0); };
    const uint64_t t = std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max());
    auto count = [&](double p) { return uint64_t(std::trunc(clampPercent(p) / 100.0 * double(t))); };
    const uint64_t w = std::min(count(winPercentage), t);
    const uint64_t d = std::min(count(drawPercentage), t - w);
    return BookResult(uint32_t(w), uint32_t(d), uint32_t(t - w - d));
}

BookResult BookResult::saturating(int64_t wins, int64_t draws, int64_t losses) {
    return BookResult(saturatingUInt32(wins), saturatingUInt32(draws), saturatingUInt32(losses));
}

double BookResult::winPercentage() const { return total() == 0 ? 0 : double(wins) / double(total()) * 100; }
double BookResult::drawPercentage() const { return total() == 0 ? 0 : double(draws) / double(total()) * 100; }
double BookResult::lossPercentage() const { return total() == 0 ? 0 : double(losses) / double(total()) * 100; }

JSON BookResult::toJSON() const {
    JSON j = JSON::object();
    j["wins"] = wins;
    j["draws"] = draws;
    j["losses"] = losses;
    return j;
}

BookResult BookResult::fromJSON(const JSON& j) {
    using namespace jsonfields;
    auto count = [&](const char* key) {
        const uint64_t v = asUInt64(require(j, key), key);
        if (v > std::numeric_limits<uint32_t>::max())
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                "Parsed JSON number for key \"" + std::string(key) + "\" does not fit in UInt32.");
        return uint32_t(v);
    };
    BookResult r;
    r.wins = count("wins");
    r.draws = count("draws");
    r.losses = count("losses");
    return r;
}

// ---- BookMove ------------------------------------------------------------------------------------

BookMove::BookMove(std::string moveRepresentation, std::optional<ChessMove> decodedMove, BookResult result,
                   uint32_t weight, std::optional<int64_t> averageRating, std::optional<int64_t> performanceRating,
                   std::optional<int64_t> recommendation, std::optional<int64_t> year, uint32_t learn,
                   std::optional<uint8_t> annotationNag)
    : moveRepresentation(std::move(moveRepresentation)),
      decodedMove(std::move(decodedMove)),
      result(result),
      weight(weight),
      averageRating(averageRating),
      performanceRating(performanceRating),
      recommendation(recommendation),
      year(year),
      learn(learn),
      annotationNag(annotationNag) {}

double BookMove::scorePercentage() const {
    const uint64_t total = result.total();
    if (total == 0) return 0;
    return (double(result.wins) + 0.5 * double(result.draws)) / double(total) * 100;
}

double BookMove::priority() const {
    const uint64_t total = result.total();
    const double winTerm = total > 0 ? double(result.wins) / double(total) * 100 * 0.3 : 0;
    const double ratingTerm = averageRating ? double(*averageRating) / 100.0 * 0.1 : 0;
    return (0.4 * double(weight) + winTerm) + 0.2 * double(total) + ratingTerm;
}

std::string BookMove::qualityDescription() const {
    const double p = priority();
    if (p >= 80) return "Excellent";
    if (p >= 60) return "Good";
    if (p >= 40) return "Acceptable";
    if (p >= 20) return "Questionable";
    return "Poor";
}

std::optional<int64_t> BookMove::performanceDifference() const {
    if (!performanceRating || !averageRating) return std::nullopt;
    return *performanceRating - *averageRating;
}

std::optional<int64_t> BookMove::impliedEloFromScore() const {
    if (!averageRating) return std::nullopt;
    const double s = scorePercentage() / 100;
    if (s <= 0 || s >= 1) return *averageRating;
    return *averageRating + int64_t(std::trunc(-400 * std::log10(1 / s - 1)));
}

std::optional<int64_t> BookMove::performanceVsExpected() const {
    if (!averageRating || !performanceRating) return std::nullopt;
    return *performanceRating - *impliedEloFromScore();
}

// ---- BookMetadata --------------------------------------------------------------------------------

JSON BookMetadata::toJSON(DateCoding dates) const {
    using jsonfields::putOptional;
    JSON j = JSON::object();
    j["name"] = name;
    j["format"] = format;
    putOptional(j, "version", version);
    putOptional(j, "author", author);
    putOptional(j, "description", description);
    if (creationDate) j["creationDate"] = encodeInstant(*creationDate, dates);
    putOptional(j, "positionCount", positionCount);
    putOptional(j, "moveCount", moveCount);
    putOptional(j, "maxPly", maxPly);
    return j;
}

BookMetadata BookMetadata::fromJSON(const JSON& j, DateCoding dates) {
    using namespace jsonfields;
    BookMetadata m;
    m.name = requireString(j, "name");
    m.format = requireString(j, "format");
    m.version = optionalString(j, "version");
    m.author = optionalString(j, "author");
    m.description = optionalString(j, "description");
    if (const JSON* d = optional(j, "creationDate")) m.creationDate = decodeInstant(*d, dates);
    if (const JSON* v = optional(j, "positionCount")) m.positionCount = asUInt64(*v, "positionCount");
    if (const JSON* v = optional(j, "moveCount")) m.moveCount = asUInt64(*v, "moveCount");
    m.maxPly = optionalInt(j, "maxPly");
    return m;
}

// ---- OpeningBookError ----------------------------------------------------------------------------

namespace {

const char* caseName(OpeningBookError::Kind kind) {
    using K = OpeningBookError::Kind;
    switch (kind) {
        case K::fileMissing: return "fileMissing";
        case K::invalidFormat: return "invalidFormat";
        case K::ioError: return "ioError";
        case K::decodeError: return "decodeError";
        case K::corruptedData: return "corruptedData";
        case K::insufficientData: return "insufficientData";
        case K::signatureError: return "signatureError";
        case K::cacheError: return "cacheError";
        case K::invalidPosition: return "invalidPosition";
        case K::entryNotFound: return "entryNotFound";
        case K::closed: return "closed";
        case K::unsupportedFormat: return "unsupportedFormat";
    }
    return "";
}

}  // namespace

OpeningBookError::OpeningBookError(Kind kind, std::string message)
    : std::runtime_error(describe(kind, message)), kind_(kind), message_(std::move(message)) {}

std::string OpeningBookError::describe(Kind kind, const std::string& m) {
    using K = Kind;
    switch (kind) {
        case K::fileMissing: return "Opening book file not found: " + m;
        case K::invalidFormat: return "Invalid book format: " + m;
        case K::ioError: return "I/O error: " + m;
        case K::decodeError: return "Failed to decode move: " + m;
        case K::corruptedData: return "Corrupted book data: " + m;
        case K::insufficientData: return "Insufficient data: " + m;
        case K::signatureError: return "Signature generation error: " + m;
        case K::cacheError: return "Cache error: " + m;
        case K::invalidPosition: return "Invalid chess position: " + m;
        case K::entryNotFound: return "Position not found in opening book";
        case K::closed: return "Opening book is closed";
        case K::unsupportedFormat: return "Unsupported book format";
    }
    return {};
}

OpeningBookError OpeningBookError::fileMissing(const std::filesystem::path& file) {
    // The description names the file only; the whole path stays with the error.
    OpeningBookError e(Kind::fileMissing, file.filename().string());
    e.file_ = file;
    return e;
}

OpeningBookError OpeningBookError::ioError(Underlying underlying) {
    OpeningBookError e(Kind::ioError, underlying.description);
    e.underlying_ = std::move(underlying);
    return e;
}

OpeningBookError OpeningBookError::ioError(const std::error_code& code) {
    return ioError(Underlying{code.category().name(), code.value(), code.message()});
}

std::string OpeningBookError::failureReason() const {
    using K = Kind;
    switch (kind_) {
        case K::fileMissing: return "The opening book file could not be located";
        case K::invalidFormat: return "The file format is not recognized or supported";
        case K::ioError: return "A file system error occurred";
        case K::decodeError: return "The move data could not be interpreted";
        case K::corruptedData: return "The book file appears to be damaged or corrupted";
        case K::insufficientData: return "Not enough data available to complete the operation";
        case K::signatureError: return "Failed to generate position signature for lookup";
        case K::cacheError: return "An error occurred in the page cache system";
        case K::invalidPosition: return "The chess position is not valid or cannot be processed";
        case K::entryNotFound: return "The current position is not in the opening book";
        case K::closed: return "The opening book needs to be opened first";
        case K::unsupportedFormat: return "This book format is not yet supported";
    }
    return {};
}

std::string OpeningBookError::debugDescription() const {
    switch (kind_) {
        case Kind::entryNotFound:
        case Kind::closed:
        case Kind::unsupportedFormat: return caseName(kind_);
        case Kind::fileMissing: return std::string(caseName(kind_)) + "(" + file_.string() + ")";
        default: return std::string(caseName(kind_)) + "(\"" + message_ + "\")";
    }
}

}  // namespace velmora
