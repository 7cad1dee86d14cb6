#include "books/OpeningTreeOTBBook.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "books/BookAgentVerdict.h"
#include "books/FenKey.h"
#include "books/OTBReaderWriter.h"
#include "books/OpeningTreeMoves.h"

namespace velmora {

namespace {

struct AggregatedMove {
    std::string uci;
    std::string san;
    int64_t plays = 0;
    int64_t wins = 0;
    int64_t draws = 0;
    int64_t losses = 0;
    std::optional<int64_t> evalCp;
    std::optional<int64_t> evalNodes;
    __int128 sumElo = 0;
    __int128 eloCount = 0;
    std::optional<int64_t> lastYear;
};

int64_t nonNegative(int64_t v) { return v < 0 ? 0 : v; }

void merge(AggregatedMove& a, const OTBMoveModel& e) {
    if (e.plays) a.plays = saturatingAdd(a.plays, *e.plays);
    a.wins = saturatingAdd(a.wins, nonNegative(e.wins));
    a.draws = saturatingAdd(a.draws, nonNegative(e.draws));
    a.losses = saturatingAdd(a.losses, nonNegative(e.losses));
    if (e.evalCp) {
        // The evaluation searched with the most nodes wins; the first seen wins a tie.
        const bool replace = !a.evalCp || (a.evalNodes && *a.evalNodes < e.evalNodes.value_or(0)) ||
                             (!a.evalNodes && e.evalNodes.value_or(0) >= 1);
        if (replace) {
            a.evalCp = e.evalCp;
            a.evalNodes = e.evalNodes;
        }
    }
    if (e.averageElo) {
        int64_t weight = e.plays && *e.plays >= 1
                             ? *e.plays
                             : saturatingAdd(saturatingAdd(nonNegative(e.wins), nonNegative(e.draws)), nonNegative(e.losses));
        if (weight < 1) weight = 1;
        a.sumElo += __int128(*e.averageElo) * weight;
        a.eloCount += weight;
    }
    if (e.lastYear) a.lastYear = a.lastYear ? std::max(*a.lastYear, *e.lastYear) : *e.lastYear;
    if (a.san.empty() && !e.san.empty()) a.san = e.san;
}

}  // namespace

OpeningTreeOTBBook::OpeningTreeOTBBook(std::filesystem::path file)
    : url_(std::move(file)), currentPosition_(standardStartPosition()) {}

std::string OpeningTreeOTBBook::fenKey(std::string_view fen) { return FenKey::withoutEnPassant(fen); }

void OpeningTreeOTBBook::open() {
    if (isOpen()) return;
    OTBFileModel model;
    try {
        model = OTBReaderWriter::read(url_);
    } catch (const std::exception& e) {
        throw OpeningBookError::ioError({"OTBReaderWriter", 0, e.what()});
    }
    std::unordered_map<std::string, std::vector<size_t>> index;
    index.reserve(model.nodes.size());
    for (size_t i = 0; i < model.nodes.size(); ++i) index[fenKey(model.nodes[i].fen)].push_back(i);
    std::unique_lock g(mutex_);
    model_ = std::move(model);
    nodeIndicesByFenKey_ = std::move(index);
    isOpenState_ = true;
}

void OpeningTreeOTBBook::close() {
    std::unique_lock g(mutex_);
    model_.reset();
    nodeIndicesByFenKey_.clear();
    isOpenState_ = false;
}

bool OpeningTreeOTBBook::isOpen() const {
    std::shared_lock g(mutex_);
    return isOpenState_;
}

std::optional<uint64_t> OpeningTreeOTBBook::positionCount() {
    std::shared_lock g(mutex_);
    return model_ ? uint64_t(model_->nodes.size()) : 0;
}

BookMetadata OpeningTreeOTBBook::metadata() {
    std::shared_lock g(mutex_);
    BookMetadata m;
    m.name = url_.filename().string();
    m.format = "OTB";
    if (model_) m.creationDate = model_->createdAt;
    m.positionCount = model_ ? uint64_t(model_->nodes.size()) : 0;
    return m;
}

std::vector<const OTBNodeModel*> OpeningTreeOTBBook::nodesLocked(const std::string& fen) const {
    std::vector<const OTBNodeModel*> out;
    if (!model_) return out;
    const auto it = nodeIndicesByFenKey_.find(fenKey(fen));
    if (it == nodeIndicesByFenKey_.end()) return out;
    for (size_t i : it->second)
        if (i < model_->nodes.size()) out.push_back(&model_->nodes[i]);
    return out;
}

std::optional<int64_t> OpeningTreeOTBBook::backsolvedLocked(const std::string& fen) const {
    const auto nodes = nodesLocked(fen);
    if (nodes.empty()) return std::nullopt;
    const OTBNodeModel& node = *nodes.front();
    if (node.backsolvedCp) return node.backsolvedCp;
    std::optional<int64_t> best;
    const bool whiteToMove = FenKey::field(node.fen, 1) == std::optional<std::string_view>("w");
    for (const OTBMoveModel& m : node.moves)
        if (m.evalCp) best = !best ? *m.evalCp : whiteToMove ? std::max(*best, *m.evalCp) : std::min(*best, *m.evalCp);
    if (best) return best;
    return node.analysisCp;
}

std::optional<int64_t> OpeningTreeOTBBook::computeBacksolvedValue(const std::string& fen) const {
    std::shared_lock g(mutex_);
    return backsolvedLocked(fen);
}

std::vector<BookMove> OpeningTreeOTBBook::moves(const BookPositionAdapter& position) {
    std::shared_lock g(mutex_);
    if (!isOpenState_ || !model_) throw OpeningBookError::closed();
    const std::string queried = position.canonicalFEN();
    const auto nodes = nodesLocked(queried);
    if (nodes.empty()) return {};

    // Moves are decoded on the node's own position; a node whose FEN does not read stands for the
    // position that was asked for (same placement, side and castling).
    ChessBoard board;
    try {
        board = ChessBoard(nodes.front()->fen);
    } catch (const std::exception&) {
        try {
            board = ChessBoard(queried);
        } catch (const std::exception&) {
            return {};
        }
    }

    std::vector<AggregatedMove> aggregates;
    std::unordered_map<std::string, size_t> byUci;
    for (const OTBNodeModel* node : nodes)
        for (const OTBMoveModel& e : node->moves) {
            auto [it, inserted] = byUci.emplace(e.uci, aggregates.size());
            if (inserted) {
                aggregates.emplace_back();
                aggregates.back().uci = e.uci;
                aggregates.back().san = e.san;
            }
            merge(aggregates[it->second], e);
        }

    std::vector<BookMove> out;
    out.reserve(aggregates.size());
    for (const AggregatedMove& a : aggregates) {
        auto move = OpeningTreeService::uciToMove(a.uci, board);
        if (!move) continue;
        const std::string childFEN = ChessPosition(board.makeMove(*move)).toFEN();
        if (a.evalCp) move->metadata["otb_eval_cp"] = *a.evalCp;
        if (const auto backsolved = backsolvedLocked(childFEN)) move->metadata["otb_backsolved_cp"] = *backsolved;
        int64_t weight = a.plays >= 1 ? a.plays : saturatingAdd(saturatingAdd(a.wins, a.wins), a.draws);
        if (weight < 1) weight = 1;
        std::optional<int64_t> averageRating;
        if (a.eloCount >= 1) averageRating = int64_t(a.sumElo / a.eloCount);
        out.emplace_back(a.uci, std::move(*move), BookResult::saturating(a.wins, a.draws, a.losses),
                         saturatingUInt32(weight), averageRating, std::nullopt, std::nullopt, a.lastYear, 0, std::nullopt);
    }
    std::stable_sort(out.begin(), out.end(), [](const BookMove& x, const BookMove& y) {
        const uint64_t tx = x.result.total(), ty = y.result.total();
        if (tx != ty) return tx > ty;
        if (tx == 0 && x.weight != y.weight) return x.weight > y.weight;
        return x.scorePercentage() > y.scorePercentage();
    });
    return out;
}

void OpeningTreeOTBBook::setPosition(const ChessPosition& position) {
    currentPosition_ = position;
    try {
        cachedMoves_ = moves(VelmoraPositionAdapter(position));
    } catch (const std::exception&) {
        cachedMoves_.clear();
    }
}

std::vector<ChessMove> OpeningTreeOTBBook::getApprovedMoves() const {
    std::vector<ChessMove> out;
    for (const BookMove& m : cachedMoves_)
        if (m.decodedMove) out.push_back(*m.decodedMove);
    return out;
}

std::optional<AnyCodableMap> treeBookMoveMetadata(const std::vector<BookMove>& cached, const ChessMove& move,
                                                  const ChessPosition& position, bool withPlaysWeight) {
    const BookMove* match = nullptr;
    uint64_t allGames = 0, allWeights = 0;
    for (const BookMove& m : cached) {
        allGames += m.result.total();
        allWeights += m.weight;
        if (!match && m.decodedMove && sameSquaresAndPromotion(*m.decodedMove, move)) match = &m;
    }
    if (!match) return std::nullopt;
    const uint64_t games = match->result.total();
    AnyCodableMap map;
    double gamePercentage = 0;
    if (allGames > 0)
        gamePercentage = double(games) / double(allGames) * 100;
    else if (allWeights > 0)
        gamePercentage = double(match->weight) / double(allWeights) * 100;
    map["game_percentage"] = gamePercentage;
    if (games > 0)
        map["score_percentage"] = (double(match->result.wins) + double(match->result.draws) / 2) / double(games) * 100;
    else
        map["score_percentage"] = AnyCodable();
    map["total_games"] = games;
    map["wins"] = match->result.wins;
    map["draws"] = match->result.draws;
    map["losses"] = match->result.losses;
    if (withPlaysWeight) map["plays_weight"] = match->weight;
    map["isTop"] = match->moveRepresentation == cached.front().moveRepresentation;
    map["isBookMove"] = true;
    map["agentKind"] = std::string("database_tree");
    map["moveNumber"] = position.fullmoveNumber;
    map["color"] = colorName(position.activeColor);
    return map;
}

std::optional<AnyCodableMap> OpeningTreeOTBBook::getMoveMetadata(const ChessMove& move) const {
    return treeBookMoveMetadata(cachedMoves_, move, currentPosition_, true);
}

// ---- agent ---------------------------------------------------------------------------------------

OpeningTreeOTBBookAgent::OpeningTreeOTBBookAgent(std::weak_ptr<OpeningTreeOTBBook> book, std::string providerID)
    : book_(std::move(book)), id_{std::move(providerID), MoveAgentKind::databaseTree}, color_(Color::greenColor()) {
    const auto b = book_.lock();
    name_ = "Opening Tree" + (b ? " (" + b->metadata().name + ")" : std::string());
}

std::vector<ChessMove> OpeningTreeOTBBookAgent::getApprovedMoves() const {
    const auto b = book_.lock();
    return b ? b->getApprovedMoves() : std::vector<ChessMove>{};
}

ChessPosition OpeningTreeOTBBookAgent::currentPosition() const {
    const auto b = book_.lock();
    return b ? b->currentPosition() : standardStartPosition();
}

bool OpeningTreeOTBBookAgent::hasMovesAvailable() const {
    const auto b = book_.lock();
    return b && !b->cachedMoves().empty();
}

bool OpeningTreeOTBBookAgent::approvedMovesComplete() const {
    const auto b = book_.lock();
    return !b || b->cachedMoves().empty();
}

void OpeningTreeOTBBookAgent::setPosition(const ChessPosition& position) {
    if (const auto b = book_.lock()) b->setPosition(position);
}

std::optional<AnyCodableMap> OpeningTreeOTBBookAgent::getMoveMetadata(const ChessMove& move) const {
    const auto b = book_.lock();
    if (!b) return std::nullopt;
    return treeBookMoveMetadata(b->cachedMoves(), move, currentPosition(), false);
}

MoveValidationResult OpeningTreeOTBBookAgent::validate(const ChessMove& move, MoveAcceptancePolicy policy) {
    using Reason = MoveValidationResult::Reason;
    const auto b = book_.lock();
    if (!b || b->getApprovedMoves().empty()) return {false, 100, Reason::providerUnavailable, std::nullopt};
    const std::vector<BookMove>& cached = b->cachedMoves();
    const BookMove* match = findBookMove(cached, move);
    if (!match) return {false, 100, Reason::notApproved, std::nullopt};
    const auto first = std::find_if(cached.begin(), cached.end(), [](const BookMove& m) { return m.decodedMove.has_value(); });
    return bookMoveVerdict(cached, *match, match == &*first, currentPosition(), policy, 1);
}

}  // namespace velmora
