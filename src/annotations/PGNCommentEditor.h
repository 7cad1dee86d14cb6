#pragma once

#include "annotations/Annotations.h"
#include "annotations/GText.h"
#include "annotations/VariationPathElement.h"
#include "model/Color.h"
#include "model/MotifInstance.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Text edits on the PGN text of one game. Every operation is a pure function: it takes the whole
// game text (or one variation's inner text) and returns new text, leaving every character outside
// the edited stretch as it was. Positions are user-perceived character indices (see GText).
class PGNCommentEditor {
public:
    using Ply = std::int64_t;
    using Range = std::pair<std::size_t, std::size_t>; // half-open character range
    using Transform = std::function<std::string(const std::string&)>;

    PGNCommentEditor() = delete;

    // ---- Movetext scanner -------------------------------------------------------------------
    struct Split {
        std::optional<std::string> header; // none when the text holds no "\n\n"
        std::string movetext;
    };
    static Split splitHeader(std::string_view pgn);
    static std::string rebuild(const Split& split, std::string_view movetext);

    enum class ReadMode { copy, passComments, skip };
    // Next token from pos (advanced past it). Whitespace skipped on the way is appended to `out` in
    // copy and pass-comments mode. Skip mode returns "{}" and "[]" in place of comments and groups.
    static std::optional<std::string_view> readToken(const GText& t, std::size_t& pos, std::string* out, ReadMode mode);
    static std::optional<std::string_view> peekToken(const GText& t, std::size_t pos);

    static bool isSANToken(std::string_view token);
    static std::vector<std::string_view> splitCompositeToken(std::string_view token);
    static bool isNAGToken(std::string_view token);
    static bool isMoveNumber(std::string_view token);
    static bool isResult(std::string_view token);      // all nine written forms
    static bool isPlainResult(std::string_view token); // "1-0", "0-1", "1/2-1/2", "*"
    static bool isClockToken(std::string_view token);
    static bool countsBySANRule(std::string_view token);
    // Composite parts that pass the SAN test: how many, and the first one.
    static std::size_t sanPartCount(std::string_view token);
    static std::optional<std::string_view> firstSANPart(std::string_view token);
    // "^\d+\.{1,3}$": a move number of one to three dots.
    static bool isNumberedMoveNumber(std::string_view token);
    static bool countsByClassRule(std::string_view token);

    static std::optional<Range> topLevelSANRange(const GText& content, std::int64_t moveOffset);
    static std::optional<std::size_t> topLevelSANEnd(const GText& content, std::int64_t moveOffset);
    static std::optional<std::string> firstTopLevelSAN(const GText& text);
    static std::size_t skipComment(const GText& t, std::size_t from);
    static std::size_t skipDirective(const GText& t, std::size_t from);
    static std::optional<Range> bareTokenRange(const GText& t, std::size_t from);
    static std::size_t matchingParenEnd(const GText& t, std::size_t from);
    static bool bracesBalanced(const GText& t);

    static std::string removeStandaloneDots(std::string_view pgn);

    // ---- Mainline and intro comments -------------------------------------------------------
    static std::string cleanComment(std::string_view comment);
    static std::string insertComment(std::string_view pgn, Ply atPly, std::string_view comment, bool replaceExisting);
    // Inserts already cleaned, non-empty comments after several plies in one pass; the result
    // equals inserting them one by one in ascending ply order.
    static std::string insertCleanedComments(std::string_view pgn, const std::map<Ply, std::string>& cleanedByPly,
                                             bool replaceExisting);
    static std::string insertPrecedingComment(std::string_view pgn, Ply atPly, std::string_view comment, bool replaceExisting);
    static std::string extractTrailingCommentText(std::string_view pgn, Ply atPly);
    static std::string extractPrecedingCommentText(std::string_view pgn, Ply atPly);
    static std::string removeTrailingComment(std::string_view pgn, Ply atPly);
    static std::string removePrecedingComment(std::string_view pgn, Ply atPly);
    static std::string removeTrailingCommentsWithPrefix(std::string_view pgn, Ply atPly, std::string_view prefix);
    static std::string removePrecedingCommentsWithPrefix(std::string_view pgn, Ply atPly, std::string_view prefix);
    static std::string removeCommentTokens(std::string_view pgn, const std::vector<std::string>& tokens);
    static std::string insertIntroComment(std::string_view pgn, std::string_view comment, bool replaceExisting);
    static std::string removeIntroComment(std::string_view pgn);
    static std::string extractIntroCommentText(std::string_view pgn);

