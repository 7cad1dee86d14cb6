#include "trees/TreeAggregation.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <thread>

#include "books/OpeningTreeMoves.h"
#include "chess/PGNDate.h"

namespace velmora {

namespace {

// Runs fn(begin, end) over [0, count) in slices on every core.
template <class F>
void parallelSlices(size_t count, F&& fn) {
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
    if (count < 20000 || threads == 1) {
        fn(size_t(0), count);
        return;
    }
    const size_t slice = (count + threads - 1) / threads;
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) {
        const size_t begin = t * slice, end = std::min(count, begin + slice);
        if (begin >= end) break;
        pool.emplace_back([&fn, begin, end] { fn(begin, end); });
    }
    for (auto& th : pool) th.join();
}

// Indexes sorted by their texts (byte order) on every core: splitters taken from an even sample
// cut the texts into one range per thread, each range is sorted on its own and the ranges lie end
// to end. (Merging sorted slices instead left the last merges to one or two threads, each compare
// reading two texts from anywhere in memory.)
std::vector<uint32_t> sortedByText(const std::vector<std::string>& texts) {
    const size_t n = texts.size();
    std::vector<uint32_t> order(n);
    auto less = [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; };
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
    if (n < 20000 || threads == 1) {
        for (uint32_t i = 0; i < n; ++i) order[i] = i;
        std::sort(order.begin(), order.end(), less);
        return order;
    }
    constexpr size_t kSamplesPerRange = 64;
    std::vector<uint32_t> sample(kSamplesPerRange * threads);
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = uint32_t(i * n / sample.size());
    std::sort(sample.begin(), sample.end(), less);
    std::vector<std::string_view> splitters;
    for (size_t r = 1; r < threads; ++r) splitters.push_back(texts[sample[r * kSamplesPerRange]]);
    // A text's range: how many splitters are not above it (equal texts share a range).
    std::vector<uint8_t> rangeOf(n);
    parallelSlices(n, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            rangeOf[i] = uint8_t(std::upper_bound(splitters.begin(), splitters.end(), std::string_view(texts[i])) -
                                 splitters.begin());
    });
    std::vector<size_t> start(threads + 1, 0);
    for (const uint8_t r : rangeOf) ++start[r + 1];
    for (size_t r = 0; r < threads; ++r) start[r + 1] += start[r];
    {
        std::vector<size_t> fill(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < n; ++i) order[fill[rangeOf[i]]++] = i;
    }
    std::vector<std::thread> pool;
    for (size_t r = 0; r < threads; ++r)
        pool.emplace_back([&, r] { std::sort(order.begin() + long(start[r]), order.begin() + long(start[r + 1]), less); });
    for (auto& th : pool) th.join();
    return order;
}

int64_t yearFromDays(int64_t days) {
    // Civil year of a day count since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return yoe + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

// ---- plain tables --------------------------------------------------------------------------------

namespace treebuild {

namespace {
OTBMoveModel moveOf(const std::string& uci, const EdgeAgg& e, bool sanOrUci) {
    OTBMoveModel m;
    m.uci = uci;
    m.san = e.san.empty() && sanOrUci ? uci : e.san;
    m.wins = e.wins;
    m.draws = e.draws;
    m.losses = e.losses;
    m.plays = e.plays;
    if (e.eloCount > 0) m.averageElo = e.sumElo / e.eloCount;
    m.firstYear = e.firstYear;
    m.lastYear = e.lastYear;
    return m;
}

std::vector<OTBNodeModel> nodeList(const NodeEdges& edges, const NodeComments& comments, bool sanOrUci) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : edges) keys.push_back(k);
    for (const auto& [k, v] : comments)
        if (!edges.count(k)) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    std::vector<OTBNodeModel> out;
    out.reserve(keys.size());
    for (const std::string& k : keys) {
        OTBNodeModel n;
        n.fen = k;
        if (const auto it = edges.find(k); it != edges.end())
            for (const auto& [uci, e] : it->second) n.moves.push_back(moveOf(uci, e, sanOrUci));
        if (const auto it = comments.find(k); it != comments.end()) n.comment = it->second;
        out.push_back(std::move(n));
    }
    return out;
}
}  // namespace

