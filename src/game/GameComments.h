#pragma once
// Helpers for move-scoped comment tags ("[%aiNarration]", "[%repertoire]", "[%aiError]": comments
// that belong to the move before them), shared by the comment edits and the load normalisation.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::gamecomments {

// The canonical tags, in this order.
const std::vector<std::string>& moveScopedTags();
// The canonical tags the text holds (any letter case), in the order above.
std::vector<std::string> moveScopedPrefixes(std::string_view text);
bool containsMoveScopedCommentTag(std::string_view text);
// Runs of white space as one blank, trimmed, lower-cased: the form comments are compared in.
std::string normalizeCommentText(std::string_view text);
// The tagged segments of one comment by canonical tag: each from a tag to the next tag (or the
// end), trimmed; text before the first tag belongs to none; repeats (compared normalised) once.
std::map<std::string, std::vector<std::string>> moveScopedSegmentsByPrefix(std::string_view text);
// Applies the edit again while it changes the text.
template <class Edit>
std::string repeatUntilStable(std::string text, Edit edit) {
    for (;;) {
        std::string next = edit(text);
        if (next == text) return text;
        text = std::move(next);
    }
}

}  // namespace velmora::gamecomments
