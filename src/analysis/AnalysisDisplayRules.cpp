#include "analysis/AnalysisDisplayRules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "chess/ChessBoard.h"
#include "chess/ChessError.h"

namespace velmora::AnalysisDisplayRules {

namespace {

std::vector<std::string_view> fenFields(std::string_view fen) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < fen.size()) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < fen.size() && fen[i] != ' ') ++i;
        if (i > start) fields.push_back(fen.substr(start, i - start));
    }
    return fields;
}

int promotionRank(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'q': return 4;
    case 'r': return 3;
    case 'b': return 2;
    case 'n': return 1;
    default: return 0;
    }
}

// Which of two lines the promotion rule prefers: true for a, false for b, none when it says nothing.
std::optional<bool> promotionPreference(const PVLine& a, const PVLine& b) {
    if (a.uciMoves.empty() || b.uciMoves.empty()) return std::nullopt;
    const std::string& ma = a.uciMoves.front();
    const std::string& mb = b.uciMoves.front();
    if (ma.size() != 5 || mb.size() != 5 || ma.compare(0, 4, mb, 0, 4) != 0) return std::nullopt;
    const int ra = promotionRank(ma[4]);
    const int rb = promotionRank(mb[4]);
    if (ra == 0 || rb == 0 || ra == rb) return std::nullopt;
    return ra > rb;
}

bool bothBeyond(const AnalysisScore& a, const AnalysisScore& b, std::int64_t limit) {
    if (a.kind() != AnalysisScore::Kind::centipawns || b.kind() != AnalysisScore::Kind::centipawns) return false;
    return (a.value() >= limit && b.value() >= limit) || (a.value() <= -limit && b.value() <= -limit);
}

std::int64_t filterValue(const AnalysisScore& score) {
    if (score.kind() == AnalysisScore::Kind::centipawns) return score.value();
    const std::int64_t n = score.value();
    return n >= 1 ? 32000 - 100 * n : -32000 - 100 * std::llabs(n);
}

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <typename T>
void combineOptional(std::size_t& seed, const std::optional<T>& value) {
    combine(seed, value.has_value());
    if (value) combine(seed, std::hash<T>{}(*value));
}

} // namespace

std::string displayCandidateRootMoveKey(const PVLine& line) {
    if (!line.uciMoves.empty() && !line.uciMoves.front().empty()) return "uci:" + line.uciMoves.front();
    if (!line.sanMoves.empty() && !line.sanMoves.front().empty()) return "san:" + line.sanMoves.front();
    return "slot:" + std::to_string(line.id);
}

std::optional<int> compareExpectedWDL(const std::optional<AnalysisWDL>& a, const std::optional<AnalysisWDL>& b) {
    if (!a || !b) return std::nullopt;
    const __int128 ta = static_cast<__int128>(a->wins()) + a->draws() + a->losses();
    const __int128 tb = static_cast<__int128>(b->wins()) + b->draws() + b->losses();
    if (ta == 0 || tb == 0) return 0;
    const __int128 left = (2 * static_cast<__int128>(a->wins()) + a->draws()) * tb;
    const __int128 right = (2 * static_cast<__int128>(b->wins()) + b->draws()) * ta;
    if (left > right) return 1;
    if (left < right) return -1;
    return 0;
}

bool isLc0LikeEngineName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("lc0") != std::string::npos || lower.find("leela") != std::string::npos;
}

std::int64_t scoreKey(const AnalysisScore& score) {
    if (score.kind() == AnalysisScore::Kind::centipawns) return score.value();
    return score.value() > 0 ? 30000 - score.value() : -30000 - score.value();
}

std::int64_t scoreKey(const EngineScore& score) {
    if (score.kind == EngineScore::Kind::cp) return score.value;
    return score.value > 0 ? 30000 - score.value : -score.value - 30000;
}

std::vector<PVLine> topDisplayCandidateLines(const std::vector<PVLine>& lines, int intendedCount, bool sortByScore,
                                             std::string_view engineName) {
    if (lines.empty()) return {};
    const bool lc0 = isLc0LikeEngineName(engineName);
    std::vector<PVLine> ordered = lines;
    if (sortByScore) {
        std::stable_sort(ordered.begin(), ordered.end(), [lc0](const PVLine& a, const PVLine& b) {
            const auto preference = promotionPreference(a, b);
            if (preference) {
                if (auto wdl = compareExpectedWDL(a.wdl, b.wdl)) {
                    if (*wdl != 0) return *wdl > 0;
                    return *preference;
                }
                if (lc0 && (bothBeyond(a.score, b.score, 5000))) return *preference;
            }
            const std::int64_t ka = scoreKey(a.score);
            const std::int64_t kb = scoreKey(b.score);
            if (ka != kb) return ka > kb;
            if (preference) return *preference;
            return a.id < b.id;
        });
    } else {
        std::stable_sort(ordered.begin(), ordered.end(), [](const PVLine& a, const PVLine& b) { return a.id < b.id; });
    }
    const std::size_t wanted = static_cast<std::size_t>(std::max(1, intendedCount));
    std::vector<PVLine> taken;
    std::set<std::string> keys;
    for (auto& line : ordered) {
        if (taken.size() >= wanted) break;
        if (keys.insert(displayCandidateRootMoveKey(line)).second) taken.push_back(std::move(line));
    }
    return taken;
}

