#include "books/PolyglotBookDump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "pgn/ChessNotation.h"

namespace velmora {

namespace {

class Dumper {
public:
    Dumper(PolyglotBook& book, ChessColor side) : book_(book), side_(side) {}

    std::vector<std::string> run() {
        loadKeys();
        lines_.push_back("Dump of \"" + book_.baseURL().filename().string() + "\" for " + colorName(side_) + ".");
        walk(standardStartPosition(), 0, std::string(), startOrder());
        return std::move(lines_);
    }

private:
    struct Seen {
        size_t line;
        int ply;
    };

    // The walk asks of every reply whether the book knows it; a dump visits most of the book, so
    // the keys are read once into an open-addressed table rather than searched for in the file.
    // Zobrist keys are uniform, so their low bits serve as the slot.
    void loadKeys() {
        const uint64_t n = book_.entryCount();
        size_t slots = 16;
        while (slots < n * 2) slots *= 2;
        keySlots_.assign(slots, 0);
        constexpr uint64_t kChunk = 1 << 16;
        for (uint64_t first = 0; first < n; first += kChunk) {
            const uint64_t count = std::min(kChunk, n - first);
            const std::vector<uint8_t> block = book_.readBytes(first * PolyglotEntry::kSize, int64_t(count * PolyglotEntry::kSize));
            for (size_t at = 0; at + PolyglotEntry::kSize <= block.size(); at += PolyglotEntry::kSize) {
                uint64_t key = 0;
                for (size_t b = 0; b < 8; ++b) key = key << 8 | block[at + b];
                if (key == 0) {
                    hasZeroKey_ = true;
                    continue;
                }
                size_t i = size_t(key) & (slots - 1);
                while (keySlots_[i] != 0 && keySlots_[i] != key) i = (i + 1) & (slots - 1);
                keySlots_[i] = key;
            }
        }
    }

    bool inBook(uint64_t key) const {
        if (key == 0) return hasZeroKey_;
        const size_t mask = keySlots_.size() - 1;
        for (size_t i = size_t(key) & mask;; i = (i + 1) & mask) {
            if (keySlots_[i] == key) return true;
            if (keySlots_[i] == 0) return false;
        }
    }

    void emit(const std::string& text) {
        const size_t number = lines_.size();
        lines_.push_back(std::to_string(number) + ": " + text);
    }

    static std::string prefix(const ChessPosition& p, int ply) {
        if (p.activeColor == ChessColor::white) return std::to_string(p.fullmoveNumber) + ". ";
        return ply == 0 ? std::to_string(p.fullmoveNumber) + "... " : std::string();
    }

    // The other side's moves come in the order of its pieces as they stood at the start (a1, b1,
    // ..., h8), each piece keeping its place in that order as it moves; a captured piece's place
    // is taken by the last piece of the list.
    using PieceOrder = std::array<std::vector<int>, 2>;

    static PieceOrder startOrder() {
        PieceOrder order;
        const ChessBoard start;
        const auto& squares = start.squares();
        for (int sq = 0; sq < 64; ++sq)
            if (const auto& p = squares[size_t(sq / 8)][size_t(sq % 8)]) order[size_t(p->color)].push_back(sq);
        return order;
    }

    static PieceOrder after(const PieceOrder& order, const ChessPosition& position, const ChessMove& m) {
        PieceOrder next = order;
        const int from = m.from.rank * 8 + m.from.file, to = m.to.rank * 8 + m.to.file;
        auto& mine = next[size_t(position.activeColor)];
        auto& theirs = next[size_t(position.activeColor == ChessColor::white ? ChessColor::black : ChessColor::white)];
        int captured = position.board->piece(m.to) ? to : -1;
        if (m.specialType && m.specialType->isEnPassant()) captured = m.from.rank * 8 + m.to.file;
        if (captured >= 0) {
            // A captured piece's place goes to the last piece of the list.
            const auto it = std::find(theirs.begin(), theirs.end(), captured);
            if (it != theirs.end()) {
                *it = theirs.back();
                theirs.pop_back();
            }
        }
        std::replace(mine.begin(), mine.end(), from, to);
        if (m.specialType && m.specialType->isCastling()) {
            const int rank = m.from.rank * 8;
            const bool kingside = m.specialType->castlingSide == CastlingSide::kingside;
            std::replace(mine.begin(), mine.end(), rank + (kingside ? 7 : 0), rank + (kingside ? 5 : 3));
        }
        return next;
    }

