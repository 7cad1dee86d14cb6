#include "pgn/ChessNotationCleaner.h"
#include "pgn/ChessNotationNormalizer.h"
#include "pgn/PGNPlayback.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
namespace N = ChessNotationNormalizer;
namespace C = ChessNotationCleaner;

namespace {

const std::vector<std::string> kStandardSAN{
    "e4", "exd5", "e8=Q", "exd8=N+", "Nf3", "Nbd7", "R1e1", "Qh4xe1", "Kxe2", "O-O", "O-O-O", "O-O+",
    "O-O-O#", "Nf3!?", "e4!", "Qxf7#", "bxc3", "b4", "Bb5+", "a1=R??",
};

} // namespace

TEST(NotationCleanup, StandardSANPassesEveryStepUnchanged)
{
    const std::vector<std::pair<const char*, std::function<std::string(std::string_view)>>> steps{
        {"replaceFigurines", N::replaceFigurines},
        {"languageConversion", [](std::string_view t) { return N::applyLanguageConversion(t, N::detectLanguage(t)); }},
        {"cleanupNotation", N::cleanupNotation},
        {"smartReplaceCorruptedPieces", C::smartReplaceCorruptedPieces},
        {"fixAtSymbolCorruption", C::fixAtSymbolCorruption},
        {"fixComplexCorruptions", C::fixComplexCorruptions},
        {"fixPieceLetterCorruptions", C::fixPieceLetterCorruptions},
        {"normalizeSpacing", C::normalizeSpacing},
        {"fixNotationVariations", C::fixNotationVariations},
        {"validateAndRepair", C::validateAndRepair},
        {"sanitizeMoveToken", C::sanitizeMoveToken},
        {"whole chain", PGNPlayback::sanitizeNotation},
    };
    for (const auto& san : kStandardSAN) {
        EXPECT_TRUE(N::isStandardSAN(san)) << san;
        EXPECT_EQ(N::detectLanguage(san), NotationLanguage::english) << san;
        for (const auto& [name, f] : steps) EXPECT_EQ(f(san), san) << name << " on " << san;
    }
    for (const char* notSAN : {"e9", "Nf", "0-0", "e8Q", "Lf3", "x", "", "O-O-O-O", "Zf3"})
        EXPECT_FALSE(N::isStandardSAN(notSAN)) << notSAN;
}

TEST(NotationCleanup, Repairs)
{
    struct Case {
        const char* name;
        std::function<std::string(std::string_view)> f;
        std::string in, out;
    };
    const std::vector<Case> cases{
        {"figurines", N::replaceFigurines, "\u2658f3 \u265Ec6 \u2659e4 \u2655h5", "Nf3 Nc6 e4 Qh5"},
        {"zeros castling", N::cleanupNotation, "0-0-0 0-0", "O-O-O O-O"},
        {"l for one", N::cleanupNotation, "Rel", "Re1"},
        {"times and dashes", N::cleanupNotation, "Nd5\u00D7e7 O\u2013O", "Nd5xe7 O-O"},
        {"german", [](std::string_view t) { return N::applyLanguageConversion(t, NotationLanguage::german); },
         "Sf3 Lb5 Tc1 Dd2 Kg1", "Nf3 Bb5 Rc1 Qd2 Kg1"},
        {"spanish", [](std::string_view t) { return N::applyLanguageConversion(t, NotationLanguage::spanish); },
         "Cf3 Ab5 Rg1", "Nf3 Bb5 Kg1"},
        {"french", [](std::string_view t) { return N::applyLanguageConversion(t, NotationLanguage::french); },
         "Cf3 Fb5 Dxd4", "Nf3 Bb5 Qxd4"},
        {"at sign for king", C::fixAtSymbolCorruption, "@e2", "Ke2"},
        {"split square", C::fixComplexCorruptions, "e 4", "e4"},
        {"lower-case piece after number", C::fixPieceLetterCorruptions, "12.nf3", "12.Nf3"},
        {"spacing", C::normalizeSpacing, "1.  e4   e5", "1. e4 e5"},
        {"validate drops debris", C::validateAndRepair, "1. e4 ~~ nf3 E5 1-0", "1. e4 Nf3 e5 1-0"},
        {"castling any case", C::sanitizeMoveToken, "o-o-o+", "O-O-O+"},
        {"move number and brackets", C::sanitizeMoveToken, "12.(Nf3)", "Nf3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.name;

    const std::vector<std::pair<std::string, NotationLanguage>> languages{
        {"Sf3 Lb5 Dd2", NotationLanguage::german},
        {"Cf3 Ab5", NotationLanguage::spanish},
        {"Cf3 Fb5 Fxe4", NotationLanguage::french},
        {"Nf3 Bb5", NotationLanguage::english},
        {"e4 e5", NotationLanguage::english},
    };
    for (const auto& [text, lang] : languages) EXPECT_EQ(N::detectLanguage(text), lang) << text;
}
