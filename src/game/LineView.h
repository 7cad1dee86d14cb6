#pragma once
// A line of moves read in place from the lists it is made of (root moves, then each line's
// prefix), so that following a line never copies its moves.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "chess/ChessMove.h"

namespace velmora {

class LineView {
public:
    // Puts the first `count` moves of the list (all of it when shorter) in front of the line.
    void prepend(const std::vector<ChessMove>& moves, size_t count) {
        count = std::min(count, moves.size());
        if (count) segments_.insert(segments_.begin(), Segment{&moves, count});
    }
    size_t size() const {
        size_t n = 0;
        for (const auto& s : segments_) n += s.count;
        return n;
    }
    bool empty() const { return size() == 0; }
    // The move at an index below size().
    const ChessMove& at(size_t index) const {
        for (const auto& s : segments_) {
            if (index < s.count) return (*s.moves)[index];
            index -= s.count;
        }
        throw std::out_of_range("move index past the end of the line");
    }
    std::vector<ChessMove> materialize() const {
        std::vector<ChessMove> out;
        out.reserve(size());
        for (const auto& s : segments_) out.insert(out.end(), s.moves->begin(), s.moves->begin() + long(s.count));
        return out;
    }

private:
    struct Segment {
        const std::vector<ChessMove>* moves;
        size_t count;
    };
    std::vector<Segment> segments_;
};

}  // namespace velmora
