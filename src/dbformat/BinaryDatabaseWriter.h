#pragma once
// Writes a complete ".vmrdb" file in one forward pass: bodies, index, then the header.
// The file is built as a temporary file beside the target and renamed over it only when
// complete, so a failed, cancelled or full-disk write leaves the previous file as it was.
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "chess/ChessGame.h"
#include "dbformat/BinaryGameRecord.h"

namespace velmora {

// The value of a 32-bit length field (a compressed body, a metadata block) for `size` bytes. The
// field cannot hold 4 GiB or more: such a record raises RecordTooLargeError, with `what` naming
// it, and is never written with a cut length.
uint32_t checkedFieldLength(uint64_t size, const std::string& what);

class BinaryDatabaseWriter {
public:
    // Yields the next game, or nothing at the end; may throw.
    using GameSource = std::function<std::optional<ChessGame>()>;

    // Returns the index records of the written games, as a reader of the new file sees them.
    // Throws std::system_error (file errors, full disk), RecordTooLargeError, CancellationError.
    std::vector<BinaryGameRecord> writeDatabase(const std::vector<ChessGame>& games, const std::filesystem::path& url,
                                                std::stop_token stop = {}) const;
    // As above for games that arrive one at a time; errors of the source are rethrown.
    std::vector<BinaryGameRecord> writeDatabaseStream(const GameSource& games, const std::filesystem::path& url,
                                                      std::stop_token stop = {}) const;
};

}  // namespace velmora
