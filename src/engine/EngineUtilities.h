#pragma once
// Stateless helpers the engine features share: engine identity, evaluation comment text and the
// classification of a move's centipawn loss. (A move's UCI text is ChessMove::uciString().)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/ChessTypes.h"
#include "engine/AnalysisModels.h"
#include "engine/EngineConfig.h"
#include "engine/EnginePVLine.h"

namespace velmora {

enum class AnalysisErrorSeverity { inaccuracy, mistake, blunder };
std::string_view rawValue(AnalysisErrorSeverity severity);
std::optional<AnalysisErrorSeverity> analysisErrorSeverityFromRaw(std::string_view raw);

struct AnalysisErrorThresholds {
    std::int64_t inaccuracyCp;
    std::int64_t mistakeCp;
    std::int64_t blunderCp;
    std::int64_t ignoreWinningCp;
    std::int64_t ignoreLosingCp;
};

namespace EngineIdentity {
// The trimmed repertoire tag of a configuration; nothing when there is none.
std::optional<std::string> storageIdentifier(const EngineConfig* config);
// The engine family ("lc0", "stockfish") or the normalised name; empty when there is none.
std::string normalizedIdentifier(const std::optional<std::string>& name);
bool matches(const std::optional<std::string>& a, const std::optional<std::string>& b);
} // namespace EngineIdentity

namespace EngineEvalFormatter {
// "W45.0/D40.0/B15.0" from White's side; nothing when the three numbers sum to zero.
std::optional<std::string> formatWhiteCentricWDL(const AnalysisWDL& wdl, ChessColor sideToMove);
// " sf16 +0.35 W45.0/D40.0/B15.0 ": blanks around it so it sits inside comment braces.
std::string formatEngineEvalComment(const std::string& engineName, const EngineScore& score,
                                    const std::optional<AnalysisWDL>& wdl, std::optional<ChessColor> sideToMove);
std::string extractShortEngineName(const std::string& name);
std::string formatScore(const EngineScore& score);
} // namespace EngineEvalFormatter

namespace AnalysisErrorClassifier {
std::optional<AnalysisErrorSeverity> classify(std::int64_t lossCp, std::optional<std::int64_t> bestMoverCp,
                                              std::optional<std::int64_t> playedMoverCp,
                                              const AnalysisErrorThresholds& thresholds);
} // namespace AnalysisErrorClassifier

} // namespace velmora
