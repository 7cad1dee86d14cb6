#include "engine/EngineUtilities.h"

#include <cstdio>

#include <QString>

#include "engine/EngineText.h"

namespace velmora {

std::string_view rawValue(AnalysisErrorSeverity severity) {
    switch (severity) {
    case AnalysisErrorSeverity::inaccuracy: return "inaccuracy";
    case AnalysisErrorSeverity::mistake: return "mistake";
    case AnalysisErrorSeverity::blunder: return "blunder";
    }
    return "inaccuracy";
}

std::optional<AnalysisErrorSeverity> analysisErrorSeverityFromRaw(std::string_view raw) {
    if (raw == "inaccuracy") return AnalysisErrorSeverity::inaccuracy;
    if (raw == "mistake") return AnalysisErrorSeverity::mistake;
    if (raw == "blunder") return AnalysisErrorSeverity::blunder;
    return std::nullopt;
}

namespace EngineIdentity {

std::optional<std::string> storageIdentifier(const EngineConfig* config) {
    if (!config) return std::nullopt;
    std::string tag(enginetext::trimWhitespaceAndNewlines(config->repertoireTag()));
    if (tag.empty()) return std::nullopt;
    return tag;
}

std::string normalizedIdentifier(const std::optional<std::string>& name) {
    if (!name) return {};
    const auto trimmed = enginetext::trimWhitespaceAndNewlines(*name);
    if (trimmed.empty()) return {};
    std::string lower = enginetext::asciiLower(trimmed);
    std::string text;
    for (char c : lower)
        if (c != '-' && c != '_' && c != ' ') text += c;
    if (enginetext::startsWith(text, "lc0") || enginetext::startsWith(text, "leelachesszero") || text == "leela")
        return "lc0";
    if (enginetext::startsWith(text, "stockfish")) return "stockfish";
    return text;
}

bool matches(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    const auto x = normalizedIdentifier(a);
    const auto y = normalizedIdentifier(b);
    return !x.empty() && !y.empty() && x == y;
}

} // namespace EngineIdentity

namespace EngineEvalFormatter {

std::optional<std::string> formatWhiteCentricWDL(const AnalysisWDL& wdl, ChessColor sideToMove) {
    const double total = static_cast<double>(wdl.wins()) + static_cast<double>(wdl.draws()) + static_cast<double>(wdl.losses());
    if (total == 0) return std::nullopt;
    const double white = static_cast<double>(sideToMove == ChessColor::white ? wdl.wins() : wdl.losses());
    const double black = static_cast<double>(sideToMove == ChessColor::white ? wdl.losses() : wdl.wins());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "W%.1f/D%.1f/B%.1f", white * 100 / total,
                  static_cast<double>(wdl.draws()) * 100 / total, black * 100 / total);
    return std::string(buffer);
}

std::string extractShortEngineName(const std::string& name) {
    using enginetext::contains;
    const std::string lower = enginetext::asciiLower(name);
    if (contains(lower, "leela") || contains(lower, "lc0")) {
        if (contains(lower, "t4")) return "lc0-t4";
        if (contains(lower, "t5")) return "lc0-t5";
        if (contains(lower, "t2")) return "lc0-t2";
        return "lc0";
    }
    if (contains(lower, "stockfish") || contains(lower, "sf")) {
        if (contains(lower, "16")) return "sf16";
        if (contains(lower, "15")) return "sf15";
        if (contains(lower, "14")) return "sf14";
        return "sf";
    }
    if (contains(lower, "komodo")) return "komo";
    if (contains(lower, "hazard")) return "hzd";
    if (contains(lower, "ethereal")) return "eth";
    const auto start = name.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const auto end = name.find_first_of(" \t", start);
    const std::string word = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Counted in characters, not bytes.
    const std::u32string wide = QString::fromStdString(word).toStdU32String();
    if (wide.size() > 5) return QString::fromStdU32String(wide.substr(0, 3)).toStdString();
    return word;
}

std::string formatScore(const EngineScore& score) {
    if (score.kind == EngineScore::Kind::mate)
        return score.value >= 1 ? "M+" + std::to_string(score.value) : "M" + std::to_string(score.value);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%+.2f", static_cast<double>(score.value) / 100.0);
    return buffer;
}

std::string formatEngineEvalComment(const std::string& engineName, const EngineScore& score,
                                    const std::optional<AnalysisWDL>& wdl, std::optional<ChessColor> sideToMove) {
    std::string text = " " + extractShortEngineName(engineName) + " " + formatScore(score);
    if (wdl && sideToMove)
        if (auto part = formatWhiteCentricWDL(*wdl, *sideToMove)) text += " " + *part;
    return text + " ";
}

} // namespace EngineEvalFormatter

namespace AnalysisErrorClassifier {

std::optional<AnalysisErrorSeverity> classify(std::int64_t lossCp, std::optional<std::int64_t> best,
                                              std::optional<std::int64_t> played, const AnalysisErrorThresholds& t) {
    if (lossCp <= 0) return std::nullopt;
    const bool decided =
        best && played &&
        ((t.ignoreWinningCp >= 1 && *best >= t.ignoreWinningCp && *played >= t.ignoreWinningCp) ||
         (t.ignoreLosingCp >= 1 && *best <= -t.ignoreLosingCp && *played <= -t.ignoreLosingCp));
    if (lossCp >= t.blunderCp) return AnalysisErrorSeverity::blunder;
    if (lossCp >= t.mistakeCp) return AnalysisErrorSeverity::mistake;
    if (!decided && lossCp >= t.inaccuracyCp) return AnalysisErrorSeverity::inaccuracy;
    return std::nullopt;
}

} // namespace AnalysisErrorClassifier

} // namespace velmora