std::vector<PVLine> filterPVLinesForCentipawnThreshold(const std::vector<PVLine>& lines, int threshold) {
    if (threshold < 0 || threshold > 9998 || lines.empty()) return lines;
    std::int64_t best = filterValue(lines.front().score);
    for (const auto& line : lines) best = std::max(best, filterValue(line.score));
    std::vector<PVLine> kept;
    for (const auto& line : lines)
        if (best - filterValue(line.score) <= threshold) kept.push_back(line);
    if (kept.empty()) kept.push_back(lines.front());
    return kept;
}

std::map<std::string, PVLine> updatedDistinctRootCache(const std::map<std::string, PVLine>& existing,
                                                       const std::vector<PVLine>& incoming,
                                                       std::int64_t minimumNodesForRetainedLines) {
    std::set<std::string> incomingKeys;
    for (const auto& line : incoming) incomingKeys.insert(displayCandidateRootMoveKey(line));
    std::map<std::string, PVLine> result;
    for (const auto& [key, line] : existing)
        if (minimumNodesForRetainedLines <= 0 || incomingKeys.count(key) ||
            line.nodes.value_or(0) >= minimumNodesForRetainedLines)
            result.emplace(key, line);
    for (const auto& line : incoming)
        if (!line.uciMoves.empty() || !line.sanMoves.empty()) result.insert_or_assign(displayCandidateRootMoveKey(line), line);
    return result;
}

std::size_t filterCacheLinesHash(const std::vector<PVLine>& lines) {
    std::size_t seed = lines.size();
    std::hash<std::string> text;
    for (const auto& line : lines) {
        combine(seed, std::hash<std::int64_t>{}(line.id));
        combine(seed, std::hash<std::int64_t>{}(line.depth));
        combineOptional(seed, line.selectiveDepth);
        combine(seed, static_cast<std::size_t>(line.score.kind()));
        combine(seed, std::hash<std::int64_t>{}(line.score.value()));
        combine(seed, static_cast<std::size_t>(line.score.bound()));
        combine(seed, line.uciMoves.size());
        for (const auto& move : line.uciMoves) combine(seed, text(move));
        combine(seed, line.sanMoves.size());
        for (const auto& move : line.sanMoves) combine(seed, text(move));
        combineOptional(seed, line.tablebaseHits);
        combine(seed, line.wdl.has_value());
        if (line.wdl) {
            combine(seed, std::hash<std::int64_t>{}(line.wdl->wins()));
            combine(seed, std::hash<std::int64_t>{}(line.wdl->draws()));
            combine(seed, std::hash<std::int64_t>{}(line.wdl->losses()));
        }
    }
    return seed;
}

std::optional<EnginePVLine> displayLine(const PVLine& line, ChessColor sideToMove, Instant now) {
    if (line.uciMoves.empty() && line.sanMoves.empty()) return std::nullopt;
    const std::int64_t sign = sideToMove == ChessColor::black ? -1 : 1;
    EnginePVLine shown;
    shown.multipv = line.id;
    shown.depth = line.depth;
    shown.seldepth = line.selectiveDepth;
    shown.score = line.score.kind() == AnalysisScore::Kind::mate ? EngineScore::mate(sign * line.score.value())
                                                                 : EngineScore::cp(sign * line.score.value());
    shown.pv = line.sanMoves.empty() ? line.uciMoves : line.sanMoves;
    shown.uci = line.uciMoves;
    shown.nodes = line.nodes;
    shown.nps = line.nodesPerSecond;
    shown.tbhits = line.tablebaseHits;
    shown.wdl = line.wdl;
    shown.lastUpdated = now;
    return shown;
}

void orderDisplayLines(std::vector<EnginePVLine>& lines, ChessColor sideToMove, bool sortByScore) {
    if (!sortByScore) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const EnginePVLine& a, const EnginePVLine& b) { return a.multipv < b.multipv; });
        return;
    }
    const bool white = sideToMove == ChessColor::white;
    std::stable_sort(lines.begin(), lines.end(), [white](const EnginePVLine& a, const EnginePVLine& b) {
        const std::int64_t ka = scoreKey(a.score);
        const std::int64_t kb = scoreKey(b.score);
        return white ? ka > kb : ka < kb;
    });
}

std::vector<EnginePVLine> buildDisplayLines(const std::vector<PVLine>& candidates, int threshold, ChessColor sideToMove,
                                            bool sortByScore, Instant now) {
    std::vector<EnginePVLine> shown;
    for (const auto& line : filterPVLinesForCentipawnThreshold(candidates, threshold))
        if (auto converted = displayLine(line, sideToMove, now)) shown.push_back(std::move(*converted));
    orderDisplayLines(shown, sideToMove, sortByScore);
    return shown;
}

