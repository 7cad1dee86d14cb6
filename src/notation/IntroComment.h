#pragma once
// The intro comment of a game (the brace comments before its first move) as the pane's card shows
// it: sections with titles, each made of paragraphs, bullets and lines of moves, and a short
// preview. Rebuilt from the PGN text every time; nothing is kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::notation {

struct IntroCommentBlockData {
    enum class Kind { paragraph, bullet, moveLine };
    std::string id;  // "section-<s>-block-<p>"
    Kind kind = Kind::paragraph;
    std::string text;  // trimmed, never empty
    friend bool operator==(const IntroCommentBlockData&, const IntroCommentBlockData&) = default;
};

struct IntroCommentSectionData {
    std::string id;  // "section-<s>"
    std::string title;
    std::vector<IntroCommentBlockData> blocks;  // never empty
    friend bool operator==(const IntroCommentSectionData&, const IntroCommentSectionData&) = default;
};

struct IntroCommentPresentationModel {
    std::string preview;
    std::vector<IntroCommentSectionData> sections;  // never empty
    // More than one section or block, or a preview longer than 180 characters.
    bool isExpandable() const;
};

enum class IntroCommentDisplayMode { preview, expanded, iconOnly };

// The brace comments before the first move, board-mark directives removed, joined by a blank line.
std::string rawIntroCommentText(std::string_view pgn);
// None when the game has no intro comment worth a card.
std::optional<IntroCommentPresentationModel> introCommentPresentation(std::string_view pgn);
// Whether a block reads as a line of chess moves.
bool isLikelyMoveLine(std::string_view text);

}  // namespace velmora::notation
