#include "books/OpeningTreeBuiltModelProvider.h"

#include <algorithm>

#include "books/FenKey.h"
#include "books/OpeningTreeMoves.h"

namespace velmora {

namespace {
int64_t totalGames(const OTBMoveModel& e) { return saturatingAdd(saturatingAdd(e.wins, e.draws), e.losses); }
}  // namespace

OpeningTreeBuiltModelProvider::OpeningTreeBuiltModelProvider(OTBFileModel model, std::shared_ptr<ChessBoard> board)
    : model_(std::move(model)), board_(std::move(board)) {
    const OTBNodeModel* node = findNode();
    if (!node) return;
    std::vector<const OTBMoveModel*> edges;
    for (const OTBMoveModel& e : node->moves) edges.push_back(&e);
    std::stable_sort(edges.begin(), edges.end(),
                     [](const OTBMoveModel* a, const OTBMoveModel* b) { return totalGames(*a) > totalGames(*b); });
    for (const OTBMoveModel* e : edges) {
        if (e->uci.size() < 4) continue;
        const auto from = ChessSquare::fromNotation(std::string_view(e->uci).substr(0, 2));
        const auto to = ChessSquare::fromNotation(std::string_view(e->uci).substr(2, 2));
        if (!from || !to) continue;
        const auto mover = board_->piece(*from);
        const auto target = board_->piece(*to);
        cachedMoves_.emplace_back(*from, *to, mover ? mover->type : PieceType::pawn,
                                  target ? std::optional<PieceType>(target->type) : std::nullopt, std::nullopt, false,
                                  false, false, e->san);
    }
}

const OTBNodeModel* OpeningTreeBuiltModelProvider::findNode() const {
    const std::string key = FenKey::withoutCounters(board_->toFEN());
    for (const OTBNodeModel& n : model_.nodes)
        if (FenKey::withoutCounters(n.fen) == key) return &n;
    return nullptr;
}

std::optional<AnyCodableMap> OpeningTreeBuiltModelProvider::getMoveMetadata(const ChessMove& move) const {
    const OTBNodeModel* node = findNode();
    if (!node) return std::nullopt;
    const std::string prefix = move.from.notation() + move.to.notation();
    const auto it = std::find_if(node->moves.begin(), node->moves.end(),
                                 [&](const OTBMoveModel& e) { return e.uci.compare(0, prefix.size(), prefix) == 0; });
    if (it == node->moves.end()) return std::nullopt;
    AnyCodableMap map;
    map["total_games"] = totalGames(*it);
    map["wins"] = it->wins;
    map["draws"] = it->draws;
    map["losses"] = it->losses;
    map["isTop"] = !cachedMoves_.empty() && cachedMoves_.front().from == move.from && cachedMoves_.front().to == move.to;
    map["isBookMove"] = true;
    map["agentKind"] = std::string("opening_tree_built");
    return map;
}

}  // namespace velmora