std::vector<EnginePVLine> applyUIFiltering(const std::vector<EnginePVLine>& lines, int threshold,
                                           ChessColor activeColor) {
    std::optional<std::int64_t> best;
    for (const auto& line : lines) {
        if (line.score.kind != EngineScore::Kind::cp) continue;
        if (!best) best = line.score.value;
        else best = activeColor == ChessColor::white ? std::max(*best, line.score.value) : std::min(*best, line.score.value);
    }
    if (!best) return lines;
    std::vector<EnginePVLine> kept;
    for (const auto& line : lines)
        if (line.score.kind == EngineScore::Kind::mate || std::llabs(line.score.value - *best) <= threshold)
            kept.push_back(line);
    return kept;
}

int filteredCount(const std::vector<EnginePVLine>& lines, int intended, int threshold, ChessColor activeColor) {
    const int available = std::min(static_cast<int>(lines.size()), intended);
    if (threshold < 0 || threshold >= 9999) return std::max(available, 0);
    std::vector<EnginePVLine> ordered = lines;
    orderDisplayLines(ordered, activeColor, false);
    if (intended < static_cast<int>(ordered.size())) ordered.resize(static_cast<std::size_t>(std::max(intended, 0)));
    return static_cast<int>(applyUIFiltering(ordered, threshold, activeColor).size());
}

bool displayedPVLinesChanged(const std::vector<EnginePVLine>& oldLines, const std::vector<EnginePVLine>& newLines) {
    if (oldLines.size() != newLines.size()) return true;
    for (std::size_t i = 0; i < oldLines.size(); ++i) {
        const auto& a = oldLines[i];
        const auto& b = newLines[i];
        if (a.multipv != b.multipv || a.depth != b.depth || a.seldepth != b.seldepth || !(a.score == b.score) ||
            a.pv != b.pv || a.uci != b.uci || a.tbhits != b.tbhits || a.wdl != b.wdl)
            return true;
    }
    return false;
}

std::string positionKey(std::string_view fen) {
    const auto fields = fenFields(fen);
    if (fields.size() < 4) return std::string(fen);
    std::string key;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i) key += ' ';
        key += fields[i];
    }
    return key;
}

bool fensMatchIgnoringCounters(std::string_view a, std::string_view b) {
    const auto fa = fenFields(a);
    const auto fb = fenFields(b);
    if (fa.size() < 4 || fb.size() < 4) return a == b;
    return std::equal(fa.begin(), fa.begin() + 4, fb.begin());
}

std::set<std::string> legalFirstMoves(std::string_view fen) {
    std::set<std::string> moves;
    try {
        const ChessBoard board(fen);
        for (const auto& move : board.getLegalMoves(board.currentPlayer())) {
            std::string text = move.from.notation() + move.to.notation();
            if (move.specialType && move.specialType->isPromotion()) text += pieceLetter(move.specialType->promotionPiece);
            moves.insert(std::move(text));
        }
    } catch (const std::exception&) {
        moves.clear();
    }
    return moves;
}

bool isDuplicateReport(const UCIAnalysisState& previous, const UCIAnalysisState& next) {
    if (previous.isSearching != next.isSearching) return false;
    if (std::llabs(previous.currentDepth.value_or(0) - next.currentDepth.value_or(0)) > 1) return false;
    if (previous.lines.size() != next.lines.size()) return false;
    auto byId = [](const UCIAnalysisState& state) {
        std::vector<const PVLine*> lines;
        for (const auto& line : state.lines) lines.push_back(&line);
        std::stable_sort(lines.begin(), lines.end(), [](const PVLine* a, const PVLine* b) { return a->id < b->id; });
        return lines;
    };
    const auto a = byId(previous);
    const auto b = byId(next);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const PVLine& x = *a[i];
        const PVLine& y = *b[i];
        if (x.id != y.id || x.uciMoves != y.uciMoves || x.wdl != y.wdl) return false;
        // The driver finishes the SAN of a long line in the background and publishes it with
        // nothing else changed; dropping that report would leave the shown line cut short.
        if (x.sanMoves != y.sanMoves) return false;
        if (x.score.kind() != y.score.kind()) return false;
        if (x.score.kind() == AnalysisScore::Kind::centipawns) {
            if (std::llabs(x.score.value() - y.score.value()) >= 5) return false;
        } else if (x.score.value() != y.score.value() || x.score.bound() != y.score.bound()) {
            return false;
        }
    }
    return true;
}

std::int64_t chipValue(const EngineScore& score) {
    if (score.kind == EngineScore::Kind::cp) return score.value;
    return score.value > 0 ? 30000 - 100 * score.value : -(30000 + 100 * std::llabs(score.value));
}

} // namespace velmora::AnalysisDisplayRules
