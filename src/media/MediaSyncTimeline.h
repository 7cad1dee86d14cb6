#pragma once
// The timed cues of a media sync manifest: which position of the game (ply, and side line) is
// shown or narrated during each span of the media's playing time, and the two lookups the player
// keeps the board in step with.
#include <optional>
#include <string>
#include <vector>

#include "chess/Uuid.h"
#include "game/GameMedia.h"

namespace velmora {

struct MediaSyncCue {
    int ply = 0;
    double startTimeSeconds = 0;
    double endTimeSeconds = 0;
    std::string fen;
    std::optional<std::string> notation;
    std::optional<Uuid> variationId;  // none: the main line
    friend bool operator==(const MediaSyncCue&, const MediaSyncCue&) = default;
};

struct MediaSyncTimeline {
    MediaSyncManifest manifest;
    std::vector<MediaSyncCue> cues;  // in timeline order

    // The cue to show at a playing time: the cue holding it (the earlier one at a shared
    // boundary), the first cue before the start, otherwise the last cue.
    std::optional<MediaSyncCue> cueAt(double seconds) const;
    // Where to start for a board position: the first cue of that ply on that line, else the first
    // cue of that ply on any line.
    std::optional<MediaSyncCue> cueForPly(int ply, const std::optional<Uuid>& variationId) const;

    // Decodes the manifest's JSON text; none when a required key is missing or has the wrong type.
    static std::optional<MediaSyncTimeline> decode(const std::string& json);
    // Reads the manifest of a media file: "<media file name>.sync.json" beside it, else the media
    // name with ".sync.json" in place of its extension. None when neither reads.
    static std::optional<MediaSyncTimeline> readBeside(const std::string& mediaPath);
};

}  // namespace velmora
