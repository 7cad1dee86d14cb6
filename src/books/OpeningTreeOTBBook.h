#pragma once
// A repertoire tree file used as an opening book: the whole tree is loaded, its nodes indexed by
// placement, side and castling (en passant and counters left out), and the edges of all nodes of
// a position merged into book moves with results, weight, rating, year and two evaluations
// ("otb_eval_cp", "otb_backsolved_cp" in the decoded move's metadata).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "books/BookInterfaces.h"
#include "books/OTBModel.h"

namespace velmora {

class OpeningTreeOTBBook : public OpeningBook, public MoveProvider, public MoveProviderServer {
public:
    explicit OpeningTreeOTBBook(std::filesystem::path file);

    // OpeningBook. open(): a reader failure is thrown as ioError carrying the reader's message.
    void open() override;
    void close() override;
    std::vector<BookMove> moves(const BookPositionAdapter& position) override;
    std::optional<uint64_t> positionCount() override;
    BookMetadata metadata() override;
    bool isOpen() const override;

    // MoveProvider (GUI thread).
    void setPosition(const ChessPosition& position) override;
    std::vector<ChessMove> getApprovedMoves() const override;
    ChessPosition currentPosition() const override { return currentPosition_; }
    bool hasMovesAvailable() const override { return isOpen(); }
    std::optional<AnyCodableMap> getMoveMetadata(const ChessMove& move) const override;
    const std::vector<BookMove>& cachedMoves() const { return cachedMoves_; }

    std::vector<std::shared_ptr<MoveProviderAgent>> agents() const override { return {}; }

    // Placement, side to move and castling of a FEN.
    static std::string fenKey(std::string_view fen);
    // The backed-up value of a position (White's view): its stored value, else the best edge
    // evaluation for the side to move, else its engine evaluation.
    std::optional<int64_t> computeBacksolvedValue(const std::string& fen) const;

private:
    std::vector<const OTBNodeModel*> nodesLocked(const std::string& fen) const;
    std::optional<int64_t> backsolvedLocked(const std::string& fen) const;

    std::filesystem::path url_;
    mutable std::shared_mutex mutex_;
    bool isOpenState_ = false;
    std::optional<OTBFileModel> model_;
    std::unordered_map<std::string, std::vector<size_t>> nodeIndicesByFenKey_;

    ChessPosition currentPosition_;
    std::vector<BookMove> cachedMoves_;
};

// The statistics map of one cached move of a tree-file book (the book's own map has
// "plays_weight" too); nothing when no cached move has the squares and promotion.
std::optional<AnyCodableMap> treeBookMoveMetadata(const std::vector<BookMove>& cached, const ChessMove& move,
                                                  const ChessPosition& position, bool withPlaysWeight);

// A training agent over an open tree-file book; holds the book weakly.
class OpeningTreeOTBBookAgent : public MoveProviderAgent {
public:
    OpeningTreeOTBBookAgent(std::weak_ptr<OpeningTreeOTBBook> book, std::string providerID);

    const MoveAgentID& id() const override { return id_; }
    const std::string& name() const override { return name_; }
    Color color() const override { return color_; }
    std::vector<ChessMove> getApprovedMoves() const override;
    ChessPosition currentPosition() const override;
    bool hasMovesAvailable() const override;
    std::optional<AnyCodableMap> getMoveMetadata(const ChessMove& move) const override;
    MoveAgentKind agentKind() const override { return MoveAgentKind::databaseTree; }
    void askForApprovedMoves() override {}
    bool approvedMovesReady() const override { return hasMovesAvailable(); }
    bool approvedMovesComplete() const override;
    void setPosition(const ChessPosition& position) override;
    // The loss under requireApprovedMoves is the top move's share of the book weight minus the
    // share of the move that matched the student's (by squares and promotion).
    MoveValidationResult validate(const ChessMove& move, MoveAcceptancePolicy policy) override;

private:
    std::weak_ptr<OpeningTreeOTBBook> book_;
    MoveAgentID id_;
    std::string name_;
    Color color_;
};

}  // namespace velmora
