#include "browser/MotifVocabulary.h"

#include "browser/TextFolding.h"

namespace velmora::MotifVocabulary {

const std::array<std::string_view, 75>& all()
{
    static constexpr std::array<std::string_view, 75> names{
        "greekGift", "minorityAttack", "exchangeSac", "pawnSacrifice", "pieceSacrifice", "queenSacrifice",
        "oppositeSideCastlingAttack", "pin", "fork", "minedSquares", "discoveredAttack", "discoveryPreparation",
        "breakD5", "breakF5", "maroczyBind", "goodKnightVsBadBishop", "rookLift", "batteryBQ", "passedPawnRace",
        "directOpposition", "distantOpposition", "diagonalOpposition", "sideOpposition", "virtualOpposition",
        "zugzwang", "fortress", "oppositeColoredBishopsAttack", "bishopPair", "outsidePassedPawn",
        "protectedPassedPawn", "mobilePawnWing", "crampedPosition", "badBishop", "iqpStructure", "hangingPawns",
        "doubledPawns", "fianchettoBishop", "stonewallStructure", "hedgehogStructure", "frenchChain", "benoniChain",
        "benkoStructure", "kidLockedCenter", "grunfeldCenter", "catalanStructure", "botvinnikSystem",
        "slavStructure", "morePawnIslands", "qualitativePawnMajority", "offsideMajority",
        "connectedPassersMajority", "compromisedKingside", "kingHeldInCenter", "weakColorComplex",
        "holeyStructure", "betterKing", "rookOnOpenFile", "rookOnSeventh", "loosePieces", "pinnedPiecePressure",
        "forkThreatBand", "spaceAdvantage", "endgamePawn", "endgameRook", "endgameQueen", "endgameBishopOpposite",
        "endgameBishopSame", "endgameKnight", "endgameRookMinor", "endgameQueenRook", "badExchange",
        "blunderPosition", "mistakePosition", "inaccuracyPosition", "missedWinPosition"};
    return names;
}

std::optional<std::string> resolve(std::string_view name)
{
    for (auto n : all())
        if (n == name) return std::string(n);
    const std::string lowered = foldCase(name);
    for (auto n : all())
        if (foldCase(n) == lowered) return std::string(n);
    return std::nullopt;
}

}  // namespace velmora::MotifVocabulary
