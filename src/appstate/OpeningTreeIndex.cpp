#include "appstate/OpeningTreeIndex.h"

namespace velmora::OpeningTreeRanking {
namespace {

// The non-empty space-separated fields of a FEN, at most `limit`.
std::vector<std::string_view> fields(std::string_view fen, std::size_t limit) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < fen.size() && out.size() < limit) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < fen.size() && fen[i] != ' ') ++i;
        if (i > start) out.push_back(fen.substr(start, i - start));
    }
    return out;
}

}  // namespace

bool fensMatchIgnoringCounters(std::string_view a, std::string_view b) {
    const auto fa = fields(a, 4);
    const auto fb = fields(b, 4);
    return fa.size() >= 4 && fa == fb;
}

std::string positionKey(std::string_view fen) {
    const auto f = fields(fen, 3);
    if (f.size() < 3) return std::string(fen);
    std::string key;
    key.reserve(fen.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i) key.push_back(' ');
        key.append(f[i]);
    }
    return key;
}

std::optional<NodeIndex> makeOverlayNodeIndex(const std::vector<OTBNodeModel>& nodes,
                                              const std::function<bool()>& shouldCancel) {
    NodeIndex index;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i % 256 == 0 && shouldCancel && shouldCancel()) return std::nullopt;
        index[positionKey(nodes[i].fen)].push_back(static_cast<int>(i));
    }
    if (shouldCancel && shouldCancel()) return std::nullopt;
    return index;
}

}  // namespace velmora::OpeningTreeRanking
