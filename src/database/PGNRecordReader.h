#pragma once
// Whole PGN files (or texts) read into game records on every core, for the loaders of the
// database service. A game whose movetext the reader dropped (over its size limits) has no moves
// in its record; such games come back with their byte spans, so a save can write their original
// text instead of a game without moves, or are left out with a logged line.
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "chess/ChessGame.h"
#include "dbformat/FileLoadActivity.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/ByteSource.h"
#include "pgn/PGNGameScan.h"

namespace velmora {

struct DroppedMovetext {
    size_t game = 0;   // position in the records read
    PGNGameSpan span;  // where the game's text lies in the source
    std::string reason;
};

struct PGNRecords {
    std::vector<ChessGame> games;
    std::vector<int64_t> fingerprints;     // one per game, when asked for
    std::vector<DroppedMovetext> dropped;  // games kept whose moves only the source holds
};

struct PGNRecordOptions {
    bool allowNestedComments = false;
    bool skipNAGs = false;
    bool headerDefaults = false;  // "White" and "Black" "?", "Result" "*" where missing
    bool cleanArtifacts = false;
    std::optional<DedupStrategy> fingerprints;  // the records' fingerprints by this recipe
    bool keepDropped = true;                    // false: such games are left out, with a logged line
    int64_t bufferCapacity = 131072;
    int progressEvery = 32;  // games between marks on the activity
};

// Throws std::system_error (read errors), CancellationError when `stop` is requested.
PGNRecords readPGNRecords(std::shared_ptr<ByteSource> source, const PGNRecordOptions& options,
                          FileLoadActivity* activity = nullptr, const std::stop_token& stop = {});

// Whether the reader dropped the game's movetext (its record would hold no moves).
bool dropsMovetext(const PartialGame& game);

}  // namespace velmora
