#pragma once

#include "model/PositionFeatures.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The key-square record of the motif model, needed low in the tree by the PGN directive codec;
// the full motif model extends this type.
struct MotifInstance {
    // The motif vocabulary, in declaration order; stored analysis, filters and command payloads
    // name a motif by its case name (rawValue).
    enum class Motif : uint8_t {
        greekGift, minorityAttack, exchangeSac, pawnSacrifice, pieceSacrifice, queenSacrifice,
        oppositeSideCastlingAttack, pin, fork, minedSquares, discoveredAttack, discoveryPreparation, breakD5,
        breakF5, maroczyBind, goodKnightVsBadBishop, rookLift, batteryBQ, passedPawnRace, directOpposition,
        distantOpposition, diagonalOpposition, sideOpposition, virtualOpposition, zugzwang, fortress,
        oppositeColoredBishopsAttack, bishopPair, outsidePassedPawn, protectedPassedPawn, mobilePawnWing,
        crampedPosition, badBishop, iqpStructure, hangingPawns, doubledPawns, fianchettoBishop,
        stonewallStructure, hedgehogStructure, frenchChain, benoniChain, benkoStructure, kidLockedCenter,
        grunfeldCenter, catalanStructure, botvinnikSystem, slavStructure, morePawnIslands,
        qualitativePawnMajority, offsideMajority, connectedPassersMajority, compromisedKingside,
        kingHeldInCenter, weakColorComplex, holeyStructure, betterKing, rookOnOpenFile, rookOnSeventh,
        loosePieces, pinnedPiecePressure, forkThreatBand, spaceAdvantage, endgamePawn, endgameRook,
        endgameQueen, endgameBishopOpposite, endgameBishopSame, endgameKnight, endgameRookMinor,
        endgameQueenRook, badExchange, blunderPosition, mistakePosition, inaccuracyPosition, missedWinPosition,
    };
    static constexpr size_t kMotifCount = 75;

    // The case names, indexed by the motif's value.
    static constexpr std::array<std::string_view, kMotifCount> kMotifRawValues{
        "greekGift", "minorityAttack", "exchangeSac", "pawnSacrifice", "pieceSacrifice", "queenSacrifice",
        "oppositeSideCastlingAttack", "pin", "fork", "minedSquares", "discoveredAttack", "discoveryPreparation",
        "breakD5", "breakF5", "maroczyBind", "goodKnightVsBadBishop", "rookLift", "batteryBQ", "passedPawnRace",
        "directOpposition", "distantOpposition", "diagonalOpposition", "sideOpposition", "virtualOpposition",
        "zugzwang", "fortress", "oppositeColoredBishopsAttack", "bishopPair", "outsidePassedPawn",
        "protectedPassedPawn", "mobilePawnWing", "crampedPosition", "badBishop", "iqpStructure", "hangingPawns",
        "doubledPawns", "fianchettoBishop", "stonewallStructure", "hedgehogStructure", "frenchChain",
        "benoniChain", "benkoStructure", "kidLockedCenter", "grunfeldCenter", "catalanStructure",
        "botvinnikSystem", "slavStructure", "morePawnIslands", "qualitativePawnMajority", "offsideMajority",
        "connectedPassersMajority", "compromisedKingside", "kingHeldInCenter", "weakColorComplex",
        "holeyStructure", "betterKing", "rookOnOpenFile", "rookOnSeventh", "loosePieces", "pinnedPiecePressure",
        "forkThreatBand", "spaceAdvantage", "endgamePawn", "endgameRook", "endgameQueen", "endgameBishopOpposite",
        "endgameBishopSame", "endgameKnight", "endgameRookMinor", "endgameQueenRook", "badExchange",
        "blunderPosition", "mistakePosition", "inaccuracyPosition", "missedWinPosition"};

    static constexpr std::string_view rawValue(Motif motif) { return kMotifRawValues[size_t(motif)]; }

    // The motif of that name; else the first, in declaration order, whose name equals it without
    // regard to letter case; else none.
    static constexpr std::optional<Motif> motif(std::string_view rawValue)
    {
        for (size_t i = 0; i < kMotifCount; ++i)
            if (kMotifRawValues[i] == rawValue) return Motif(i);
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        for (size_t i = 0; i < kMotifCount; ++i) {
            const std::string_view name = kMotifRawValues[i];
            if (name.size() != rawValue.size()) continue;
            bool same = true;
            for (size_t k = 0; k < name.size() && same; ++k) same = lower(name[k]) == lower(rawValue[k]);
            if (same) return Motif(i);
        }
        return std::nullopt;
    }

    static constexpr std::array<Motif, kMotifCount> allMotifs()
    {
        std::array<Motif, kMotifCount> out{};
        for (size_t i = 0; i < kMotifCount; ++i) out[i] = Motif(i);
        return out;
    }

    struct KeySquare {
        enum class Kind {
            passedPawn,
            protectedPasser,
            outsidePasser,
            outpost,
            weakSquare,
            hole,
            forkTarget,
            minedSquare,
            pinnedPiece,
            kingAttack,
            lever,
            fileControl,
            generic,
        };
        enum class AnnotationStyle { plain, key, keyConditional, numbered };
        enum class AnnotationRegion { full, topLeftTriangle, topRightTriangle, bottomLeftTriangle, bottomRightTriangle };

        std::string square; // algebraic notation, e.g. "e4"
        std::optional<PositionFeatures::Side> owner;
        std::optional<PositionFeatures::Side> target;
        Kind kind = Kind::generic;
        std::optional<std::string> annotationLabel;
        AnnotationStyle annotationStyle = AnnotationStyle::plain;
        AnnotationRegion annotationRegion = AnnotationRegion::full;

        friend bool operator==(const KeySquare&, const KeySquare&) = default;
    };
};

} // namespace velmora
