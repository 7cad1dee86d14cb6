#pragma once
// Media linked to a game through its PGN header tags "VelmoraAudio" (the recording) and
// "VelmoraSync" (its sync manifest). The tags come from imported files, so a reference is
// accepted only when it names a media or manifest file with the expected extension inside the
// application folder; anything else is ignored with a log line.
#include <optional>
#include <string>
#include <string_view>

#include "chess/ChessGame.h"

namespace velmora {

// The sync manifest of linked media, as far as the game model reads it.
struct MediaSyncManifest {
    int version = 1;
    std::string mediaFileName;
    ChessGame sourceGame;
};

namespace GameMediaAssociation {

// The value of a header tag of the PGN text (tags read up to the movetext), or none.
std::optional<std::string> headerValue(std::string_view tag, std::string_view pgn);
// The absolute path of a stored reference: an absolute path as given, a relative one inside
// `folder`. None, with a log line, when the path leaves the folder, names no media file (or, for
// a manifest, no ".json" file) or is a URL. Existence is not checked.
std::optional<std::string> resolveReference(std::string_view reference, const std::string& folder, bool manifest = false);
// The manifest of the game's media: the "VelmoraSync" file when the tag is there, else beside the
// media the media file's whole name with ".sync.json" appended, or failing that its name with
// ".sync.json" in place of the extension; none unless that file exists.
std::optional<std::string> associatedSyncPath(const ChessGame& game, const std::string& folder);
// The application folder: Velmora in the user's documents folder.
std::string defaultFolder();
bool isMediaFile(std::string_view path);

}  // namespace GameMediaAssociation
}  // namespace velmora
