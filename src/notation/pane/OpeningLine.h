#pragma once
// The opening the notation pane names for the shown position: a repertoire tree's annotation of
// the position ("C20 - King's Pawn Game"), and the opening named by the split-repertoire file a
// loaded tree came from.
#include <optional>
#include <string>
#include <string_view>

#include "books/OTBModel.h"
#include "pgn/OpeningLabels.h"

namespace velmora::notation {

// "C20 - King's Pawn Game", optionally in braces: a code of A to E and two digits (upper-cased),
// a hyphen and a name; none otherwise.
std::optional<OpeningLabel> parseOpeningInfo(std::string_view text);
// Placement, side to move and castling rights of a FEN (a shorter FEN whole).
std::string positionKey(std::string_view fen);
// The first node of the tree at the position whose comment reads as an opening.
std::optional<OpeningLabel> openingInfoFromRepertoire(const OTBFileModel& model, std::string_view fen);

// Whether two opening names likely name the same opening: their letters and digits (lower case)
// equal, or one holding the other.
bool openingNamesLikelySame(std::string_view a, std::string_view b);

struct RepertoireSplitResolver {
    // The stem of the split-repertoire tree file ("<folder>-split/<Opening>.otb") a loaded tree
    // came from, when the position is on the shown main line, lies in the tree and agrees with
    // the expected name; none otherwise.
    static std::optional<std::string> splitFileOpeningNameForLoadedPosition(const OTBFileModel* model,
                                                                            const std::optional<std::string>& sourcePath,
                                                                            std::string_view fen, bool isMainlinePosition,
                                                                            const std::optional<std::string>& expectedOpeningName);
};

}  // namespace velmora::notation
