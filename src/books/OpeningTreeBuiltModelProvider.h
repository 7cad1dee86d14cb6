#pragma once
// The moves of one board position in a tree held in memory: a snapshot made at creation (the
// first node whose placement, side, castling and en passant match), edges by games played.
#include <memory>
#include <optional>
#include <vector>

#include "books/BookInterfaces.h"
#include "books/OTBModel.h"
#include "chess/ChessBoard.h"

namespace velmora {

class OpeningTreeBuiltModelProvider : public MoveProvider {
public:
    OpeningTreeBuiltModelProvider(OTBFileModel model, std::shared_ptr<ChessBoard> board);

    std::vector<ChessMove> getApprovedMoves() const override { return cachedMoves_; }
    ChessPosition currentPosition() const override { return ChessPosition(board_); }
    bool hasMovesAvailable() const override { return !cachedMoves_.empty(); }
    std::optional<AnyCodableMap> getMoveMetadata(const ChessMove& move) const override;
    // A snapshot: a new position changes nothing.
    void setPosition(const ChessPosition&) override {}

private:
    const OTBNodeModel* findNode() const;

    OTBFileModel model_;
    std::shared_ptr<ChessBoard> board_;
    std::vector<ChessMove> cachedMoves_;
};

}  // namespace velmora
