#include "pgn/ECOClassifier.h"

#include "pgn/ECODatabase.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace velmora {

namespace {

std::string joinMoves(const std::vector<std::string>& moves, std::size_t count) {
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) key.push_back(' ');
        key.append(moves[i]);
    }
    return key;
}

struct ClassicalTable {
    std::unordered_map<std::string, ECOClassifier::ECOOpening> lines;
    std::size_t maxDepth = 0;
};

const ClassicalTable& table() {
    static const ClassicalTable instance = [] {
        ClassicalTable t;
        // The shortest line of each code; the first listed wins a tie.
        std::map<std::string, ECOClassifier::ECOOpening> byCode;
        for (const DetailedOpening& o : ECODatabase::shared().openings()) {
            std::vector<std::string> moves = o.moveList();
            if (moves.empty()) continue;
            for (auto& m : moves) m = ECODatabase::normalizeMove(m);
            auto it = byCode.find(o.ecoCode);
            if (it != byCode.end() && it->second.moves.size() <= moves.size()) continue;
            const auto ply = static_cast<std::int64_t>(moves.size());
            byCode[o.ecoCode] = ECOClassifier::ECOOpening{o.ecoCode, o.name, std::move(moves), ply};
        }
        for (auto& [code, opening] : byCode) {
            t.maxDepth = std::max(t.maxDepth, opening.moves.size());
            std::string key = joinMoves(opening.moves, opening.moves.size());
            t.lines.try_emplace(std::move(key), std::move(opening));
        }
        return t;
    }();
    return instance;
}

}  // namespace

std::optional<ECOClassifier::ECOOpening> ECOClassifier::classify(const std::vector<std::string>& moves) {
    if (moves.empty()) return std::nullopt;
    const ClassicalTable& t = table();
    std::vector<std::string> normalized;
    const std::size_t limit = std::min(moves.size(), t.maxDepth);
    normalized.reserve(limit);
    for (std::size_t i = 0; i < limit; ++i) normalized.push_back(ECODatabase::normalizeMove(moves[i]));
    for (std::size_t length = limit; length >= 1; --length) {
        auto it = t.lines.find(joinMoves(normalized, length));
        if (it != t.lines.end()) return it->second;
    }
    return std::nullopt;
}

}  // namespace velmora
