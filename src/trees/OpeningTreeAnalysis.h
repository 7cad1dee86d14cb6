#pragma once
// Rules that tree analysis features share: the analysis settings with their defaults and ranges
// and the assistant's instruction made from them, when on-screen engine analysis may be taken over
// for a tree position, and the ply of a FEN.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class UserDefaults;

namespace OpeningTreeAnalysisDefaults {
inline constexpr char kDepthKey[] = "opening_tree_analysis_depth";
inline constexpr char kMinNodesKey[] = "opening_tree_min_analysis_nodes";
inline constexpr char kTimeKey[] = "opening_tree_analysis_time";

// 20 when unset, else clamped to 1...40; a value that is no number reads as 0.
int64_t depth(const UserDefaults& defaults);
// 100000 when unset, else 0...10,000,000.
int64_t minAnalysisNodes(const UserDefaults& defaults);
// Seconds: 5 when unset, else 0...300.
int64_t timeSeconds(const UserDefaults& defaults);
// "evaluate_position with timeMs=5000, minNodes=100000, and multipv=3" and its three variants.
std::string chatEvaluationInstruction(const UserDefaults& defaults);
}  // namespace OpeningTreeAnalysisDefaults

namespace OpeningTreeAnalysisReusePolicy {
// The first four FEN fields are equal (false when either has fewer, or the first is absent).
bool positionsMatch(const std::optional<std::string>& a, std::string_view b);
bool canReuse(std::string_view targetFEN, std::string_view snapshotFEN, bool hasLines, int64_t snapshotNodes,
              int64_t minimumNodes, const std::optional<std::string>& searchFEN, bool isSearching);
}  // namespace OpeningTreeAnalysisReusePolicy

// 2 x (full-move number - 1), plus 1 with Black to move; 0 for a FEN without a readable, positive
// sixth field.
int64_t openingTreePly(std::string_view fen);

}  // namespace velmora
