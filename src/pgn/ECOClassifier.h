#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The table of classical ECO lines: one line per ECO code, the shortest the opening lists give
// for it, looked up by exact move sequence.
class ECOClassifier {
public:
    struct ECOOpening {
        std::string code;
        std::string name;
        std::vector<std::string> moves;
        std::int64_t ply = 0;
        bool operator==(const ECOOpening&) const = default;
    };

    // The longest prefix of the moves (one move or more) that is a line of the table.
    static std::optional<ECOOpening> classify(const std::vector<std::string>& moves);
};

}  // namespace velmora
