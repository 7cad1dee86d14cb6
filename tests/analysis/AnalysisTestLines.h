#pragma once
// Small builders of engine lines and reports for the analysis tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/AnalysisRecords.h"
#include "engine/AnalysisModels.h"

namespace velmora::test {

inline PVLine cpLine(std::int64_t id, std::int64_t cp, std::vector<std::string> uci = {"e2e4"},
                     std::optional<std::int64_t> nodes = std::nullopt) {
    PVLine line;
    line.id = id;
    line.depth = 10;
    line.score = AnalysisScore::centipawns(cp);
    line.uciMoves = std::move(uci);
    line.nodes = nodes;
    return line;
}

inline PVLine mateLine(std::int64_t id, std::int64_t moves, std::vector<std::string> uci = {"e2e4"}) {
    PVLine line = cpLine(id, 0, std::move(uci));
    line.score = AnalysisScore::mate(moves);
    return line;
}

inline PVLine withWDL(PVLine line, std::int64_t w, std::int64_t d, std::int64_t l) {
    line.wdl = AnalysisWDL::make(w, d, l);
    return line;
}

inline EnginePVLine shownLine(std::int64_t multipv, EngineScore score, std::vector<std::string> uci = {"e2e4"}) {
    EnginePVLine line;
    line.multipv = multipv;
    line.depth = 10;
    line.score = score;
    line.pv = uci;
    line.uci = uci;
    return line;
}

inline UCIAnalysisState report(std::vector<PVLine> lines, std::int64_t depth = 10, bool searching = true) {
    UCIAnalysisState state;
    state.lines = std::move(lines);
    state.currentDepth = depth;
    state.isSearching = searching;
    return state;
}

inline std::vector<std::int64_t> ids(const std::vector<PVLine>& lines) {
    std::vector<std::int64_t> out;
    for (const auto& line : lines) out.push_back(line.id);
    return out;
}

} // namespace velmora::test
