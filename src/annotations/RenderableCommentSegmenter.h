#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Splits a comment at the program's content markers ("[%analysis]", "[%Summary]", "[%ai]",
// "[%aierror]", "[%ainarration]") and tidies line breaks and spacing for compact display.
class RenderableCommentSegmenter {
public:
    RenderableCommentSegmenter() = delete;

    static std::vector<std::string> split(std::string_view comment);
    static std::string collapseForDisplay(std::string_view text);
};

} // namespace velmora
