#include "browser/PositionFilters.h"

#include <xxhash.h>

#include <vector>

#include "trees/TreeGameMoves.h"

namespace velmora {

namespace {

std::vector<std::string_view> fields(std::string_view fen, size_t most)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < fen.size() && out.size() < most) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        if (i >= fen.size()) break;
        const size_t b = i;
        while (i < fen.size() && fen[i] != ' ') ++i;
        out.push_back(fen.substr(b, i - b));
    }
    return out;
}

}  // namespace

bool fensMatchIgnoringCounters(std::string_view a, std::string_view b) { return fields(a, 4) == fields(b, 4); }

PositionTarget::PositionTarget(std::string fen) : fen_(std::move(fen))
{
    if (auto board = TreeBoard::fromFEN(fen_); board && fensMatchIgnoringCounters(board->fen(), fen_))
        board_ = std::move(board);
}

bool PositionTarget::matches(const TreeBoard& board) const
{
    if (board_) return board.samePositionAs(*board_);
    return fensMatchIgnoringCounters(board.fen(), fen_);
}

bool replayGame(const ChessGame& game, const std::function<bool(const TreeBoard&)>& start,
                const std::function<bool(const TreeBoard& before, fast::Move move)>& visit)
{
    std::optional<TreeBoard> board = gameStartBoard(game.pgn);
    if (!board) return false;
    if (!start(*board)) return true;
    if (!game.moves.empty()) {
        for (const ChessMove& m : game.moves) {
            const auto move = board->resolveMove(m);
            if (!move || !visit(*board, *move)) break;
            board->play(*move);
        }
        return true;
    }
    if (!game.pgn.empty())
        replayMainline(game.pgn, *board, [&](const TreeBoard& before, fast::Move move, std::string_view) {
            return visit(before, move);
        });
    return true;
}

bool gameReachesPosition(const ChessGame& game, const PositionTarget& target)
{
    bool found = false;
    replayGame(
        game, [&](const TreeBoard& board) { return !(found = target.matches(board)); },
        [&](const TreeBoard& before, fast::Move move) {
            TreeBoard after = before;
            after.play(move);
            return !(found = target.matches(after));
        });
    return found;
}

size_t OpeningTreeGameFilter::KeyHash::operator()(const Key& k) const noexcept
{
    return size_t(XXH3_64bits(&k, sizeof k));
}

OpeningTreeGameFilter::Key OpeningTreeGameFilter::keyOf(const TreeBoard& board)
{
    const PositionKey p = board.key();
    Key k;
    k.squares = p.squares;
    k.side = p.side;
    k.castling = p.castling;
    return k;
}

OpeningTreeGameFilter::OpeningTreeGameFilter(const OTBFileModel& tree)
{
    for (const auto& node : tree.nodes) {
        // A node whose FEN the board cannot read never equals a replayed position's key.
        const auto board = TreeBoard::fromFEN(node.fen);
        if (!board) continue;
        auto& set = moves_[keyOf(*board)];
        for (const auto& move : node.moves) {
            if (move.uci.empty()) continue;
            if (auto code = parseUciText(move.uci)) set.insert(*code);
        }
    }
}

int64_t OpeningTreeGameFilter::matchedMainlinePlyCount(const ChessGame& game, std::optional<int64_t> stopAfter) const
{
    int64_t count = 0;
    if (stopAfter && *stopAfter <= 0) return 0;
    replayGame(
        game, [](const TreeBoard&) { return true; },
        [&](const TreeBoard& before, fast::Move move) {
            const auto it = moves_.find(keyOf(before));
            if (it == moves_.end() || !it->second.count(before.code(move))) return false;
            ++count;
            return !(stopAfter && count >= *stopAfter);
        });
    return count;
}

}  // namespace velmora
