#pragma once
// The three position keys cut from a FEN. Each caller uses the one its rule names:
//  - fullPosition: all six fields, counters included (tree builds from games, their checkpoints);
//  - withoutCounters: placement, side, castling, en passant (CTG conversion, built-tree provider,
//    analysis reuse, the adapter's position key);
//  - withoutEnPassant: placement, side, castling (tree-file book, playback planner).
// Fields are the blank-separated pieces of the text, empty pieces dropped, joined by single blanks.
// A text with fewer fields than the key takes is its own key, unchanged.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::FenKey {

std::string fullPosition(std::string_view fen);
std::string withoutCounters(std::string_view fen);
std::string withoutEnPassant(std::string_view fen);

// Field `index` (from 0), or nothing when the text has fewer fields.
std::optional<std::string_view> field(std::string_view fen, std::size_t index);
// Number of blank-separated fields.
std::size_t fieldCount(std::string_view fen);
// The first `count` fields joined by single blanks, or nothing when the text has fewer.
bool leadingFields(std::string_view fen, std::size_t count, std::string& out);

}  // namespace velmora::FenKey
