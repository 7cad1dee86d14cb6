#pragma once
// A Polyglot opening book: a file of 16-byte big-endian entries (key, move, weight, learn)
// sorted by key. A lookup finds the entries of the position's key and returns their moves,
// heaviest first. The book also serves as a move provider for one current position.
//
// Lookups do not probe the file entry by entry: opening reads the file once; a book of up to
// 64 MiB is kept in memory with the first entry of each value of the keys' top bits, a larger one
// keeps every 16th key so that a lookup reads one small block with a single pread. The results
// are the same.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "books/BaseOpeningBook.h"
#include "books/BookInterfaces.h"
#include "books/PolyglotMoveDecoder.h"
#include "books/PolyglotSignatureBuilder.h"

namespace velmora {

struct PolyglotEntry {
    uint64_t key = 0;
    uint16_t move = 0;
    uint16_t weight = 0;
    uint32_t learn = 0;

    static constexpr int kSize = 16;
    // invalidFormat "Polyglot entry must be exactly 16 bytes" for any other count.
    static PolyglotEntry fromBytes(ByteSpan bytes);
    friend bool operator==(const PolyglotEntry&, const PolyglotEntry&) = default;
};

struct PolyglotBookStatistics {
    uint64_t totalEntries = 0;
    uint64_t uniquePositions = 0;
    double averageWeight = 0;
    uint16_t maxWeight = 0;
    uint16_t minWeight = 0;
    double averageMovesPerPosition() const {
        return uniquePositions == 0 ? 0 : double(totalEntries) / double(uniquePositions);
    }
};

class PolyglotBook : public BaseOpeningBook, public OpeningBook, public MoveProvider, public MoveProviderServer {
public:
    static constexpr uint64_t kDefaultInMemoryLimit = uint64_t(64) << 20;
    // A book file larger than inMemoryLimit bytes is searched in the file.
    explicit PolyglotBook(std::filesystem::path file, uint64_t inMemoryLimit = kDefaultInMemoryLimit);

    // OpeningBook. open(): fileMissing, ioError, closed, invalidFormat "File size N is not a
    // multiple of entry size 16" (the file then stays open until close()).
    void open() override;
    void close() override;
    bool isOpen() const override { return BaseOpeningBook::isOpen(); }
    std::vector<BookMove> moves(const BookPositionAdapter& position) override;
    std::optional<uint64_t> positionCount() override { return std::nullopt; }
    BookMetadata metadata() override;

    uint64_t entryCount() const;
    // Problem texts; empty when none. Throws closed.
    std::vector<std::string> validateBook();
    // From at most 19,999 sampled entries. Throws closed and read failures.
    PolyglotBookStatistics bookStatistics();
    // Entry i, read from the file.
    PolyglotEntry readEntry(uint64_t index);
    // Every entry of one key, in file order.
    std::vector<PolyglotEntry> entriesForKey(uint64_t key);
    const PolyglotSignatureBuilder& signatureBuilder() const { return signatureBuilder_; }
    const PolyglotMoveDecoder& moveDecoder() const { return moveDecoder_; }

    // MoveProvider (GUI thread).
    std::vector<ChessMove> getApprovedMoves() const override;
    ChessPosition currentPosition() const override { return currentPosition_; }
    bool hasMovesAvailable() const override { return isOpen(); }
    std::optional<AnyCodableMap> getMoveMetadata(const ChessMove& move) const override;
    void setPosition(const ChessPosition& position) override;
    const std::vector<BookMove>& cachedMoves() const { return cachedMoves_; }

    // MoveProviderServer: the book offers no agents of its own.
    std::vector<std::shared_ptr<MoveProviderAgent>> agents() const override { return {}; }

private:
    static constexpr uint64_t kIndexStride = 16;

    std::vector<BookMove> findMovesForKey(uint64_t key, const BookPositionAdapter& position);

    PolyglotSignatureBuilder signatureBuilder_;
    PolyglotMoveDecoder moveDecoder_;
    const uint64_t inMemoryLimit_;
    mutable std::mutex stateMutex_;
    uint64_t entryCount_ = 0;
    BookMetadata bookMetadata_;
    std::vector<uint64_t> sparseKeys_;  // key of entry i x kIndexStride
    std::shared_ptr<const std::vector<uint8_t>> entries_;  // the whole file, when small enough
    std::vector<uint32_t> buckets_;  // with entries_: first entry of each run of equal top key bits
    int bucketShift_ = 63;

    ChessPosition currentPosition_;
    std::vector<BookMove> cachedMoves_;
};

// A training agent over an open Polyglot book; holds the book weakly.
class PolyglotBookAgent : public MoveProviderAgent {
public:
    PolyglotBookAgent(std::weak_ptr<PolyglotBook> book, std::string providerID);

    const MoveAgentID& id() const override { return id_; }
    const std::string& name() const override { return name_; }
    Color color() const override { return color_; }
    std::vector<ChessMove> getApprovedMoves() const override;
    ChessPosition currentPosition() const override;
    bool hasMovesAvailable() const override;
    std::optional<AnyCodableMap> getMoveMetadata(const ChessMove& move) const override;
    MoveAgentKind agentKind() const override { return MoveAgentKind::polyglot; }
    void askForApprovedMoves() override;
    bool approvedMovesReady() const override;
    bool approvedMovesComplete() const override;
    void setPosition(const ChessPosition& position) override;
    MoveValidationResult validate(const ChessMove& move, MoveAcceptancePolicy policy) override;

private:
    std::weak_ptr<PolyglotBook> book_;
    MoveAgentID id_;
    std::string name_;
    Color color_;
};

}  // namespace velmora
