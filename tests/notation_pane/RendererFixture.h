#pragma once
// Renderer input read from a PGN text the way the pane gathers it, and the golden-file helper.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "annotations/PGNArrowParser.h"
#include "game/VariationLines.h"
#include "notation/DisplayedMainline.h"
#include "notation/InlineNotationRenderer.h"
#include "pgn/PGNPlayback.h"

namespace velmora::notation::testing {

struct RenderFixture {
    NotationRenderInput input;
    NotationRenderContext context;
    NotationRenderSettings settings;

    NotationText render() const { return buildInlinePGNAttributed(input, context, settings); }
};

inline RenderFixture fixtureFromPGN(const std::string& pgn, bool withComments = true) {
    RenderFixture f;
    f.input.mainline = PGNPlayback::moves(pgn);
    f.input.variations = variations::parseVariations(pgn, &f.input.mainline);
    f.input.startsBlack = PGNPlayback::startsWithBlack(pgn);
    f.input.startFullMoveNumber = initialFullmoveNumber(pgn, false, std::nullopt);
    auto marks = PGNArrowParser::parseByPly(pgn);
    f.input.squaresByPly = std::move(marks.squares);
    f.input.arrowsByPly = std::move(marks.arrows);
    f.input.nagsByPly = PGNPaneScanners::parseMainlineNAGsByPly(pgn);
    f.input.variationPreCommentsByPlyAndSAN = PGNPaneScanners::parseRootVariationPreCommentsByPlyAndSAN(pgn);
    if (withComments) {
        f.input.commentsByPly = PGNPaneScanners::parseMainlineCommentsByPly(pgn);
        f.input.mainlinePreCommentsByPly = PGNPaneScanners::parseMainlinePreCommentsByPly(pgn);
        f.input.variationTrailingCommentsByPlyAndSAN = PGNPaneScanners::parseRootVariationTrailingCommentsByPlyAndSAN(pgn);
    }
    for (const auto& line : f.input.variations)
        if (auto sig = variations::variationPathSignature(line.id, f.input.variations)) f.context.variationSignatures[line.id] = *sig;
    f.context.evaluationPGN = pgn;
    f.context.enginePGN = pgn;
    return f;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The n-th game (0-based) of a file of games separated by blank lines before "[Event".
inline std::string nthGame(const std::string& text, int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = text.find("\n\n[Event", start);
        if (start == std::string::npos) return {};
        start += 2;
    }
    const std::size_t end = text.find("\n\n[Event", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Compares with a golden file under tests/notation_pane/golden; VELMORA_UPDATE_GOLDEN=1 rewrites it.
inline void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/notation_pane/golden/" + name;
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    const std::string expected = readFile(path);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << path;
    EXPECT_EQ(actual, expected) << "golden file " << name << " differs";
}

}  // namespace velmora::notation::testing
