#pragma once
// The game's movetext as one flowing, clickable text: the main line as running text, each
// variation as an indented paragraph that can be folded to its first move, comments before and
// after moves, NAG symbols, one small mark per colour of the squares and arrows drawn at a move,
// the current move highlighted and a link on every move, comment, NAG and fold marker.
//
// A pure function of its input: nothing is kept between calls. The caller (the pane) gathers the
// maps from the game's PGN text, the game model's state and the settings.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "annotations/Annotations.h"
#include "chess/ChessMove.h"
#include "chess/Uuid.h"
#include "game/VariationLines.h"  // GameVariationLine (the record only)
#include "notation/NotationText.h"
#include "notation/PGNPaneScanners.h"

namespace velmora::notation {

struct NotationRenderSettings {
    double fontScale = 1;
    double indentUnit = 28;
    double hangingIndentMultiplier = 2;
    double bulletOffset = 0;
    bool boldMainline = true;
    bool boldVariations = false;
    bool boldComments = false;
    bool mainlinePrefixBlackWithEllipsis = true;
    bool variationBlackEllipsisInsteadOfNumber = false;
};

// What the renderer reads of the game model and of the pane.
struct NotationRenderContext {
    int currentPly = 0;
    std::optional<Uuid> activeVariationId;
    std::map<int, std::set<int>> userNAGsByPly;
    std::map<int, std::vector<std::string>> userShortCommentsByPly;
    std::map<int, std::vector<SquareHighlight>> userSquaresByPly;
    std::map<int, std::vector<ArrowAnnotation>> userArrowsByPly;
    std::set<std::string> expandedVarKeys;
    std::optional<Uuid> displayedGameId;  // the first segment of variation keys
    std::map<Uuid, std::string> variationSignatures;
    std::string evaluationPGN;  // the displayed game's text: evaluations by ply
    std::string enginePGN;      // the current game's text: engine name and engine count
};

struct NotationRenderInput {
    std::vector<ChessMove> mainline;
    std::vector<GameVariationLine> variations;
    bool startsBlack = false;
    int startFullMoveNumber = 1;
    std::map<std::int64_t, std::vector<SquareHighlight>> squaresByPly;
    std::map<std::int64_t, std::vector<ArrowAnnotation>> arrowsByPly;
    bool expandAllVariations = false;
    std::optional<CommentsByPly> commentsByPly;
    std::optional<NAGsByPly> nagsByPly;
    std::optional<VariationPreComments> variationPreCommentsByPlyAndSAN;
    std::optional<CommentsByPly> mainlinePreCommentsByPly;
    std::optional<VariationTrailingComments> variationTrailingCommentsByPlyAndSAN;
};

NotationText buildInlinePGNAttributed(const NotationRenderInput& input, const NotationRenderContext& context,
                                      const NotationRenderSettings& settings);

// The ply the game model uses for a rendered move: on the main line of a game that starts with
// Black one less (at least 0), elsewhere the rendered ply.
int boardPly(int renderedPly, bool onMainline, bool startsBlack);

// A NAG's symbol ("$" and the code when the catalogue has none) and description.
std::optional<std::pair<std::string, std::string>> nagInfo(int nag);

// The hanging-indent pass: each paragraph with a positive first-line indent gets one style.
void applyHangingIndentAcrossParagraphs(NotationText& text, double multiplier, double bulletOffset);

// Brings a rendered text up to date with a new current move without rendering again: the
// highlight moves to the runs that the new ply and line name. Valid only when nothing but the
// current ply or active line changed since `text` was rendered for the same input.
void moveHighlight(NotationText& text, const NotationRenderInput& input, int currentPly,
                   const std::optional<Uuid>& activeVariationId);

}  // namespace velmora::notation
