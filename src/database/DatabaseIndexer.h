#pragma once
// Builds the index file of a PGN database: streams the file game by game, records each game's byte
// span and headers, reports progress every 100 games and writes the index beside the file.
// Each build uses its own reader; call it off the GUI thread.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "database/PGNIndexFile.h"

namespace velmora {

class DatabaseIndexer {
public:
    static constexpr int64_t kReadBufferBytes = 262'144;

    // (games processed so far, expected games), called on the building thread.
    using ProgressHandler = std::function<void(int64_t processed, int64_t expected)>;

    // Throws std::system_error (file errors), DatabaseError, IndexLimitError, CancellationError.
    // Nothing is written unless the whole file was indexed.
    DatabaseIndex buildIndex(const QString& pgnPath, const ProgressHandler& progress = {}, std::stop_token stop = {}) const;

    static QString indexFileURL(const QString& pgnPath);
    // Whether the index beside the file decodes and still describes the file (size and date).
    static bool hasValidIndex(const QString& pgnPath);
    // Nothing when there is no index file; throws when it does not decode.
    static std::optional<DatabaseIndex> loadIndex(const QString& pgnPath);

    // Lines beginning with "[Event ", counted over the raw bytes (any encoding).
    static int64_t expectedGameCount(const QString& pgnPath);

private:
    static void saveIndex(const DatabaseIndex& index, const QString& pgnPath);
};

}  // namespace velmora
