#pragma once
// The index file of a PGN database ("<file>.pgn.vmri"): one JSON object listing every game's byte
// span, main headers, move count and fingerprint, with the PGN file's size and date at build time.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pgn/PartialGame.h"

namespace velmora {

// A value does not fit the fixed width the index gives it (spans and counts of 2^31 or more,
// move counts of 32,768 or more); the build is refused rather than writing a wrong index.
class IndexLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GameIndexEntry {
    int64_t fileOffset = 0;
    int32_t gameLength = 0;
    std::string white;
    std::string black;
    std::string result;
    std::string date;
    std::optional<std::string> event;
    std::optional<std::string> site;
    std::optional<std::string> round;
    std::optional<std::string> eco;
    std::optional<int16_t> whiteElo;
    std::optional<int16_t> blackElo;
    int16_t moveCount = 0;
    int32_t fingerprint = 0;

    friend bool operator==(const GameIndexEntry&, const GameIndexEntry&) = default;

    // Throws IndexLimitError when the span or the move count does not fit. The move count is the
    // game's mainline (or all its moves when it has no mainline) unless given.
    static GameIndexEntry from(const PartialGame& game, int64_t fileOffset, int64_t gameLength,
                               std::optional<size_t> moveCount = std::nullopt);

    nlohmann::json toJSON() const;
    // Throws nlohmann::json exceptions or std::out_of_range on a missing key, wrong type or range.
    static GameIndexEntry fromJSON(const nlohmann::json& j);
};

struct DatabaseIndex {
    static constexpr uint16_t kVersion = 1;
    static constexpr uint32_t kMagic = 0x564D5249;  // "VMRI"

    uint16_t version = kVersion;
    uint32_t magic = kMagic;
    QString pgnFilePath;
    int64_t pgnFileSize = 0;
    QDateTime pgnFileModified;
    QDateTime indexCreated;
    int32_t gameCount = 0;
    std::vector<GameIndexEntry> gameEntries;

    nlohmann::json toJSON() const;
    static DatabaseIndex fromJSON(const nlohmann::json& j);
    // Compact JSON with every "/" inside strings written as "\/".
    std::string encode() const;
    static DatabaseIndex decode(const std::string& text);
};

namespace PGNIndexText {
// Tag bytes as UTF-8: valid UTF-8 is kept, anything else is read as Latin-1.
std::string textOf(const std::string& bytes);
// The first n user-perceived characters.
std::string cut(const std::string& text, int n);
// Strict decimal reading into 16 bits: optional sign, digits only.
std::optional<int16_t> parseElo(const std::string& text);
// ISO 8601 with whole seconds in UTC, "Z" suffix.
std::string isoDate(const QDateTime& t);
QDateTime parseIsoDate(const std::string& text);
}  // namespace PGNIndexText

}  // namespace velmora
