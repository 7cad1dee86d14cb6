#pragma once
// How the notation pane shows a comment: which comments of a move are left out (clock-only,
// pure evaluations, all analysis comments but one, repeats), how AI, analysis and summary tags
// become readable headings and prefixes, how analysis lines are condensed, and the per-move label
// of evaluation, win/draw/loss and elapsed time.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/PGNEvalExtractor.h"
#include "notation/PGNPaneScanners.h"

namespace velmora::notation {

struct HumanizedText {
    std::string text;
    int lineBreaks = 0;           // 0: inline after a space; 1: own line; 2: a block apart
    bool inlineAnalysis = false;  // a condensed analysis line
};

// One win/draw/loss point read from an "[%analysis]" comment (White's view, percentages).
struct GameAnalysisWDL {
    int ply = 0;
    double whiteWin = 0, draw = 0, blackWin = 0;
    static std::optional<GameAnalysisWDL> point(std::string_view comment, int ply);
};

// Narration texts as the pane presents them.
struct NarrationTextSanitizer {
    // Trimmed, trailing "..." or "…" removed, ended with a full stop when it has no end mark.
    static std::string finalize(std::string_view text);
    // At least 12 characters and three words once trimmed, and not ending in a dangling word.
    static bool isUsableFinalized(std::string_view text);
};

// The rules that need the game: its engine name, whether several engines speak, the evaluations
// and the after-move comments by ply.
class CommentDisplay {
public:
    CommentDisplay() = default;
    CommentDisplay(std::optional<std::string> engineName, bool multipleEngines, std::map<std::int64_t, PGNEvalData> evals,
                   const CommentsByPly* commentsByPly);

    static std::vector<std::string> filterAnalysisComments(const std::vector<std::string>& comments);
    static bool isAnalysisComment(std::string_view comment);
    static bool isPureInlineEvalComment(std::string_view comment);
    static bool isAIErrorComment(std::string_view text);
    static std::vector<std::string> dedupAfterFormat(const std::vector<std::string>& items,
                                                     const std::function<std::string(const std::string&)>& format);
    static std::vector<std::string> dedupAfterFormat(const std::vector<std::string>& items);
    static HumanizedText humanizeAITag(std::string_view text);
    HumanizedText humanizeAnalysisTag(std::string_view text) const;
    static std::string stripAllAIDirectivesInline(std::string_view text);
    static std::string stripAllAnalysisDirectivesInline(std::string_view text);
    std::string condenseAnalysisIfNeeded(std::string_view text) const;
    static std::optional<std::string> headerModeLabel(std::string_view text);
    static std::optional<std::string> detectAnalysisEngineName(std::string_view pgn);
    static bool detectMultipleEngines(std::string_view pgn);
    std::optional<std::string> inlineMoveMetadataLabel(int ply) const;
    std::optional<std::string> playerElapsedTimeLabel(int ply) const;

    // The board-mark removal, clock labels and collapsing applied to one raw comment.
    static std::string cleanUp(std::string_view comment);

private:
    std::optional<std::string> engineName_;
    bool multipleEngines_ = false;
    std::map<std::int64_t, PGNEvalData> evals_;
    const CommentsByPly* commentsByPly_ = nullptr;
};

}  // namespace velmora::notation
