#include "dbformat/BinaryDatabaseWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "chess/CompactGameData.h"
#include "chess/GameMetadata.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "dbformat/BinaryMetadataCoder.h"
#include "dbformat/BinaryWriteSession.h"
#include "dbformat/DbFormatLog.h"
#include "dbformat/Fingerprinter.h"
#include "dbformat/GameBodyCoder.h"

namespace velmora {

namespace {

constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

void log(const std::string& message) { dbformat::logDebug("Service", "[BinaryDatabaseWriter] " + message); }

// Metadata blocks live back to back in one pool, so a million entries cost few allocations.
struct IndexEntry {
    uint64_t offset;
    uint32_t length;
    size_t metadataStart;
    size_t metadataLength;
    int64_t fingerprint;
};

struct PendingIndex {
    std::vector<IndexEntry> entries;
    std::vector<uint8_t> metadata;
};

// Encodes one game; nothing when it cannot be encoded (logged, skipped).
bool encodeGame(BinaryWriteSession& s, const ChessGame& game, uint64_t gameNumber, PendingIndex& index) {
    std::vector<uint8_t> body;
    GameMetadata metadata;
    try {
        const CompactGameData compact(game);
        metadata = GameMetadata(game, compact.moveCount);
        body = GameBodyCoder::encode(compact);
    } catch (const std::exception& e) {
        log("Failed to encode/compress game " + std::to_string(gameNumber) + ": " + e.what());
        return false;
    }
    const uint32_t length = checkedFieldLength(body.size(), "Game " + std::to_string(gameNumber));
    const std::vector<uint8_t> block = BinaryMetadataCoder::encode(metadata);
    index.entries.push_back(
        IndexEntry{s.position(), length, index.metadata.size(), block.size(), Fingerprinter::fingerprint(game)});
    index.metadata.insert(index.metadata.end(), block.begin(), block.end());
    s.appendUInt32(length);
    s.append(body);
    return true;
}

std::vector<BinaryGameRecord> finish(BinaryWriteSession& s, PendingIndex& index, const std::stop_token& stop) {
    const std::vector<IndexEntry>& entries = index.entries;
    log("Writing index for " + std::to_string(entries.size()) + " games...");
    const uint64_t indexOffset = s.position();
    std::vector<BinaryGameRecord> records;
    records.reserve(entries.size());
    const std::string path = s.url().string();
    for (size_t j = 0; j < entries.size(); ++j) {
        if (j % 5000 == 0 && stop.stop_requested()) throw CancellationError();
        const IndexEntry& e = entries[j];
        const std::span<const uint8_t> block(index.metadata.data() + e.metadataStart, e.metadataLength);
        const uint32_t blockLength = checkedFieldLength(block.size(), "The header of game " + std::to_string(j));
        BinaryDataWriter w;
        w.writeUInt64(e.offset);
        w.writeUInt32(e.length);
        w.writeUInt32(uint32_t(uint64_t(e.fingerprint)));
        w.writeUInt32(blockLength);
        w.writeBytes(block.data(), block.size());
        s.append(w.data());
        // The records say what a reader of the file will see (whole-second dates, 32-bit ratings).
        records.push_back(BinaryGameRecord{BinaryMetadataCoder::decode(block),
                                           GameLocator{GameLocatorKind::binary, path, e.offset, e.length, int64_t(j),
                                                       int64_t(int32_t(uint32_t(uint64_t(e.fingerprint))))}});
    }
    const uint64_t indexLength = s.position() - indexOffset;
    if (stop.stop_requested()) throw CancellationError();
    s.commit(BinaryDatabaseHeader(records.size(), indexOffset, indexLength));
    return records;
}

}  // namespace

uint32_t checkedFieldLength(uint64_t size, const std::string& what) {
    if (size > kMaxField)
        throw RecordTooLargeError(what + " is too large for a binary database (" + std::to_string(size) +
                                  " bytes; a record holds less than 4 GiB).");
    return uint32_t(size);
}

std::vector<BinaryGameRecord> BinaryDatabaseWriter::writeDatabase(const std::vector<ChessGame>& games,
                                                                  const std::filesystem::path& url,
                                                                  std::stop_token stop) const {
    BinaryWriteSession s(url);
    PendingIndex index;
    index.entries.reserve(games.size());
    try {
        for (size_t i = 0; i < games.size(); ++i) {
            if (i % 1000 == 0 && stop.stop_requested()) throw CancellationError();
            if (!encodeGame(s, games[i], i, index)) continue;
            if (i % 2000 == 0) {
                s.flush();
                if (i > 0) log("Wrote " + std::to_string(i) + " of " + std::to_string(games.size()) + " games");
            }
        }
    } catch (const CancellationError&) {
        log("Conversion cancelled, cleaning up");
        throw;
    } catch (const std::exception& e) {
        log(std::string("Error during writing: ") + e.what());
        throw;
    }
    return finish(s, index, stop);
}

std::vector<BinaryGameRecord> BinaryDatabaseWriter::writeDatabaseStream(const GameSource& games,
                                                                        const std::filesystem::path& url,
                                                                        std::stop_token stop) const {
    BinaryWriteSession s(url);
    PendingIndex index;
    uint64_t written = 0;
    try {
        while (auto game = games()) {
            if (stop.stop_requested()) throw CancellationError();
            if (!encodeGame(s, *game, written, index)) continue;
            if (++written % 2000 == 0) {
                if (stop.stop_requested()) throw CancellationError();
                s.flush();
                log("Processed " + std::to_string(written) + " games...");
            }
        }
    } catch (const CancellationError&) {
        log("Conversion cancelled after processing " + std::to_string(written) + " games");
        throw;
    } catch (const std::exception& e) {
        log(std::string("Error during game processing: ") + e.what());
        throw;
    }
    return finish(s, index, stop);
}

}  // namespace velmora
