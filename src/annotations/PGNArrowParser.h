#pragma once

#include "annotations/Annotations.h"
#include "model/Color.h"
#include "model/MotifInstance.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Reads the board-mark directives ("[%cal", "[%csl", "[%cix", "[%csq") of a game back per ply.
class PGNArrowParser {
public:
    using Ply = std::int64_t;

    PGNArrowParser() = delete;

    struct Tok {
        enum class Kind { san, cal, csl, cix, csq, other };
        Kind kind = Kind::other;
        std::string text;
        friend bool operator==(const Tok&, const Tok&) = default;
    };

    struct Result {
        std::map<Ply, std::vector<ArrowAnnotation>> arrows;
        std::map<Ply, std::vector<SquareHighlight>> squares;
        std::map<Ply, std::vector<SquareIconAnnotation>> icons;
        std::map<Ply, std::vector<MotifInstance::KeySquare>> correspondingSquares;
    };

    static Result parseByPly(std::string_view pgn);
    static std::vector<Tok> tokenize(std::string_view pgn);
    static void extractCal(std::string_view text, std::vector<Tok>& into);
    static Color mapColor(std::string_view character);
    static std::vector<ArrowAnnotation> parseCalList(std::string_view payload);
    static std::vector<SquareHighlight> parseCslList(std::string_view payload);
    static std::vector<SquareIconAnnotation> parseCixList(std::string_view payload);
    static std::vector<MotifInstance::KeySquare> parseCsqList(std::string_view payload);
};

} // namespace velmora
