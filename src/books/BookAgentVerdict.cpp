#include "books/BookAgentVerdict.h"

#include <algorithm>
#include <cstdint>

#include "books/BookInterfaces.h"

namespace velmora {

const BookMove* findBookMove(const std::vector<BookMove>& moves, const ChessMove& move) {
    for (const BookMove& m : moves)
        if (m.decodedMove && sameSquaresAndPromotion(*m.decodedMove, move)) return &m;
    return nullptr;
}

MoveValidationResult bookMoveVerdict(const std::vector<BookMove>& moves, const BookMove& match, bool isTop,
                                     const ChessPosition& position, MoveAcceptancePolicy policy, double lossPerPercent) {
    using Reason = MoveValidationResult::Reason;
    auto metadata = [&](bool top) {
        MoveMetadataTyped m;
        m.isTop = top;
        m.isVariation = !top;
        m.isApproved = true;
        m.moveNumber = position.fullmoveNumber;
        m.color = colorName(position.activeColor);
        return m;
    };
    if (policy == MoveAcceptancePolicy::requireTopMove) {
        if (isTop) return {true, 0, Reason::topMove, metadata(true)};
        return {false, 100, Reason::notApproved, std::nullopt};
    }
    uint64_t total = 0;
    for (const BookMove& m : moves) total += m.weight;
    const double topShare = total == 0 ? 0 : double(moves.front().weight) / double(total) * 100;
    const double ownShare = total == 0 ? 0 : double(match.weight) / double(total) * 100;
    const int64_t loss = std::max<int64_t>(0, int64_t((topShare - ownShare) * lossPerPercent));
    return {true, loss, isTop ? Reason::topMove : Reason::withinTolerance, metadata(isTop)};
}

}  // namespace velmora
