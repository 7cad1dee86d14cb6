#pragma once
// The notation pane's single-pass readers of a game's PGN text: comments after and before each
// mainline move, mainline NAGs, the opening comments and move comments of root variations, and
// the clock directives. Each reads the text again on every call and keeps nothing; none fails.
//
// Plies: a counter starts at 1 when the game starts with Black to move, else 0; each mainline
// move adds 1 and the move is keyed by the counter after it. Key 0 of the after-move map holds
// the comments before the first move.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::notation {

using CommentsByPly = std::map<int, std::vector<std::string>>;
using NAGsByPly = std::map<int, std::set<int>>;
// anchor ply -> first-move key -> texts
using VariationPreComments = std::map<int, std::map<std::string, std::vector<std::string>>>;
// anchor ply -> first-move key -> move index -> texts
using VariationTrailingComments = std::map<int, std::map<std::string, std::map<int, std::vector<std::string>>>>;

struct PGNPaneScanners {
    // The text after the first "\n\n" (all pieces after the first joined again), or the whole text.
    static std::string_view extractMovetext(std::string_view pgn);

    static CommentsByPly parseMainlineCommentsByPly(std::string_view pgn);
    static CommentsByPly parseMainlinePreCommentsByPly(std::string_view pgn);
    static NAGsByPly parseMainlineNAGsByPly(std::string_view pgn);
    static VariationPreComments parseRootVariationPreCommentsByPlyAndSAN(std::string_view pgn);
    static VariationTrailingComments parseRootVariationTrailingCommentsByPlyAndSAN(std::string_view pgn);

    // Every [%emt …] and [%clk …] replaced by a seconds label ("0:00:05" gives "5s").
    static std::string replaceEMTDirectives(std::string_view comment);
    static bool isDirectiveOnlyClockComment(std::string_view comment);

    // The comments between the previous token and the mainline move of the ply, read with the
    // comment editor's own token reader (a move with "!" glued to it is not counted).
    static std::string prefillPrecedingComment(std::string_view pgn, int ply);

    // Whether the text outside the header, comments, bracketed parts and variations holds move
    // numbers, castling or SAN moves.
    static bool hasRecordedMovetext(std::string_view pgn);

    // Token classes shared by the scanners.
    static bool isResultToken(std::string_view token);
    static bool isMoveNumberToken(std::string_view token);
    static bool isNAGToken(std::string_view token);
    static bool isShortMove(std::string_view token);
    static bool isStrictMove(std::string_view token);  // "!" and "?" removed first
    static std::vector<std::string_view> splitCompositeToken(std::string_view token);
    // A first move's key: "+", "#", "!" and "?" removed, trimmed.
    static std::string firstMoveKey(std::string_view san);
    // Square marks removed then trimmed, arrows removed then trimmed, trimmed again.
    static std::string cleanMarks(std::string_view comment);
};

// The game model's readers of the mainline comment maps, which the pane uses where its rules
// name the game model's rather than its own (the scratch board's notation, the comment editor's
// fallbacks, speech). Their rules differ from the pane's in small ways: a pre-move comment keeps
// its board-mark directives, brackets and parentheses do not end a word, and a later group of
// pre-move comments replaces an earlier one at the same ply.
struct GameModelCommentParsers {
    static CommentsByPly parseMainlineCommentsByPly(std::string_view pgn);
    static CommentsByPly parseMainlinePreCommentsByPly(std::string_view pgn);
};

}  // namespace velmora::notation
