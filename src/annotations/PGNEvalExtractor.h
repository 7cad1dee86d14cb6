#pragma once

#include "model/MoveErrorType.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// One evaluation of one mainline ply, read from a comment.
struct PGNEvalData {
    std::int64_t evalCp = 0; // sign as written; a mate is a large value derived from its distance
    std::optional<std::int64_t> mateIn;
    std::optional<std::string> engineName;
    std::optional<std::int64_t> lossCp;
    std::optional<std::int64_t> movetimeSeconds;
    std::optional<std::string> bestMoveSan;
    std::optional<std::string> bestEvalString;
    std::optional<std::string> wdlString;

    // "+0.35" / "-1.20", or "+M3" / "-M2" for a mate.
    std::string evalString() const;

    friend bool operator==(const PGNEvalData&, const PGNEvalData&) = default;
};

struct PGNAnalysisMetadata {
    std::optional<std::string> engineName;
    std::optional<std::int64_t> movetimeSeconds;
    std::optional<std::int64_t> depthValue;

    friend bool operator==(const PGNAnalysisMetadata&, const PGNAnalysisMetadata&) = default;
};

// Reads engine evaluations, analysis metadata and error classifications out of a game's comments.
class PGNEvalExtractor {
public:
    using Ply = std::int64_t;

    PGNEvalExtractor() = delete;

    static constexpr std::int64_t inferredMateBases[2] = {32000, 30000};

    static std::map<Ply, PGNEvalData> extractEvalsFromPGN(std::string_view pgn);
    static std::optional<PGNAnalysisMetadata> extractAnalysisMetadata(std::string_view pgn);
    static std::vector<std::pair<Ply, MoveErrorType>> errorPliesWithClassification(std::string_view pgn);
    static std::set<std::string> extractEngineNames(std::string_view pgn);

    static std::optional<PGNEvalData> parseAnalysisComment(std::string_view comment);
    static std::optional<PGNEvalData> parseEvalDirective(std::string_view comment,
                                                         const std::optional<PGNAnalysisMetadata>& fallbackMetadata);
    static std::optional<PGNAnalysisMetadata> parseIntroComment(std::string_view text);
    static std::optional<std::string> extractWhiteCentricWDL(std::string_view text);
    static std::optional<std::int64_t> inferMateIn(std::int64_t centipawns);
};

} // namespace velmora
