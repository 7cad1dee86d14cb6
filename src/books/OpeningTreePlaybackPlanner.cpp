#include "books/OpeningTreePlaybackPlanner.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "books/FenKey.h"
#include "books/OpeningTreeMoves.h"
#include "pgn/ChessNotation.h"

namespace velmora {

namespace OpeningTreePlaybackPlanner {

namespace {

struct Branch {
    ChessBoard board;
    std::vector<ChessMove> moves;
    std::unordered_set<std::string> visited;
};

}  // namespace

OpeningTreePlaybackPlan makePlan(const OTBFileModel& model, const std::string& startFEN, int64_t maxDepthPlies,
                                 int64_t maxLines) {
    const int64_t depth = std::max<int64_t>(maxDepthPlies, 1);
    const int64_t lineLimit = std::max<int64_t>(maxLines, 1);
    OpeningTreePlaybackPlan plan;
    plan.startFEN = startFEN;

    // Nodes that share a key pool their edges; the first edge of each move text wins.
    std::unordered_map<std::string, std::vector<const OTBMoveModel*>> table;
    table.reserve(model.nodes.size());
    for (const OTBNodeModel& n : model.nodes) {
        auto& edges = table[FenKey::withoutEnPassant(n.fen)];
        for (const OTBMoveModel& e : n.moves)
            if (std::none_of(edges.begin(), edges.end(), [&](const OTBMoveModel* x) { return x->uci == e.uci; }))
                edges.push_back(&e);
    }

    ChessBoard start;
    try {
        start = ChessBoard(startFEN);
    } catch (const std::exception&) {
        return plan;
    }
    std::vector<Branch> stack;
    stack.push_back(Branch{start, {}, {FenKey::withoutEnPassant(start.toFEN())}});
    while (!stack.empty()) {
        Branch branch = std::move(stack.back());
        stack.pop_back();
        std::vector<Branch> children;
        if (int64_t(branch.moves.size()) < depth) {
            const auto it = table.find(FenKey::withoutEnPassant(branch.board.toFEN()));
            if (it != table.end()) {
                const ChessPosition before(branch.board);
                for (const OTBMoveModel* edge : it->second) {
                    auto move = OpeningTreeService::uciToMove(edge->uci, branch.board);
                    if (!move || !isLegalMove(*move, before)) continue;
                    ChessBoard after = branch.board.makeMove(*move);
                    const std::string fen = ChessPosition(after).toFEN();
                    const std::string key = FenKey::withoutEnPassant(fen);
                    if (branch.visited.count(key)) continue;
                    ChessMove played = *move;
                    played.fen = fen;
                    played.notation = edge->san;
                    if (played.notation.empty()) played.notation = ChessNotation::moveToAlgebraicNotation(*move, before);
                    if (played.notation.empty()) played.notation = played.simpleNotation();
                    Branch child{std::move(after), branch.moves, branch.visited};
                    child.moves.push_back(std::move(played));
                    child.visited.insert(key);
                    children.push_back(std::move(child));
                }
            }
        }
        if (!children.empty()) {
            for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(std::move(*c));
            continue;
        }
        if (!branch.moves.empty()) {
            plan.lines.push_back(std::move(branch.moves));
            if (int64_t(plan.lines.size()) >= lineLimit) {
                plan.wasTruncated = !stack.empty();
                return plan;
            }
        }
    }
    return plan;
}

}  // namespace OpeningTreePlaybackPlanner

}  // namespace velmora
