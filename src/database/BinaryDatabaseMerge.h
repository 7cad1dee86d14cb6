#pragma once
// Saves the in-memory list of a binary database into its file without losing what the list
// does not hold: a binary database is usually shown as a window of header-only stubs, so the
// list alone is not the database. The merge walks the file's records in order: records the list
// never held are copied byte for byte, listed records that are gone from the list are dropped,
// listed records are copied when unchanged and re-encoded when edited, and games that never
// came from the file are appended. The result goes to a temporary file renamed into place.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include "chess/ChessGame.h"
#include "chess/Uuid.h"

namespace velmora {

struct BinaryMergeInput {
    // The database's list as the service holds it: stubs, opened games, edited and new games.
    std::vector<ChessGame> games;
    // Every record the list has held since it was last listed from the file: stub id -> record
    // position. A listed record whose id is no longer in `games` was deleted.
    std::unordered_map<Uuid, int64_t> listedRecords;
    // False when the listed records are not known; deletions are then not applied (nothing is
    // dropped that the list does not hold).
    bool listedRecordsComplete = true;
    // Record positions deleted while no game of the list stood for them.
    std::vector<int64_t> deletedRecords;
};

struct BinaryMergeResult {
    // Position in the new file of every game of the list.
    std::unordered_map<Uuid, int64_t> recordIndexById;
    int64_t gameCount = 0;
    int64_t copied = 0;   // records taken over unchanged
    int64_t encoded = 0;  // edited or new games written from the list
    int64_t deleted = 0;  // listed records no longer in the list
    // For every record of the old file, its position in the new one (-1: deleted).
    std::vector<int64_t> positionOfRecord;
};

// A header-only game that did not come from this file: its moves are not in memory and cannot be
// written, so the save is refused rather than storing a game without its moves.
class StubGameNotSavableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws std::system_error (file errors, full disk), BinaryDatabaseError and the body decoding
// errors (a damaged source file), StubGameNotSavableError, RecordTooLargeError, CancellationError.
// On every failure the file at `path` is left as it was.
BinaryMergeResult mergeBinaryDatabase(const std::filesystem::path& path, const BinaryMergeInput& input,
                                      std::stop_token stop = {});

// Derives the listed records from the stub ids the list holds (ids are a function of the file's key
// and the record position). Used when the service cannot tell which records it listed; the result
// is marked incomplete, so no record is dropped.
BinaryMergeInput binaryMergeInputFromStubIds(std::vector<ChessGame> games, const std::filesystem::path& path,
                                             const QString& databaseKey);

namespace BinaryMergeTesting {
// Makes every write of the next merges fail with ENOSPC once this many bytes were written; a
// negative value turns the failure off.
void failWritesAfterBytes(int64_t bytes);
}  // namespace BinaryMergeTesting

}  // namespace velmora
