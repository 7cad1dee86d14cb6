#pragma once
// The catalog groups of the motifs and their display names: which group each motif belongs to,
// and the name a person reads. Static tables; the order of a group's motifs on screen is the
// readers' business (see gamelist/MotifSections.h).
#include <array>
#include <string_view>

#include "model/MotifInstance.h"

namespace velmora {

namespace MotifCatalog {

enum class Group : uint8_t {
    imbalances,
    tacticsAttacks,
    pawnStructureOpenings,
    pawnMajoritiesPassers,
    kingSafetyColorComplex,
    pieceActivitySpace,
    varnholdPositional,
    endgames,
    trainingErrors,
};

inline constexpr std::array<Group, 9> kAllGroups{
    Group::imbalances,         Group::tacticsAttacks,     Group::pawnStructureOpenings,
    Group::pawnMajoritiesPassers, Group::kingSafetyColorComplex, Group::pieceActivitySpace,
    Group::varnholdPositional, Group::endgames,           Group::trainingErrors};

// The group's display title.
constexpr std::string_view rawValue(Group group)
{
    constexpr std::array<std::string_view, 9> titles{"Imbalances",
                                                      "Tactics & Attacks",
                                                      "Pawn Structure & Openings",
                                                      "Pawn Majorities & Passers",
                                                      "King Safety & Color Complex",
                                                      "Piece Activity & Space",
                                                      "Varnhold / Positional",
                                                      "Endgames",
                                                      "Training & Error Review"};
    return titles[size_t(group)];
}

// Every motif belongs to exactly one group; "Imbalances" holds study topics only.
constexpr Group groupOf(MotifInstance::Motif motif)
{
    using M = MotifInstance::Motif;
    switch (motif) {
    case M::greekGift: case M::exchangeSac: case M::pawnSacrifice: case M::pieceSacrifice:
    case M::queenSacrifice: case M::oppositeSideCastlingAttack: case M::pin: case M::fork:
    case M::minedSquares: case M::discoveredAttack: case M::discoveryPreparation: case M::breakD5:
    case M::breakF5: case M::rookLift: case M::batteryBQ: case M::oppositeColoredBishopsAttack:
        return Group::tacticsAttacks;
    case M::minorityAttack: case M::maroczyBind: case M::iqpStructure: case M::hangingPawns:
    case M::doubledPawns: case M::fianchettoBishop: case M::stonewallStructure: case M::hedgehogStructure:
    case M::frenchChain: case M::benoniChain: case M::benkoStructure: case M::kidLockedCenter:
    case M::grunfeldCenter: case M::catalanStructure: case M::botvinnikSystem: case M::slavStructure:
    case M::morePawnIslands:
        return Group::pawnStructureOpenings;
    case M::passedPawnRace: case M::outsidePassedPawn: case M::protectedPassedPawn: case M::mobilePawnWing:
    case M::qualitativePawnMajority: case M::offsideMajority: case M::connectedPassersMajority:
        return Group::pawnMajoritiesPassers;
    case M::compromisedKingside: case M::kingHeldInCenter: case M::weakColorComplex: case M::holeyStructure:
    case M::betterKing:
        return Group::kingSafetyColorComplex;
    case M::goodKnightVsBadBishop: case M::rookOnOpenFile: case M::rookOnSeventh: case M::loosePieces:
    case M::pinnedPiecePressure: case M::forkThreatBand: case M::spaceAdvantage:
        return Group::pieceActivitySpace;
    case M::bishopPair: case M::crampedPosition: case M::badBishop:
        return Group::varnholdPositional;
    case M::directOpposition: case M::distantOpposition: case M::diagonalOpposition: case M::sideOpposition:
    case M::virtualOpposition: case M::zugzwang: case M::fortress: case M::endgamePawn: case M::endgameRook:
    case M::endgameQueen: case M::endgameBishopOpposite: case M::endgameBishopSame: case M::endgameKnight:
    case M::endgameRookMinor: case M::endgameQueenRook:
        return Group::endgames;
    case M::badExchange: case M::blunderPosition: case M::mistakePosition: case M::inaccuracyPosition:
    case M::missedWinPosition:
        return Group::trainingErrors;
    }
    return Group::imbalances;
}

}  // namespace MotifCatalog

// What the motif panes teach about a motif; here only its display name (UTF-8).
struct MotifMetadata {
    std::string_view name;

    static constexpr MotifMetadata forMotif(MotifInstance::Motif motif) { return {kNames[size_t(motif)]}; }

    // Indexed by the motif's value, in declaration order.
    static constexpr std::array<std::string_view, MotifInstance::kMotifCount> kNames{
        "Greek Gift", "Minority Attack (Carlsbad)", "Exchange Sacrifice", "Pawn Sacrifice", "Piece Sacrifice",
        "Queen Sacrifice", "Opposite-Side Castling Attack", "Pin", "Fork", "Mined Squares", "Discovered Attack",
        "Discovery Preparation \u2014 Two Blockers", "Central Break d5", "Central/Flank Break f5",
        "Mar\u00f3czy Bind", "Good Knight vs Bad Bishop", "Rook Lift", "Bishop\u2013Queen Battery",
        "Passed Pawn Race", "Direct Opposition", "Distant Opposition", "Diagonal Opposition", "Side Opposition",
        "Virtual Opposition", "Zugzwang", "Fortress", "Opposite-Colored Bishops Attack", "Bishop Pair",
        "Outside Passed Pawn", "Protected Passed Pawn", "Mobile Pawn Wing", "Cramped Position", "Bad Bishop",
        "Isolated Queen's Pawn (IQP)", "Hanging Pawns", "Doubled Pawns", "Fianchetto Bishop",
        "Stonewall Structure", "Hedgehog Structure", "French Pawn Chain", "Benoni Pawn Chain",
        "Benko Gambit Structure", "King's Indian Locked Center", "Gr\u00fcnfeld Central Mass",
        "Catalan Structure", "Botvinnik System", "Slav Structure", "More Pawn Islands",
        "Qualitative Pawn Majority", "Offside Pawn Majority", "Connected Passed Pawns", "Compromised Kingside",
        "King Held in Center", "Weak Color Complex", "Holey Pawn Structure", "Better King",
        "Rook on an Open File", "Rook on the Seventh Rank", "Loose Pieces", "Pinned Piece Pressure",
        "Fork Threat Zone", "Space Advantage", "Pawn Endgame", "Rook Endgame", "Queen Endgame",
        "Opposite-Colored Bishop Endgame", "Same-Colored Bishop Endgame", "Knight Endgame",
        "Rook + Minor Piece Endgame", "Heavy Piece Endgame", "Bad Exchange", "Blunder Position",
        "Mistake Position", "Inaccuracy Position", "Missed Win Position"};
};

}  // namespace velmora
