#pragma once
// Reads a ".vmrdb" file: header check, index records by position or range, whole games.
// Every call opens and closes its own file handle. One reader serves one thread at a time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

#include "chess/ChessGame.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "dbformat/BinaryGameRecord.h"
#include "dbformat/FileLoadActivity.h"

namespace velmora {

class BinaryDatabaseReader {
public:
    // Databases with more games are read record by record instead of keeping the whole index.
    static constexpr int64_t lazyLoadingThreshold = 10'000;

    // Reads and checks the header, and its counts against the file: a game count the index
    // cannot hold fails here (unexpectedEOF), as do counts beyond the signed range and an index
    // inside the header block (corruptedIndex). Throws std::system_error or BinaryDatabaseError.
    explicit BinaryDatabaseReader(std::filesystem::path url);
    static void checkHeaderAgainstFile(const BinaryDatabaseHeader& header, uint64_t fileSize);

    const std::filesystem::path& url() const { return url_; }
    const BinaryDatabaseHeader& header() const { return header_; }
    int64_t gameCount() const { return int64_t(header_.gameCount); }

    // All index records in file order; kept for later calls.
    std::vector<BinaryGameRecord> loadIndex(FileLoadActivity* activity = nullptr, std::stop_token stop = {});
    BinaryGameRecord loadGameRecord(int64_t position);
    // Records of the half-open range [lower, upper).
    std::vector<BinaryGameRecord> loadGameRecords(int64_t lower, int64_t upper, FileLoadActivity* activity = nullptr,
                                                  std::stop_token stop = {});
    // The range read without the whole index, whatever the game count.
    std::vector<BinaryGameRecord> loadGameRecordsBatch(int64_t lower, int64_t upper,
                                                       FileLoadActivity* activity = nullptr,
                                                       std::stop_token stop = {});
    BinaryGameRecord loadGameRecordDirectly(int64_t position);
    // Every record in file order, `blockSize` records at a time; stops where the index ends.
    // Throws the reader's errors and CancellationError once `stop` is requested.
    void forEachRecord(const std::function<void(const BinaryGameRecord&)>& visit, FileLoadActivity* activity = nullptr,
                       std::stop_token stop = {}, int64_t blockSize = 4096);
    // The whole game from its body in this reader's file (the record's path is not used).
    ChessGame loadGame(const BinaryGameRecord& record);

private:
    class File;
    enum class ScanEnd { open, boundary, broken };

    void progressStep(int64_t position, FileLoadActivity* activity, const std::stop_token& stop) const;
    BinaryGameRecord makeRecord(int64_t position, uint64_t offset, uint32_t length, uint32_t fingerprint,
                                std::span<const uint8_t> metadata) const;
    // Extends the table of record offsets until it covers `count` records, or the index ends.
    void scanOffsets(File& file, int64_t count, FileLoadActivity* activity, const std::stop_token& stop);

    std::filesystem::path url_;
    BinaryDatabaseHeader header_;
    std::vector<BinaryGameRecord> index_;
    bool indexLoaded_ = false;

    // File offsets of the index records found so far, and where the scan stands.
    std::vector<uint64_t> recordOffsets_;
    uint64_t scanOffset_ = 0;
    ScanEnd scanEnd_ = ScanEnd::open;
};

}  // namespace velmora
