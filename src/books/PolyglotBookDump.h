#pragma once
// Every line of a Polyglot book for one side, as text: the side's book moves with their share of
// the weight, the other side's moves that lead back into the book, and a pointer to the earlier
// line where a position was already shown. A reading check of the whole book.
#include <string>
#include <vector>

#include "books/PolyglotBook.h"

namespace velmora {

// "Dump of \"<file>\" for white." followed by "1: 1. e4{41%} e5 2. Nf3{100%} ..." lines.
std::vector<std::string> dumpPolyglotBook(PolyglotBook& book, ChessColor side);

}  // namespace velmora
