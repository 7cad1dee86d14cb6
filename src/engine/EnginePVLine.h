#pragma once
// What the analysis shows of a search: one principal variation with its score and search figures,
// the score itself (White's point of view), and the identity of the engine that runs it. Plain
// values, copied freely.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chess/ChessTypes.h"
#include "chess/Coding.h"
#include "engine/AnalysisModels.h"

namespace velmora {

// An evaluation from White's point of view: centipawns or moves (not plies) to mate; positive
// favours White. Bound markers are not kept.
struct EngineScore {
    enum class Kind { cp, mate };
    Kind kind = Kind::cp;
    std::int64_t value = 0;
    static EngineScore cp(std::int64_t v) { return {Kind::cp, v}; }
    static EngineScore mate(std::int64_t v) { return {Kind::mate, v}; }
    // "+0.35" (centipawns / 100, "%+.2f", never localised); "M3" for a mate either way: the side
    // that mates is told by colour only.
    std::string text() const;
    bool operator==(const EngineScore&) const = default;
};

// One shown principal variation. Its identity is the engine's multi-PV index; equality takes every
// field, lastUpdated included, so a rebuilt line always counts as changed.
struct EnginePVLine {
    std::int64_t multipv = 1;
    std::int64_t depth = 0;
    std::optional<std::int64_t> seldepth;
    EngineScore score;
    std::vector<std::string> pv;                  // SAN, or UCI when no SAN was available
    std::optional<std::vector<std::string>> uci;  // UCI moves
    std::optional<std::int64_t> nodes;
    std::optional<std::int64_t> nps;
    std::optional<std::int64_t> tbhits;
    std::optional<AnalysisWDL> wdl;  // as the engine reported it: the side to move's view
    Instant lastUpdated{};

    std::int64_t id() const { return multipv; }
    bool operator==(const EnginePVLine&) const = default;
};

// The engine behind the analysis. Coded as {"name", "version"?, "author"?, "hashMB"?}; other keys
// are ignored when reading.
struct EngineMetadata {
    std::string name = "Engine";
    std::optional<std::string> version;
    std::optional<std::string> author;
    std::optional<std::int64_t> hashMB;

    JSON toJSON() const;
    // Throws DecodingError: keyNotFound without "name", typeMismatch for a key of the wrong type
    // (or a value that is no object).
    static EngineMetadata fromJSON(const JSON& json);
    bool operator==(const EngineMetadata&) const = default;
};

// The moves of a line numbered from the analysed position: "1. e4 e5 2. Nf3" with White to move,
// "12... Nf6 13. Bg5" with Black to move; empty for no moves.
std::string formattedPVWithMoveNumbers(const std::vector<std::string>& pv, std::int64_t startMove, ChessColor startColor);

} // namespace velmora