    // ---- Root variations ---------------------------------------------------------------------
    static std::string normalize(std::string_view san);
    static std::string removeRootVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN);
    static std::string removeVariationAtPlyByFirstMove(std::string_view pgn, Ply atPly, std::string_view firstSAN);
    static std::string rewriteRootVariationContent(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                   const Transform& transform);
    static std::string removeTaggedVariationsAtPly(std::string_view pgn, Ply atPly, std::string_view tag);
    static std::string removeTaggedVariations(std::string_view pgn, std::string_view tag);
    static std::string removeAllVariations(std::string_view pgn);
    static bool isTaggedComment(std::string_view commentText, std::string_view tag);

    // ---- Variation insertion and direct children ----------------------------------------------
    static std::string insertManualVariationAtPly(std::string_view pgn, Ply atPly, const std::vector<std::string>& sanMoves);
    static std::string insertRootVariationAtPly(std::string_view pgn, Ply atPly, const std::vector<std::string>& sanMoves,
                                                std::string_view tag);
    static std::optional<std::size_t> insertionPointForDirectChildVariation(const GText& content, std::int64_t afterMoveOffset);
    static std::optional<Range> findDirectChildVariationRange(const GText& content, std::int64_t afterMoveOffset,
                                                              std::string_view firstSAN);
    static std::string removeDirectChildVariation(std::string_view content, std::int64_t afterMoveOffset,
                                                  std::string_view firstSAN);

    // ---- Variation paths ---------------------------------------------------------------------
    using Path = std::vector<VariationPathElement>;
    static std::string insertCommentInVariation(std::string_view pgn, const Path& path, std::int64_t moveOffset,
                                                std::string_view comment, bool preceding, bool replaceExisting);
    static std::string extractPrecedingCommentInVariation(std::string_view pgn, const Path& path, std::int64_t moveOffset);
    static std::string extractTrailingCommentInVariation(std::string_view pgn, const Path& path, std::int64_t moveOffset);
    static std::string upsertVariation(std::string_view pgn, const Path& path, const std::vector<std::string>& sanMoves);
    static std::string removeVariation(std::string_view pgn, const Path& path);
    static std::optional<std::string> readVariationContent(std::string_view pgn, const Path& path);
    static std::optional<std::string> readVariationContentIn(std::string_view content, const Path& path);
    static std::string rewriteVariationContent(std::string_view pgn, const Path& path, const Transform& transform);
    static std::string rewriteVariationContentIn(std::string_view content, const Path& path, const Transform& transform);
    static std::string rewriteVariationContent(std::string_view content, const Path& path,
                                               const std::vector<std::string>& sanMoves);
    static std::string removeVariationFromContent(std::string_view content, const Path& path);
    static std::string insertCommentInVariationContent(std::string_view content, std::int64_t moveOffset,
                                                       std::string_view comment, bool preceding, bool replaceExisting);
    static std::string extractPrecedingCommentInVariationContent(std::string_view content, std::int64_t moveOffset);
    static std::string extractTrailingCommentInVariationContent(std::string_view content, std::int64_t moveOffset);

    // ---- Root-addressed variation comments ------------------------------------------------------
    static std::string insertCommentInVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                std::int64_t moveOffset, std::string_view comment, bool preceding,
                                                bool replaceExisting);
    static std::string extractPrecedingCommentInVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                          std::int64_t moveOffset);
    static std::string extractTrailingCommentInVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                         std::int64_t moveOffset);

    // ---- Promotion and truncation --------------------------------------------------------------
    static std::string promoteRootVariationToMainline(std::string_view pgn, Ply anchorPly, std::string_view firstSAN);
    static std::string truncateMainlineAfter(std::string_view pgn, Ply atPly);

    // ---- NAGs and symbols ----------------------------------------------------------------------
    static std::string insertNAGs(std::string_view pgn, Ply atPly, const std::vector<int>& ids);
    // One pass for several plies; equals calling insertNAGs ply by ply in ascending order.
    static std::string insertNAGsAtPlies(std::string_view pgn, const std::map<Ply, std::vector<int>>& idsByPly);
    static std::string removeNAGs(std::string_view pgn, const std::set<long long>& ids);
    static std::string removeSymbolsAtPly(std::string_view pgn, Ply atPly);
    static bool hasSymbolsAtPly(std::string_view pgn, Ply atPly);

    // ---- Board overlay directives --------------------------------------------------------------
    static std::string applyOverlays(std::string_view pgn,
                                     const std::map<Ply, std::set<int>>& nagsByPly,
                                     const std::map<Ply, std::vector<std::string>>& shortCommentsByPly,
                                     const std::map<Ply, std::vector<ArrowAnnotation>>& arrowsByPly,
                                     const std::map<Ply, std::vector<SquareHighlight>>& squaresByPly,
                                     const std::map<Ply, std::vector<SquareIconAnnotation>>& iconsByPly,
                                     const std::map<Ply, std::vector<MotifInstance::KeySquare>>& correspondingSquaresByPly);
    static std::string boardOverlayCommentText(const std::vector<ArrowAnnotation>& arrows,
                                               const std::vector<SquareHighlight>& squares,
                                               const std::vector<SquareIconAnnotation>& icons,
                                               const std::vector<MotifInstance::KeySquare>& correspondingSquares);
    static std::string boardOverlayColorCode(const Color& color);
    static bool isCorrespondingSquareLabel(std::string_view label);

    static std::string stripBoardOverlayDirectives(std::string_view pgn);
    static std::string removeBoardOverlayDirectives(std::string_view commentText);
    static std::optional<std::string> filterBoardOverlayDirectiveToken(std::string_view token);

    // ---- Analysis, clock and overlay stripping ---------------------------------------------------
    static std::string removeAnalysisFromPly(std::string_view pgn, Ply atPly);
    static std::string removeTaggedAnalysisComments(std::string_view pgn, std::string_view tag);
    static std::string removeEngineArrows(std::string_view commentText);
    static std::string stripToBareMoves(std::string_view pgn);
    static std::vector<std::string> extractTimeDirectives(std::string_view commentText);
};

} // namespace velmora
