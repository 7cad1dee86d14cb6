#pragma once
// The variation lines of a game read from its PGN text, and the pure helpers over lines and text
// that the game model builds on. Nothing here touches a model: every function may run on any
// thread.
//
// Plies. A line's `startPly` is the game's ply number of its first move: White's first move is
// ply 1, and in a game whose set-up position has Black to move Black's first move is ply 2. A
// root line replaces the mainline move of that ply; a nested line the move of that ply in the
// line it branches from.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/Annotations.h"
#include "chess/ChessMove.h"
#include "chess/Uuid.h"

namespace velmora {

// One line of moves that replaces, from its first move on, the continuation of the line it
// branches from; `parentId` none for a line branching from the root moves. A parsed line's id is
// the id of its first move, and a nested line's parent id is its parent's first move's id.
struct GameVariationLine {
    Uuid id;
    int startPly = 0;
    std::vector<ChessMove> moves;
    std::optional<Uuid> parentId;
    friend bool operator==(const GameVariationLine&, const GameVariationLine&) = default;
};

namespace variations {

// Texts above either limit get no variation list from parseVariations.
inline constexpr std::size_t kMaxParseBytes = 2'000'000;
inline constexpr std::size_t kMaxOpenParentheses = 3'000;

// Every variation of the first game of the text, nested lines before the lines that hold them,
// duplicate siblings collapsed. `cachedMainline`, when given, is the game's mainline (each move
// with the FEN after it); otherwise it is replayed from the text. Moves that do not resolve are
// skipped; a variation none of whose moves resolves gives no line.
std::vector<GameVariationLine> parseVariations(std::string_view pgn, const std::vector<ChessMove>* cachedMainline);

// Keeps one line of each group of siblings (same parent, start ply and first move): the longest,
// at the place of the first; children of a dropped line move to the kept one. At most 4 passes.
std::vector<GameVariationLine> collapseSiblingVariationsByFirstSAN(std::vector<GameVariationLine> lines);

// "<parent UUID or root>#<startPly>#<first SAN without + # ! ?>": names a line across re-parses.
std::string stableVariationKey(const GameVariationLine& line);
// A SAN without "+", "#", "!" and "?", trimmed.
std::string normalizeVariationSAN(std::string_view san);
// The text after the first blank line (CR LF line ends included); the whole text without one.
std::string_view extractMovetext(std::string_view pgn);
// Whether a word of movetext is a move for the comment scanners: move numbers glued to the move
// ("1.e4", "12...Nf6") and trailing "!"/"?" glyphs ("e4!", "Nf3?!") are read through.
bool isScannedMoveToken(std::string_view token);

// Comments of the root variations, keyed by anchor ply (a root line's startPly) and normalised
// first SAN: the comments right after "(", and the comments after each move (0 = first move).
using PreCommentMap = std::map<int, std::map<std::string, std::vector<std::string>>>;
using TrailingCommentMap = std::map<int, std::map<std::string, std::map<int, std::vector<std::string>>>>;
PreCommentMap parseRootVariationPreCommentsByPlyAndSAN(std::string_view pgn);
TrailingCommentMap parseRootVariationTrailingCommentsByPlyAndSAN(std::string_view pgn);

// The root variations of a game grouped by the ply they replace, read once per game text; each
// holds its top-level SAN words in order (nested variations left out).
class RootVariationIndex {
public:
    static std::shared_ptr<const RootVariationIndex> build(std::string_view pgn);
    // The root variations that replace mainline ply `anchorPly`, played from `fenAtAnchorMinus1`,
    // as root lines with that start ply, in text order, at most `siblingCap` of them. A variation
    // none of whose words resolves gives no line.
    std::vector<GameVariationLine> linesAt(int anchorPly, int siblingCap, const std::string& fenAtAnchorMinus1) const;
    std::size_t variationCount() const;

private:
    std::map<int, std::vector<std::vector<std::string>>> byAnchor_;
};

// The index of one text, kept for the last few texts scanned (the lazy loads of one game ask
// again and again); safe from any thread.
class RootVariationIndexCache {
public:
    static RootVariationIndexCache& shared();
    std::shared_ptr<const RootVariationIndex> indexFor(const std::string& pgn);

private:
    struct Entry {
        std::uint64_t hash;
        std::string text;
        std::shared_ptr<const RootVariationIndex> index;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;  // most recent last
};

// The root variations replacing mainline ply `anchorPly` (see RootVariationIndex::linesAt).
std::vector<GameVariationLine> scanRootSiblingVariations(std::string_view pgn, int anchorPly, int siblingCap,
                                                         const std::string& fenAtAnchorMinus1);

// "root:<ply>:<san>" then "|child:<offset>:<san>" per nested level; none when the line, an
// ancestor or a first move on the way is missing.
std::optional<std::string> variationPathSignature(const std::optional<Uuid>& lineId,
                                                  const std::vector<GameVariationLine>& lines);
// The whole tree of the line's topmost ancestor: the line, its ancestors and everything below.
std::set<Uuid> variationFamilyIds(const Uuid& lineId, const std::vector<GameVariationLine>& lines);
// Whether the SAN occurs as a move inside a parenthesised variation of the text.
bool pgnContainsVariationFirstSAN(std::string_view pgn, std::string_view firstSAN);
// Whether the map's list at the ply holds an arrow with the same squares, colour and thickness.
bool arrowExists(const ArrowAnnotation& arrow, int ply, const std::map<int, std::vector<ArrowAnnotation>>& byPly);

}  // namespace variations
}  // namespace velmora
