#pragma once
// What the tree builds count: the totals of each move from each position (`EdgeAgg`), the tree
// model assembled from them, the conversion of the totals to checkpoint nodes and back, and the
// header readings (ratings, year) that feed them.
//
// `TreeAccumulator` is the builds' working form of the same tables: positions keyed by their packed
// full FEN, moves by code, texts interned; it turns into the same model as the plain tables.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "books/OTBModel.h"
#include "chess/ChessGame.h"
#include "trees/TreeBoard.h"

namespace velmora {

struct EdgeAgg {
    std::string san;
    int64_t plays = 0;
    int64_t wins = 0;
    int64_t draws = 0;
    int64_t losses = 0;
    int64_t sumElo = 0;
    int64_t eloCount = 0;
    std::optional<int64_t> firstYear;
    std::optional<int64_t> lastYear;
    friend bool operator==(const EdgeAgg&, const EdgeAgg&) = default;
};

// Position key -> move text -> totals; position key -> comment.
using NodeEdges = std::map<std::string, std::map<std::string, EdgeAgg>>;
using NodeComments = std::map<std::string, std::string>;

// The facts of one counted game.
struct GameFacts {
    GameResult result = GameResult::ongoing;
    std::optional<int64_t> averageElo;
    std::optional<int64_t> year;
};

namespace treebuild {

// A model of version 2 created now: one node per key of either table in ascending key order.
OTBFileModel buildModel(const NodeEdges& edges, const NodeComments& comments, std::optional<int64_t> maxDepth);
// The same nodes, with empty SAN texts left empty (for checkpoints).
std::vector<OTBNodeModel> nodesFromAggregator(const NodeEdges& edges, const NodeComments& comments);
// One move of a checkpoint node back as totals: the rating comes back as average x plays.
EdgeAgg edgeFromMove(const OTBMoveModel& move);
// Back from checkpoint nodes.
std::pair<NodeEdges, NodeComments> aggregatorFromNodes(const std::vector<OTBNodeModel>& nodes);

// A rating: trimmed, ASCII digits only, fits 64 bits.
std::optional<int64_t> elo(const std::optional<std::string>& text);
std::optional<int64_t> averageElo(const std::map<std::string, std::string>& headers);
// The Gregorian year of the "Date" header as the PGN date reader understands it (its UTC day).
std::optional<int64_t> gameYear(const std::map<std::string, std::string>& headers);
// The Gregorian year of a stored game date (a UTC calendar day).
int64_t yearOf(Instant date);
// The first four FEN fields agree (counters ignored).
bool fensMatchIgnoringCounters(std::string_view a, std::string_view b);

}  // namespace treebuild

// The running totals of one move from one position.
struct EdgeTotals {
    int64_t plays = 0, wins = 0, draws = 0, losses = 0, sumElo = 0, eloCount = 0;
    int64_t firstYear = 0, lastYear = 0;
    bool hasFirstYear = false, hasLastYear = false;

    // One more game that played the move; its result only when `countResult` (main lines).
    void count(const GameFacts& game, bool countResult);
    void add(const EdgeTotals& other);
};

class TreeAccumulator;

// The totals of a batch of games, gathered on the threads that replay them and added to the
// builds' tables in one go: every position and move once, texts in first-seen order.
class BatchTotals {
public:
    void count(const PositionKey& key, uint64_t hash, MoveCode move, std::string_view san, const GameFacts& game,
               bool countResult);
    // Comments of one position join in the order they come, a line break between two.
    void comment(const PositionKey& key, uint64_t hash, std::string_view text);
    size_t edgeCount() const { return edges_.size(); }

private:
    friend class TreeAccumulator;
    struct Edge {
        PositionKey key;
        uint64_t hash;
        MoveCode move;
        std::string san;  // of the first game that played it
        EdgeTotals totals;
    };
    struct Comment {
        PositionKey key;
        uint64_t hash;
        std::string text;
    };
    std::vector<Edge> edges_;
    std::vector<uint32_t> slots_;  // edge index + 1, open addressing
    std::vector<Comment> comments_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> commentsByHash_;
};

class TreeAccumulator {
public:
    TreeAccumulator();

    uint32_t node(const PositionKey& key) { return node(key, key.hash()); }
    // The same with the key's hash worked out beforehand (by the threads that replay the games).
    uint32_t node(const PositionKey& key, uint64_t hash);
    void count(uint32_t node, MoveCode move, std::string_view san, const GameFacts& game, bool countResult);
    // Appends with a line break when the position has a comment already.
    void addComment(uint32_t node, std::string_view text);
    // Adds a batch's totals, asking for the memory of later edges ahead of their turn.
    void add(const BatchTotals& batch);

    // Replaces the tables with checkpoint nodes; false (tables left empty) when a node's FEN is not
    // a full FEN this board writes back the same.
    bool restore(const std::vector<OTBNodeModel>& nodes);

    size_t nodeCount() const { return nodes_.size(); }
    size_t edgeCount() const { return edges_.size(); }
    // Nodes sorted by FEN text; `sanOrUci` puts the move text where the SAN is empty.
    std::vector<OTBNodeModel> nodes(bool sanOrUci) const;
    NodeComments comments() const;
    OTBFileModel model(std::optional<int64_t> maxDepth) const;
    // The plain tables (tests, small trees).
    NodeEdges edgeTables() const;

private:
    struct Edge {
        uint32_t next = 0;  // index + 1 of the node's previous edge, 0 for none
        MoveCode move = 0;
        uint32_t san = 0;
        EdgeTotals totals;
    };

    uint32_t intern(std::string_view text);
    // Where a position's search starts in a table of `tableSize` (a power of two up to 2^32
    // slots): the top bits of the high half of its hash.
    static size_t home(uint64_t highHalf, size_t tableSize);
    void grow();
    Edge& edgeFor(uint32_t node, MoveCode move, std::string_view san);
    OTBMoveModel moveModel(const Edge& e, bool sanOrUci) const;

    // One cache line per position: its key and its newest edge.
    struct alignas(64) Node {
        PositionKey key;
        uint32_t lastEdge = 0;  // index + 1 of the newest edge, 0 for none
        uint32_t hashHigh = 0;
    };
    std::vector<Node> nodes_;
    std::vector<uint64_t> slots_;  // high half of the hash, node index + 1; open addressing from home()
    std::vector<Edge> edges_;
    std::vector<std::string> texts_;
    std::unordered_map<std::string, uint32_t> textIds_;
    std::unordered_map<uint32_t, std::string> comments_;
};

}  // namespace velmora
