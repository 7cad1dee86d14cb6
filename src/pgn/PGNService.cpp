#include "pgn/PGNService.h"

#include "pgn/PGNNormalizer.h"

namespace velmora {

PGNValidationResult PGNService::validatePGN(std::string_view content) const {
    PGNValidationResult result;
    std::size_t begin = 0;
    while (begin <= content.size()) {
        const std::size_t at = content.find("\n\n\n", begin);
        const std::size_t end = at == std::string_view::npos ? content.size() : at;
        const std::string_view block = pgntext::trim(content.substr(begin, end - begin));
        if (!block.empty()) {
            ++result.gameCount;
            const bool complete = block.find("[White ") != std::string_view::npos &&
                                  block.find("[Black ") != std::string_view::npos &&
                                  block.find("[Result ") != std::string_view::npos;
            if (!complete) result.errors.push_back({result.gameCount, "Missing required headers"});
        }
        if (at == std::string_view::npos) break;
        begin = at + 3;
    }
    result.isValid = result.errors.empty();
    return result;
}

}  // namespace velmora
