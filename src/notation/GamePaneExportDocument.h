#pragma once
// What every PDF report of the application (and the pane's HTML page) is built from: a title,
// metadata lines, an optional FEN, the styled body and an optional board image.
#include <optional>
#include <string>
#include <vector>

#include "notation/NotationText.h"

namespace velmora::notation {

struct GamePaneExportDocument {
    std::string title;
    std::vector<std::string> metadataLines;
    std::optional<std::string> fen;
    NotationText body;
    std::optional<std::vector<unsigned char>> boardImagePNG;  // a board diagram, PNG bytes
};

}  // namespace velmora::notation