OTBFileModel buildModel(const NodeEdges& edges, const NodeComments& comments, std::optional<int64_t> maxDepth) {
    OTBFileModel m;
    m.version = OTBFileModel::kCurrentVersion;
    m.createdAt = instantNow();
    m.nodes = nodeList(edges, comments, true);
    m.maxDepth = maxDepth;
    return m;
}

std::vector<OTBNodeModel> nodesFromAggregator(const NodeEdges& edges, const NodeComments& comments) {
    return nodeList(edges, comments, false);
}

EdgeAgg edgeFromMove(const OTBMoveModel& m) {
    EdgeAgg e;
    e.san = m.san;
    e.plays = m.plays ? *m.plays : saturatingAdd(saturatingAdd(m.wins, m.draws), m.losses);
    e.wins = m.wins;
    e.draws = m.draws;
    e.losses = m.losses;
    const int64_t weight = m.plays ? *m.plays : 1;
    if (m.averageElo) {
        int64_t sum;
        if (__builtin_mul_overflow(*m.averageElo, weight, &sum))
            sum = (*m.averageElo < 0) != (weight < 0) ? std::numeric_limits<int64_t>::min()
                                                       : std::numeric_limits<int64_t>::max();
        e.sumElo = sum;
        e.eloCount = weight;
    }
    e.firstYear = m.firstYear;
    e.lastYear = m.lastYear;
    return e;
}

std::pair<NodeEdges, NodeComments> aggregatorFromNodes(const std::vector<OTBNodeModel>& nodes) {
    NodeEdges edges;
    NodeComments comments;
    for (const OTBNodeModel& n : nodes) {
        std::map<std::string, EdgeAgg> moves;
        for (const OTBMoveModel& m : n.moves) moves[m.uci] = edgeFromMove(m);
        edges[n.fen] = std::move(moves);
        if (n.comment) comments[n.fen] = *n.comment;
    }
    return {std::move(edges), std::move(comments)};
}

std::optional<int64_t> elo(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c - '0', &v)) return std::nullopt;
    }
    return v;
}

std::optional<int64_t> averageElo(const std::map<std::string, std::string>& headers) {
    auto tag = [&](const char* name) -> std::optional<std::string> {
        const auto it = headers.find(name);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    };
    const auto white = elo(tag("WhiteElo")), black = elo(tag("BlackElo"));
    if (!white || !black) return std::nullopt;
    // Half of each, so that two huge ratings cannot overflow; the same as (w + b) / 2 truncated.
    return *white / 2 + *black / 2 + (*white % 2 + *black % 2) / 2;
}

int64_t yearOf(Instant date) {
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    const int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return yearFromDays(days);
}

std::optional<int64_t> gameYear(const std::map<std::string, std::string>& headers) {
    const auto it = headers.find("Date");
    if (it == headers.end()) return std::nullopt;
    const auto date = parsePGNDate(it->second);
    if (!date) return std::nullopt;
    return yearOf(*date);
}

bool fensMatchIgnoringCounters(std::string_view a, std::string_view b) {
    int blanks = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == ' ' && ++blanks > 3) return true;
    }
    return blanks >= 3 || a.size() == b.size();
}

}  // namespace treebuild

// ---- totals --------------------------------------------------------------------------------------

void EdgeTotals::count(const GameFacts& game, bool countResult) {
    plays = saturatingAdd(plays, 1);
    if (countResult) {
        switch (game.result) {
            case GameResult::whiteWins: wins = saturatingAdd(wins, 1); break;
            case GameResult::blackWins: losses = saturatingAdd(losses, 1); break;
            case GameResult::draw: draws = saturatingAdd(draws, 1); break;
            case GameResult::ongoing: break;
        }
    }
    if (game.averageElo) {
        sumElo = saturatingAdd(sumElo, *game.averageElo);
        eloCount = saturatingAdd(eloCount, 1);
    }
    if (game.year) {
        firstYear = hasFirstYear ? std::min(firstYear, *game.year) : *game.year;
        lastYear = hasLastYear ? std::max(lastYear, *game.year) : *game.year;
        hasFirstYear = hasLastYear = true;
    }
}

