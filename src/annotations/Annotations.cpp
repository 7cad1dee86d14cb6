#include "annotations/Annotations.h"

namespace velmora {

std::string annotationSquareNotation(const ChessSquare& square) {
    std::string s;
    s.push_back(static_cast<char>('a' + square.file));
    s += std::to_string(square.rank + 1);
    return s;
}

std::optional<ChessSquare> annotationSquareFromNotation(std::string_view text) {
    if (text.size() != 2) return std::nullopt;
    if (text[0] < 'a' || text[0] > 'h') return std::nullopt;
    if (text[1] < '1' || text[1] > '8') return std::nullopt;
    return ChessSquare(text[0] - 'a', text[1] - '1');
}

std::string_view SquareIconAnnotation::rawValue(Kind kind) {
    switch (kind) {
    case Kind::key: return "K";
    case Kind::circle: return "C";
    case Kind::letters: return "L";
    case Kind::numbers: return "N";
    }
    return "K";
}

std::optional<SquareIconAnnotation::Kind> SquareIconAnnotation::kindFromRawValue(std::string_view raw) {
    for (Kind k : allKinds)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

std::string SquareIconAnnotation::id() const {
    std::string s = annotationSquareNotation(square);
    s += '-';
    s += rawValue(kind);
    s += '-';
    if (text) s += *text;
    return s;
}

} // namespace velmora
