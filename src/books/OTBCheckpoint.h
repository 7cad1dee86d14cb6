#pragma once
// The saved state of an interrupted tree build: the tree gathered so far and where the build
// stands in its source, so that a later build of the same source continues after the last game
// it holds. One compact JSON line, written atomically.
//
// Beside the record's own members a checkpoint carries the source's size, modification time and
// (for databases) game count, so that a build notices a source that changed since the save.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "books/OTBModel.h"
#include "chess/Coding.h"

namespace velmora {

struct OTBCheckpoint {
    int64_t version = 1;
    Instant timestamp = instantNow();
    std::string sourceURL;  // the source file as an absolute file URL
    int64_t gameIndex = 0;
    int64_t totalGames = 0;
    std::vector<OTBNodeModel> nodes;
    std::map<std::string, std::string> nodeComments;
    int64_t maxDepth = 0;
    bool includeVariations = false;
    bool includeComments = false;
    std::optional<int64_t> fileOffset;

    std::optional<int64_t> sourceSize;
    std::optional<int64_t> sourceModificationTime;  // nanoseconds since 1970
    std::optional<int64_t> sourceGameCount;

    std::string encode() const;
    void write(const std::filesystem::path& file) const;  // atomic; throws std::system_error
    // Throws std::system_error or DecodingError.
    static OTBCheckpoint read(const std::filesystem::path& file);
    static OTBCheckpoint decode(std::string_view text);

    friend bool operator==(const OTBCheckpoint&, const OTBCheckpoint&) = default;
};

// "file:///path/with%20escapes" and back (nothing for text that is not a file URL).
std::string fileURLString(const std::filesystem::path& path);
std::optional<std::filesystem::path> pathFromFileURL(std::string_view url);

}  // namespace velmora