void EdgeTotals::add(const EdgeTotals& o) {
    plays = saturatingAdd(plays, o.plays);
    wins = saturatingAdd(wins, o.wins);
    draws = saturatingAdd(draws, o.draws);
    losses = saturatingAdd(losses, o.losses);
    sumElo = saturatingAdd(sumElo, o.sumElo);
    eloCount = saturatingAdd(eloCount, o.eloCount);
    if (o.hasFirstYear) firstYear = hasFirstYear ? std::min(firstYear, o.firstYear) : o.firstYear;
    if (o.hasLastYear) lastYear = hasLastYear ? std::max(lastYear, o.lastYear) : o.lastYear;
    hasFirstYear = hasFirstYear || o.hasFirstYear;
    hasLastYear = hasLastYear || o.hasLastYear;
}

void BatchTotals::count(const PositionKey& key, uint64_t hash, MoveCode move, std::string_view san, const GameFacts& game,
                        bool countResult) {
    if (slots_.empty()) slots_.assign(1024, 0);
    const uint64_t h = hash ^ (uint64_t(move) * 0x9E3779B97F4A7C15ULL);
    size_t mask = slots_.size() - 1, s = size_t(h) & mask;
    while (const uint32_t slot = slots_[s]) {
        Edge& e = edges_[slot - 1];
        if (e.hash == hash && e.move == move && e.key == key) {
            if (e.san.empty() && !san.empty()) e.san = san;
            e.totals.count(game, countResult);
            return;
        }
        s = (s + 1) & mask;
    }
    edges_.push_back(Edge{key, hash, move, std::string(san), {}});
    edges_.back().totals.count(game, countResult);
    slots_[s] = uint32_t(edges_.size());
    if (edges_.size() * 10 > slots_.size() * 7) {
        std::vector<uint32_t> bigger(slots_.size() * 2, 0);
        mask = bigger.size() - 1;
        for (uint32_t i = 0; i < edges_.size(); ++i) {
            size_t t = size_t(edges_[i].hash ^ (uint64_t(edges_[i].move) * 0x9E3779B97F4A7C15ULL)) & mask;
            while (bigger[t]) t = (t + 1) & mask;
            bigger[t] = i + 1;
        }
        slots_ = std::move(bigger);
    }
}

void BatchTotals::comment(const PositionKey& key, uint64_t hash, std::string_view text) {
    for (uint32_t i : commentsByHash_[hash])
        if (comments_[i].key == key) {
            comments_[i].text.push_back('\n');
            comments_[i].text.append(text);
            return;
        }
    commentsByHash_[hash].push_back(uint32_t(comments_.size()));
    comments_.push_back(Comment{key, hash, std::string(text)});
}

// ---- accumulator ---------------------------------------------------------------------------------

TreeAccumulator::TreeAccumulator() : slots_(1024, 0) {}

uint32_t TreeAccumulator::intern(std::string_view text) {
    const auto it = textIds_.find(std::string(text));
    if (it != textIds_.end()) return it->second;
    const uint32_t id = uint32_t(texts_.size());
    texts_.emplace_back(text);
    textIds_.emplace(texts_.back(), id);
    return id;
}

size_t TreeAccumulator::home(uint64_t highHalf, size_t tableSize) {
    return size_t(highHalf >> (32 - std::countr_zero(tableSize)));
}

void TreeAccumulator::grow() {
    // A slot's place comes from the half of the hash the slot holds: no position is read again.
    std::vector<uint64_t> bigger(slots_.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const uint64_t slot = slots_[i];
        if (!slot) continue;
        size_t s = home(slot >> 32, bigger.size());
        while (bigger[s]) s = (s + 1) & mask;
        bigger[s] = slot;
    }
    slots_ = std::move(bigger);
}

