#pragma once
// One export document as a self-contained HTML page: a fixed style sheet, the title, metadata
// lines, an optional FEN box and the notation, where every move, comment and NAG link becomes an
// in-page anchor carrying the link's data, followed by a JSON list of those anchors.
#include <set>
#include <string>
#include <vector>

#include "notation/GamePaneExportDocument.h"
#include "notation/NotationLinks.h"

namespace velmora::notation {

class GamePaneHTMLRenderer {
public:
    explicit GamePaneHTMLRenderer(GamePaneExportDocument document) : document_(std::move(document)) {}

    std::string render() const;
    std::string renderBodyHTML(const NotationText& body, std::vector<ExportAnchorMetadata>& anchors) const;

    static std::string escape(std::string_view text);
    static std::string paragraphStyleCSS(const std::optional<ParagraphIndent>& indent);
    static std::string inlineStyle(const NotationRun& run);
    static std::string cssColor(const RGBA& color);
    static std::string exportMetadataJSON(const std::vector<ExportAnchorMetadata>& anchors);
    // Shortest decimal that reads back exactly, always with a fractional part (24 gives "24.0").
    static std::string cssNumber(double value);

private:
    GamePaneExportDocument document_;
};

}  // namespace velmora::notation
