#pragma once
// Adds games to the end of a binary database in one forward pass, for imports that stream their
// games to the file instead of holding them: the new version of the file starts with the old
// file's records as they are (their positions, and so the stub ids of every listed game, stay),
// the added games follow, and the whole goes to a temporary file that replaces the old one only
// on commit(). Memory stays flat: bodies go straight to the file and the index is kept in a
// second unnamed temporary file until it is written after them.
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

#include "chess/ChessGame.h"
#include "dbformat/BinaryWriteSession.h"

namespace velmora {

// One game as a record of the binary database, made off the writing thread.
struct EncodedBinaryGame {
    std::vector<uint8_t> body;      // the compressed body
    std::vector<uint8_t> metadata;  // the index record's header block
    int64_t fingerprint = 0;        // the record fingerprint; the index keeps its low 32 bits

    // `fingerprint` is Fingerprinter::fingerprint(game), passed in when it is known already.
    // Throws when the game cannot be encoded.
    static EncodedBinaryGame of(const ChessGame& game, int64_t fingerprint);
};

class BinaryDatabaseAppend {
public:
    // Starts from the file at `path` (none yet: an empty database). Throws std::system_error,
    // BinaryDatabaseError for a file that does not read as a binary database, CancellationError.
    explicit BinaryDatabaseAppend(const std::filesystem::path& path, std::stop_token stop = {});
    ~BinaryDatabaseAppend();
    BinaryDatabaseAppend(const BinaryDatabaseAppend&) = delete;
    BinaryDatabaseAppend& operator=(const BinaryDatabaseAppend&) = delete;

    int64_t existingCount() const { return existing_; }
    // Records written so far, the old ones included: the next game's position.
    int64_t count() const { return existing_ + added_; }

    // Throws std::system_error (full disk) and RecordTooLargeError.
    void append(const EncodedBinaryGame& game);
    // Writes the index and the header and renames the file into place. Throws std::system_error.
    void commit();

private:
    void copyExisting(const std::filesystem::path& path, const std::stop_token& stop);
    void spill(const uint8_t* p, size_t n);
    void flushSpill();

    BinaryWriteSession session_;
    int indexFd_ = -1;
    std::vector<uint8_t> indexBuffer_;
    uint64_t indexLength_ = 0;
    int64_t existing_ = 0;
    int64_t added_ = 0;
    bool committed_ = false;
};

}  // namespace velmora