uint32_t TreeAccumulator::node(const PositionKey& key, uint64_t h) {
    const size_t mask = slots_.size() - 1;
    const uint64_t high = h >> 32;
    size_t s = home(high, slots_.size());
    while (const uint64_t slot = slots_[s]) {
        if ((slot >> 32) == high && nodes_[uint32_t(slot) - 1].key == key) return uint32_t(slot) - 1;
        s = (s + 1) & mask;
    }
    const uint32_t index = uint32_t(nodes_.size());
    Node& n = nodes_.emplace_back();
    n.key = key;
    n.hashHigh = uint32_t(high);
    slots_[s] = (high << 32) | (index + 1);
    if (nodes_.size() * 10 > slots_.size() * 7) grow();
    return index;
}

TreeAccumulator::Edge& TreeAccumulator::edgeFor(uint32_t node, MoveCode move, std::string_view san) {
    uint32_t& last = nodes_[node].lastEdge;
    for (uint32_t e = last; e; e = edges_[e - 1].next)
        if (edges_[e - 1].move == move) return edges_[e - 1];
    Edge edge;
    edge.next = last;
    edge.move = move;
    edge.san = intern(san);
    edges_.push_back(edge);
    last = uint32_t(edges_.size());
    return edges_.back();
}

void TreeAccumulator::count(uint32_t node, MoveCode move, std::string_view san, const GameFacts& game, bool countResult) {
    Edge& e = edgeFor(node, move, san);
    if (texts_[e.san].empty() && !san.empty()) e.san = intern(san);
    e.totals.count(game, countResult);
}

void TreeAccumulator::add(const BatchTotals& batch) {
    // Memory is asked for ahead of each edge's turn in three steps: the table line, then the
    // position's line (its index read from the table line), then its newest edge.
    constexpr size_t kSlotAhead = 24, kNodeAhead = 16, kEdgeAhead = 8;
    const auto& edges = batch.edges_;
    const size_t size = slots_.size();
    auto slotFor = [&](size_t i) -> uint64_t { return slots_[home(edges[i].hash >> 32, size)]; };
    for (size_t i = 0; i < edges.size(); ++i) {
        if (i + kSlotAhead < edges.size()) __builtin_prefetch(&slots_[home(edges[i + kSlotAhead].hash >> 32, size)]);
        if (i + kNodeAhead < edges.size())
            if (const uint64_t slot = slotFor(i + kNodeAhead); slot && uint32_t(slot) - 1 < nodes_.size())
                __builtin_prefetch(&nodes_[uint32_t(slot) - 1]);
        if (i + kEdgeAhead < edges.size())
            if (const uint64_t slot = slotFor(i + kEdgeAhead); slot && uint32_t(slot) - 1 < nodes_.size())
                if (const uint32_t edge = nodes_[uint32_t(slot) - 1].lastEdge; edge && edge - 1 < edges_.size())
                    __builtin_prefetch(&edges_[edge - 1]);
        const BatchTotals::Edge& b = edges[i];
        Edge& e = edgeFor(node(b.key, b.hash), b.move, b.san);
        if (texts_[e.san].empty() && !b.san.empty()) e.san = intern(b.san);
        e.totals.add(b.totals);
    }
    for (const BatchTotals::Comment& c : batch.comments_) addComment(node(c.key, c.hash), c.text);
}

void TreeAccumulator::addComment(uint32_t node, std::string_view text) {
    auto [it, inserted] = comments_.try_emplace(node);
    if (!inserted) it->second.push_back('\n');
    it->second.append(text);
}

