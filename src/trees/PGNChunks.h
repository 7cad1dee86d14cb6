#pragma once
// Cuts a PGN file into runs of whole games, so that several threads can parse one file. The
// reading thread only looks for likely game starts; whether the parser really starts a game at
// a cut is for the thread that parses the run to confirm (see OpeningTreeBackgroundWorker).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct PGNChunk {
    int64_t start = 0;        // file offset of text[0]
    std::string text;
    std::string nextTagName;  // the tag that opens the text after this run; empty at the file's end
};

// The offset of the last likely game start in text after its first byte: a "[" that begins a line
// and is followed by a tag name, where the line before is not itself a tag line. npos if none.
size_t lastLikelyGameStart(std::string_view text);

class PGNChunkReader {
public:
    static constexpr size_t kChunkBytes = 256 * 1024;

    // Throws std::system_error when the file cannot be opened.
    PGNChunkReader(const std::filesystem::path& path, int64_t start, size_t chunkBytes = kChunkBytes);
    // The next run, nothing at the end of the file. A run ends at the last likely game start within
    // chunkBytes of its start, or further on when there is none. Throws std::system_error on read failure.
    std::optional<PGNChunk> next();

private:
    bool fill(size_t size);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    size_t chunkBytes_;
    int64_t offset_;
    std::string pending_;
    bool eof_ = false;
};

}  // namespace velmora
