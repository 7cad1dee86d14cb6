#include "engine/TablebaseRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velmora {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

[[noreturn]] void mismatch(const std::string& key, const char* wanted) {
    throw DecodingError(DecodingError::Kind::typeMismatch, "Expected " + std::string(wanted) + " for key \"" + key + "\"");
}

const JSON* present(const JSON& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::int64_t> number(const JSON& object, const char* key) {
    const JSON* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) mismatch(key, "an integer");
    return value->get<std::int64_t>();
}

std::optional<std::string> text(const JSON& object, const char* key) {
    const JSON* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) mismatch(key, "a string");
    return value->get<std::string>();
}

bool flag(const JSON& object, const char* key) {
    const JSON* value = present(object, key);
    if (!value) return false;
    if (!value->is_boolean()) mismatch(key, "a Boolean");
    return value->get<bool>();
}

int categoryRank(TablebaseOutcome outcome) {
    switch (outcome) {
    case TablebaseOutcome::loss: return 0;
    case TablebaseOutcome::draw: return 1;
    case TablebaseOutcome::win: return 2;
    }
    return 1;
}

std::uint64_t magnitude(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

} // namespace

TablebaseOutcome tablebaseOutcomeFromCategory(const std::optional<std::string>& category) {
    if (!category) return TablebaseOutcome::draw;
    const std::string name = lowered(*category);
    if (name == "win") return TablebaseOutcome::win;
    if (name == "loss") return TablebaseOutcome::loss;
    return TablebaseOutcome::draw;
}

TablebaseProbe TablebaseProbe::fromServiceJSON(const JSON& json) {
    if (!json.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "Expected an object for a tablebase answer");
    TablebaseProbe probe;
    probe.outcome = tablebaseOutcomeFromCategory(text(json, "category"));
    probe.dtz = number(json, "dtz");
    probe.preciseDtz = number(json, "precise_dtz");
    probe.dtm = number(json, "dtm");
    probe.checkmate = flag(json, "checkmate");
    probe.stalemate = flag(json, "stalemate");
    probe.insufficientMaterial = flag(json, "insufficient_material");
    if (const JSON* moves = present(json, "moves")) {
        if (!moves->is_array()) mismatch("moves", "an array");
        for (const JSON& entry : *moves) {
            if (!entry.is_object()) mismatch("moves", "an array of objects");
            TablebaseMove move;
            move.uci = text(entry, "uci").value_or("");
            if (move.uci.empty()) continue;
            move.san = text(entry, "san");
            move.outcome = tablebaseOutcomeFromCategory(text(entry, "category"));
            move.dtz = number(entry, "dtz");
            move.preciseDtz = number(entry, "precise_dtz");
            move.dtm = number(entry, "dtm");
            move.zeroing = flag(entry, "zeroing");
            move.conversion = flag(entry, "conversion");
            move.checkmate = flag(entry, "checkmate");
            move.stalemate = flag(entry, "stalemate");
            probe.moves.push_back(std::move(move));
        }
    }
    return probe;
}

std::optional<std::int64_t> TablebaseMovePresentation::distance() const {
    if (move.outcome == TablebaseOutcome::draw) return std::nullopt;
    if (move.checkmate) return 1;
    if (!move.dtm) return std::nullopt;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude(*move.dtm), INT64_MAX - 1)) + 1;
}

std::string TablebaseMovePresentation::label() const {
    if (move.outcome == TablebaseOutcome::draw) return "Draw \u00B7 DTM \u2014";
    const auto shown = distance();
    const std::string value = shown ? std::to_string(*shown) : std::string("unavailable");
    return std::string(move.outcome == TablebaseOutcome::win ? "Win" : "Loss") + " \u00B7 DTM: " + value;
}

std::vector<TablebaseMovePresentation> TablebaseMovePresentation::rows(const TablebaseProbe& probe, bool sortedByDTM) {
    std::vector<TablebaseMovePresentation> rows;
    rows.reserve(probe.moves.size());
    for (const TablebaseMove& move : probe.moves) rows.push_back({move});
    if (!sortedByDTM) return rows;
    std::stable_sort(rows.begin(), rows.end(), [](const TablebaseMovePresentation& a, const TablebaseMovePresentation& b) {
        const int ra = categoryRank(a.move.outcome), rb = categoryRank(b.move.outcome);
        if (ra != rb) return ra < rb;
        const auto da = a.distance(), db = b.distance();
        if (da.has_value() != db.has_value()) return da.has_value();
        if (!da || *da == *db) return false;
        return a.move.outcome == TablebaseOutcome::loss ? *da < *db : *da > *db;
    });
    return rows;
}

} // namespace velmora