bool TreeAccumulator::restore(const std::vector<OTBNodeModel>& nodes) {
    *this = TreeAccumulator();
    for (const OTBNodeModel& n : nodes) {
        const auto board = TreeBoard::fromFEN(n.fen);
        if (!board || board->fen() != n.fen) {
            *this = TreeAccumulator();
            return false;
        }
        const uint32_t index = node(board->key());
        nodes_[index].lastEdge = 0;  // a later node with the same position replaces the earlier one
        for (const OTBMoveModel& m : n.moves) {
            const auto code = parseUciText(m.uci);
            if (!code) {
                *this = TreeAccumulator();
                return false;
            }
            const EdgeAgg a = treebuild::edgeFromMove(m);
            Edge& e = edgeFor(index, *code, a.san);
            e.san = intern(a.san);
            EdgeTotals& t = e.totals;
            t = EdgeTotals{a.plays, a.wins, a.draws, a.losses, a.sumElo, a.eloCount, a.firstYear.value_or(0),
                           a.lastYear.value_or(0), a.firstYear.has_value(), a.lastYear.has_value()};
        }
        if (n.comment) comments_[index] = *n.comment;
    }
    return true;
}

OTBMoveModel TreeAccumulator::moveModel(const Edge& e, bool sanOrUci) const {
    OTBMoveModel m;
    m.uci = uciText(e.move);
    m.san = texts_[e.san].empty() && sanOrUci ? m.uci : texts_[e.san];
    const EdgeTotals& t = e.totals;
    m.wins = t.wins;
    m.draws = t.draws;
    m.losses = t.losses;
    m.plays = t.plays;
    if (t.eloCount > 0) m.averageElo = t.sumElo / t.eloCount;
    if (t.hasFirstYear) m.firstYear = t.firstYear;
    if (t.hasLastYear) m.lastYear = t.lastYear;
    return m;
}

// Nodes in the byte order of their FEN texts, built on every core straight into their places.
std::vector<OTBNodeModel> TreeAccumulator::nodes(bool sanOrUci) const {
    std::vector<std::string> fens(nodes_.size());
    parallelSlices(nodes_.size(), [&](size_t begin, size_t end) {
        for (size_t index = begin; index < end; ++index) fens[index] = nodes_[index].key.fen();
    });
    const std::vector<uint32_t> order = sortedByText(fens);
    std::vector<OTBNodeModel> out(nodes_.size());
    parallelSlices(nodes_.size(), [&](size_t begin, size_t end) {
        std::vector<const Edge*> list;
        for (size_t at = begin; at < end; ++at) {
            const uint32_t index = order[at];
            OTBNodeModel& n = out[at];
            n.fen = std::move(fens[index]);
            list.clear();
            for (uint32_t e = nodes_[index].lastEdge; e; e = edges_[e - 1].next) list.push_back(&edges_[e - 1]);
            n.moves.reserve(list.size());
            for (auto it = list.rbegin(); it != list.rend(); ++it) n.moves.push_back(moveModel(**it, sanOrUci));
            if (const auto c = comments_.find(index); c != comments_.end()) n.comment = c->second;
        }
    });
    return out;
}

NodeComments TreeAccumulator::comments() const {
    NodeComments out;
    for (const auto& [index, text] : comments_) out[nodes_[index].key.fen()] = text;
    return out;
}

OTBFileModel TreeAccumulator::model(std::optional<int64_t> maxDepth) const {
    OTBFileModel m;
    m.version = OTBFileModel::kCurrentVersion;
    m.createdAt = instantNow();
    m.nodes = nodes(true);
    m.maxDepth = maxDepth;
    return m;
}

NodeEdges TreeAccumulator::edgeTables() const {
    NodeEdges out;
    for (uint32_t i = 0; i < nodes_.size(); ++i) {
        if (!nodes_[i].lastEdge) continue;
        auto& moves = out[nodes_[i].key.fen()];
        for (uint32_t e = nodes_[i].lastEdge; e; e = edges_[e - 1].next) {
            const Edge& edge = edges_[e - 1];
            const EdgeTotals& t = edge.totals;
            EdgeAgg a;
            a.san = texts_[edge.san];
            a.plays = t.plays;
            a.wins = t.wins;
            a.draws = t.draws;
            a.losses = t.losses;
            a.sumElo = t.sumElo;
            a.eloCount = t.eloCount;
            if (t.hasFirstYear) a.firstYear = t.firstYear;
            if (t.hasLastYear) a.lastYear = t.lastYear;
            moves[uciText(edge.move)] = a;
        }
    }
    return out;
}

}  // namespace velmora
