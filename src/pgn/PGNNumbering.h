#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Rebuilds a game's movetext in a fixed layout: mainline numbers written afresh, lines of at most
// 60 characters with a move number never left at the end of a line.
class PGNNumbering {
public:
    static std::string ensureMoveNumbers(std::string_view pgn);
    static std::string wrapLogically(const std::vector<std::string>& tokens);

    static constexpr std::size_t kLineWidth = 60;

private:
    struct Parsed {
        std::string_view headerText;
        std::map<std::string, std::string> headers;
        std::vector<std::string> tokens;
    };
    static Parsed splitAndParse(std::string_view pgn);
};

}  // namespace velmora