    // Within one piece, moves go by direction (rank step, then file step, from the lowest) and
    // then by distance; castling comes after every other move.
    static std::array<int, 4> moveOrder(const std::vector<int>& pieces, const ChessMove& m) {
        if (m.specialType && m.specialType->isCastling())
            return {64, 0, m.specialType->castlingSide == CastlingSide::kingside ? 0 : 1, 0};
        const int index = int(std::find(pieces.begin(), pieces.end(), m.from.rank * 8 + m.from.file) - pieces.begin());
        int dr = m.to.rank - m.from.rank, df = m.to.file - m.from.file;
        // Pawns: captures first, then the single and the double step.
        if (m.piece == PieceType::pawn) return {index, df == 0 ? 1 : 0, df, std::abs(dr)};
        int distance = 1;
        const bool slides = m.piece == PieceType::bishop || m.piece == PieceType::rook || m.piece == PieceType::queen;
        if (slides) {
            distance = std::max(std::abs(dr), std::abs(df));
            dr /= distance;
            df /= distance;
        }
        return {index, dr, df, distance};
    }

    void walk(const ChessPosition& position, int ply, const std::string& text, const PieceOrder& order) {
        const VelmoraPositionAdapter adapter(position);
        const uint64_t key = book_.signatureBuilder().calculateZobristHash(adapter);
        for (const auto& [pathKey, pathPly] : path_)
            if (pathKey == key) {
                emit(text + "{cycle: ply=" + std::to_string(pathPly) + "}");
                return;
            }
        if (const auto it = seen_.find(key); it != seen_.end()) {
            emit(text + "{trans: line=" + std::to_string(it->second.line) + ", ply=" + std::to_string(it->second.ply) + "}");
            return;
        }
        seen_.emplace(key, Seen{lines_.size(), ply});
        path_.emplace_back(key, ply);
        struct Pop {
            std::vector<std::pair<uint64_t, int>>& path;
            ~Pop() { path.pop_back(); }
        } pop{path_};
        if (position.activeColor == side_) {
            const std::vector<BookMove> moves = book_.moves(adapter);
            if (moves.empty()) {
                emit(text);
                return;
            }
            uint64_t total = 0;
            for (const BookMove& m : moves) total += m.weight;
            for (const BookMove& m : moves) {
                char percent[32];
                std::snprintf(percent, sizeof percent, "%.0f", total == 0 ? 0.0 : double(m.weight) / double(total) * 100);
                const std::string san = ChessNotation::moveToAlgebraicNotation(*m.decodedMove, position);
                walk(position.makeMove(*m.decodedMove), ply + 1,
                     text + prefix(position, ply) + san + "{" + percent + "%} ",
                     after(order, position, *m.decodedMove));
            }
            return;
        }
        // Only the replies the book knows are walked, in the order of the other side's pieces.
        struct Reply {
            std::array<int, 4> order;
            ChessMove move;
            ChessPosition next;
        };
        std::vector<Reply> replies;
        const auto& mine = order[size_t(position.activeColor)];
        for (const ChessMove& m : position.generateAllLegalMoves()) {
            ChessPosition next = position.makeMove(m);
            if (inBook(book_.signatureBuilder().calculateZobristHash(VelmoraPositionAdapter(next))))
                replies.push_back(Reply{moveOrder(mine, m), m, std::move(next)});
        }
        std::stable_sort(replies.begin(), replies.end(), [](const Reply& a, const Reply& b) { return a.order < b.order; });
        for (const Reply& r : replies)
            walk(r.next, ply + 1, text + prefix(position, ply) + ChessNotation::moveToAlgebraicNotation(r.move, position) + " ",
                 after(order, position, r.move));
        if (replies.empty()) emit(text);
    }

    PolyglotBook& book_;
    ChessColor side_;
    std::vector<std::string> lines_;
    std::unordered_map<uint64_t, Seen> seen_;
    std::vector<std::pair<uint64_t, int>> path_;
    std::vector<uint64_t> keySlots_;  // 0 marks a free slot
    bool hasZeroKey_ = false;
};

}  // namespace

std::vector<std::string> dumpPolyglotBook(PolyglotBook& book, ChessColor side) { return Dumper(book, side).run(); }

}  // namespace velmora
