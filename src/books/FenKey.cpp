#include "books/FenKey.h"

namespace velmora::FenKey {

namespace {

template <class F>
void forEachField(std::string_view fen, F&& f) {
    size_t i = 0;
    while (i < fen.size()) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        size_t j = i;
        while (j < fen.size() && fen[j] != ' ') ++j;
        if (j > i && !f(fen.substr(i, j - i))) return;
        i = j;
    }
}

std::string keyOf(std::string_view fen, size_t count) {
    std::string out;
    if (leadingFields(fen, count, out)) return out;
    return std::string(fen);
}

}  // namespace

bool leadingFields(std::string_view fen, size_t count, std::string& out) {
    out.clear();
    size_t taken = 0;
    forEachField(fen, [&](std::string_view field) {
        if (taken > 0) out.push_back(' ');
        out.append(field);
        return ++taken < count;
    });
    return taken == count;
}

std::optional<std::string_view> field(std::string_view fen, size_t index) {
    std::optional<std::string_view> out;
    size_t n = 0;
    forEachField(fen, [&](std::string_view f) {
        if (n++ == index) {
            out = f;
            return false;
        }
        return true;
    });
    return out;
}

size_t fieldCount(std::string_view fen) {
    size_t n = 0;
    forEachField(fen, [&](std::string_view) {
        ++n;
        return true;
    });
    return n;
}

std::string fullPosition(std::string_view fen) { return keyOf(fen, 6); }
std::string withoutCounters(std::string_view fen) { return keyOf(fen, 4); }
std::string withoutEnPassant(std::string_view fen) { return keyOf(fen, 3); }

}  // namespace velmora::FenKey
