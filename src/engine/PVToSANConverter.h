#pragma once
// Engine lines (UCI coordinate moves) replayed from a position and written in SAN.
#include <optional>
#include <string>
#include <vector>

#include "engine/AnalysisModels.h"

namespace velmora {

struct ChessMove;
struct ChessPosition;

struct ConversionDiagnostic {
    std::vector<std::string> uciMoves;
    std::vector<std::string> sanMoves;
    int validMoveCount = 0;
    int totalMoveCount = 0;
    std::optional<int> firstInvalidIndex;

    bool isFullyValid() const { return !firstInvalidIndex && validMoveCount == totalMoveCount; }
    double conversionRate() const;
    std::string description() const;
};

namespace PVToSANConverter {

// The SAN of the moves in order, ending before the first move that cannot be read or is not legal
// in its position. No FEN stands for the start position; a four-field FEN gets " 0 1".
std::vector<std::string> convertToSAN(const std::vector<std::string>& uciMoves,
                                      const std::optional<std::string>& fen);
std::vector<std::string> convertToSAN(const std::vector<std::string>& uciMoves,
                                      const std::optional<std::string>& fen, int limit);
std::vector<PVLine> convertPVLines(const std::vector<PVLine>& lines, const std::optional<std::string>& fen);
void updateWithSAN(PVLine& line, const std::optional<std::string>& fen);
// Index of the first move that is not legal; nothing when every move is.
std::optional<int> validateUCIMoves(const std::vector<std::string>& uciMoves, const std::optional<std::string>& fen);
ConversionDiagnostic diagnosticInfo(const std::vector<std::string>& uciMoves, const std::optional<std::string>& fen);

// The legal move a coordinate text names in a position, if any.
std::optional<ChessMove> parseUCIMove(const std::string& text, const ChessPosition& position);

} // namespace PVToSANConverter

} // namespace velmora
