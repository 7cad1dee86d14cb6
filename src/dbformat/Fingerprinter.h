#pragma once
// Duplicate-detection fingerprints of games: XXH3-64 (seed 0) over canonical texts, each fed as
// NFC UTF-8 plus a 0xFF terminator. Values are stored in files, so the recipe never changes.
//
// One recipe serves records and freshly parsed games, so that the same game gives the same
// value either way: white, black (trimmed, lower-cased), result text, UTC day of the date,
// start FEN, then the main-line moves with check and annotation marks dropped.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/ChessGame.h"
#include "pgn/PartialGame.h"

namespace velmora {

enum class DedupStrategy {
    default_,  // "default": players, result, date, start position, moves
    strict,    // "strict": also event, site and ECO
};
inline constexpr std::array<DedupStrategy, 2> kAllDedupStrategies{DedupStrategy::default_, DedupStrategy::strict};
std::string_view rawValue(DedupStrategy s);
std::optional<DedupStrategy> parseDedupStrategy(std::string_view raw);

struct Fingerprinter {
    static constexpr std::string_view kStandardStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

    // The record fingerprint; moves come from the record, or from its PGN text when it has none.
    static int64_t fingerprint(const ChessGame& game);
    // The record fingerprint under a strategy; `default_` gives fingerprint(game).
    static int64_t fingerprint(const ChessGame& game, DedupStrategy strategy);
    // The fingerprint of a parsed game; equals the record fingerprint of the same game.
    static int64_t fingerprint(const PartialGame& game, DedupStrategy strategy);
    // Players and date only.
    static int64_t playerDateFingerprint(const ChessGame& game);
    static int64_t playerDateFingerprint(std::string_view white, std::string_view black, Instant date);

    // "yyyymmdd" of the instant's UTC day.
    static std::string normalizeDate(Instant date);
    // Numerals of a date header: the first 8, or the first 4 and "0000", or "00000000".
    static std::string normalizeDateString(std::optional<std::string_view> date);

    // Building blocks, exposed for tests.
    static std::string nameText(std::string_view text);
    static std::string moveText(std::string_view san);  // "" for tokens that are not moves
    static std::string startFEN(std::string_view pgn);
};

}  // namespace velmora
