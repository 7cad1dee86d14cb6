#include "annotations/RenderableCommentSegmenter.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"

namespace velmora {

std::vector<std::string> RenderableCommentSegmenter::split(std::string_view comment) {
    static const IcuRegex marker("\\[\\%\\s*(analysis|summary|aierror|ainarration|ai)\\s*\\]", IcuRegex::CaseInsensitive);
    std::string trimmed = text::trim(comment);
    if (trimmed.empty()) return {};
    auto matches = marker.allMatches(trimmed);
    if (matches.empty()) return {trimmed};
    std::vector<std::string> segments;
    std::string_view t = trimmed;
    if (matches.front().begin > 0) {
        std::string lead = text::trim(t.substr(0, matches.front().begin));
        if (!lead.empty()) segments.push_back(std::move(lead));
    }
    for (std::size_t i = 0; i < matches.size(); ++i) {
        std::size_t end = i + 1 < matches.size() ? matches[i + 1].begin : t.size();
        std::string seg = text::trim(t.substr(matches[i].begin, end - matches[i].begin));
        if (!seg.empty()) segments.push_back(std::move(seg));
    }
    if (segments.empty()) return {trimmed};
    return segments;
}

std::string RenderableCommentSegmenter::collapseForDisplay(std::string_view input) {
    static const IcuRegex blankLines("\\n[ \\t]*\\n+");
    static const IcuRegex manySpaces(" {3,}");
    static const IcuRegex separator("[ \\t]+---(?=[ \\t]+|$)");
    std::string s = text::replaceAll(text::replaceAll(input, "\r\n", "\n"), "\r", "\n");
    s = blankLines.replaceAll(s, "\n\n");
    s = text::replaceAll(s, "\n\n", "\v\v");
    s = text::replaceAll(s, "\n", " ");
    s = text::replaceAll(s, "\v\v", "\n\n");
    s = manySpaces.replaceAll(s, "  ");
    s = separator.replaceAll(s, "\n---");
    return s;
}

} // namespace velmora
