// Movetext editors on arbitrary text: they must neither crash nor hang, whatever the braces,
// brackets and parentheses look like.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "annotations/PGNArrowParser.h"
#include "annotations/PGNCommentEditor.h"
#include "annotations/PGNEvalExtractor.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the ply the editors aim at.
    const PGNCommentEditor::Ply ply = data[0] % 12;
    const std::string_view pgn(reinterpret_cast<const char*>(data + 1), size - 1);
    (void)PGNCommentEditor::removeStandaloneDots(pgn);
    (void)PGNCommentEditor::removeNAGs(pgn, {1, 2, 6});
    (void)PGNCommentEditor::removeCommentTokens(pgn, {"[%clk", "eval"});
    (void)PGNCommentEditor::insertComment(pgn, ply, "note", true);
    (void)PGNCommentEditor::extractTrailingCommentText(pgn, ply);
    (void)PGNCommentEditor::removePrecedingComment(pgn, ply);
    (void)PGNCommentEditor::insertIntroComment(pgn, "intro", false);
    (void)PGNCommentEditor::insertNAGs(pgn, ply, {1});
    (void)PGNCommentEditor::removeSymbolsAtPly(pgn, ply);
    (void)PGNCommentEditor::insertRootVariationAtPly(pgn, ply, {"e4", "e5"}, "analysis");
    (void)PGNCommentEditor::removeRootVariation(pgn, ply, "e4");
    (void)PGNCommentEditor::promoteRootVariationToMainline(pgn, ply, "e4");
    (void)PGNCommentEditor::truncateMainlineAfter(pgn, ply);
    (void)PGNCommentEditor::removeAllVariations(pgn);
    (void)PGNCommentEditor::stripBoardOverlayDirectives(pgn);
    (void)PGNCommentEditor::removeAnalysisFromPly(pgn, ply);
    (void)PGNCommentEditor::stripToBareMoves(pgn);
    (void)PGNArrowParser::parseByPly(pgn);
    (void)PGNEvalExtractor::extractEvalsFromPGN(pgn);
    return 0;
}
