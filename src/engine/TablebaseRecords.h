#pragma once
// The endgame tablebase's answer for one position and its moves, read from the online service's
// JSON, and the display form of one move (result label, distance to mate, the DTM order).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "chess/Coding.h"

namespace velmora {

// The service's category: "win" and "loss" (any letter case) are themselves, every other text
// ("draw", "cursed-win", "unknown", none) counts as a draw.
enum class TablebaseOutcome { win, draw, loss };
TablebaseOutcome tablebaseOutcomeFromCategory(const std::optional<std::string>& category);

struct TablebaseMove {
    std::string uci;  // never empty
    std::optional<std::string> san;
    TablebaseOutcome outcome = TablebaseOutcome::draw;  // as the service gives it for the move
    std::optional<std::int64_t> dtz;
    std::optional<std::int64_t> preciseDtz;
    std::optional<std::int64_t> dtm;
    bool zeroing = false;
    bool conversion = false;
    bool checkmate = false;  // the move mates
    bool stalemate = false;
    bool operator==(const TablebaseMove&) const = default;
};

struct TablebaseProbe {
    TablebaseOutcome outcome = TablebaseOutcome::draw;  // the position's, for the side to move
    std::optional<std::int64_t> dtz;
    std::optional<std::int64_t> preciseDtz;
    std::optional<std::int64_t> dtm;
    bool checkmate = false;
    bool stalemate = false;
    bool insufficientMaterial = false;
    std::vector<TablebaseMove> moves;  // in the service's order

    // The service's answer ("category", "dtz", "precise_dtz", "dtm", "checkmate", "stalemate",
    // "insufficient_material", "moves" with "uci", "san", "category", ...). Moves without a UCI text
    // are dropped; null numbers are absent. Throws DecodingError for a value of the wrong type.
    static TablebaseProbe fromServiceJSON(const JSON& json);
    bool operator==(const TablebaseProbe&) const = default;
};

// The verdict the analysis publishes for its position, from the side to move's point of view.
struct TablebaseResult {
    TablebaseOutcome outcome = TablebaseOutcome::draw;
    std::optional<std::int64_t> dtm;
    bool operator==(const TablebaseResult&) const = default;
};

// Asks the tablebase about a FEN; none when it has no answer (or no tablebase is connected).
using TablebaseProber = std::function<QCoro::Task<std::optional<TablebaseProbe>>(std::string fen)>;

// One move of a probe as the tablebase moves list shows it; its identity is the move's UCI text.
struct TablebaseMovePresentation {
    TablebaseMove move;

    const std::string& id() const { return move.uci; }
    // Half-moves to mate including the listed move: none for a draw or a move without DTM, 1 for
    // a mating move, else |DTM| + 1.
    std::optional<std::int64_t> distance() const;
    // "Win · DTM: 12", "Loss · DTM: unavailable", "Draw · DTM —".
    std::string label() const;

    // One row per move of the probe: in the probe's order, or (sorted) losses first with the
    // shortest distance first, then draws, then wins with the longest distance first; rows without
    // a distance after those with one; ties in the probe's order.
    static std::vector<TablebaseMovePresentation> rows(const TablebaseProbe& probe, bool sortedByDTM);
    bool operator==(const TablebaseMovePresentation&) const = default;
};

} // namespace velmora
