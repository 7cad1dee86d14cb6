#pragma once

#include "chess/ChessTypes.h"
#include "chess/Uuid.h"
#include "model/Color.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Algebraic notation of an on-board square ("e4"); annotation records only hold such squares.
std::string annotationSquareNotation(const ChessSquare& square);
// Exactly two characters: a lower-case file letter and a rank digit 1-8; anything else is none.
std::optional<ChessSquare> annotationSquareFromNotation(std::string_view text);

struct ArrowAnnotation {
    Uuid id = Uuid::random();
    ChessSquare from;
    ChessSquare to;
    Color color;
    std::int64_t thin = 0; // 0 normal; n >= 1 drawn at max(1 - 0.2n, 0.3) of the normal width

    ArrowAnnotation() = default;
    ArrowAnnotation(ChessSquare f, ChessSquare t, Color c, std::int64_t thinStep = 0)
        : from(f), to(t), color(c), thin(thinStep) {}
    ArrowAnnotation(Uuid i, ChessSquare f, ChessSquare t, Color c, std::int64_t thinStep)
        : id(i), from(f), to(t), color(c), thin(thinStep) {}

    friend bool operator==(const ArrowAnnotation&, const ArrowAnnotation&) = default;
};

struct SquareHighlight {
    Uuid id = Uuid::random();
    ChessSquare square;
    Color color;

    SquareHighlight() = default;
    SquareHighlight(ChessSquare s, Color c) : square(s), color(c) {}
    SquareHighlight(Uuid i, ChessSquare s, Color c) : id(i), square(s), color(c) {}

    friend bool operator==(const SquareHighlight&, const SquareHighlight&) = default;
};

struct SquareIconAnnotation {
    enum class Kind { key, circle, letters, numbers };
    static constexpr std::array<Kind, 4> allKinds{Kind::key, Kind::circle, Kind::letters, Kind::numbers};
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view raw);

    ChessSquare square;
    Kind kind = Kind::key;
    std::optional<std::string> text;

    // Square notation, "-", kind letter, "-", text (or nothing): "e4-K-", "c6-L-A".
    std::string id() const;

    friend bool operator==(const SquareIconAnnotation&, const SquareIconAnnotation&) = default;
};

} // namespace velmora
