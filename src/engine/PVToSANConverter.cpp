#include "engine/PVToSANConverter.h"

#include <cstdio>

#include "chess/ChessPosition.h"
#include "engine/EngineText.h"
#include "pgn/ChessNotation.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;

double ConversionDiagnostic::conversionRate() const {
    return totalMoveCount <= 0 ? 0.0 : static_cast<double>(validMoveCount) / totalMoveCount;
}

std::string ConversionDiagnostic::description() const {
    if (isFullyValid()) return "All " + std::to_string(totalMoveCount) + " moves converted successfully";
    const double percent = totalMoveCount <= 0 ? 0.0 : validMoveCount * 100.0 / totalMoveCount;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", percent);
    return std::to_string(validMoveCount) + "/" + std::to_string(totalMoveCount) + " moves converted (" + buffer + "%)";
}

namespace PVToSANConverter {

namespace {

const char* const startFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::optional<PieceType> promotionLetter(char c) {
    switch (c) {
    case 'q': case 'Q': return PieceType::queen;
    case 'r': case 'R': return PieceType::rook;
    case 'b': case 'B': return PieceType::bishop;
    case 'n': case 'N': return PieceType::knight;
    default: return std::nullopt;
    }
}

std::optional<ChessSquare> square(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return std::nullopt;
    return ChessSquare(file - 'a', rank - '1');
}

// The starting position for a conversion; logs and gives nothing when the FEN is unusable.
std::optional<ChessPosition> startingPosition(const std::optional<std::string>& fen) {
    std::string text = fen ? *fen : startFEN;
    if (fen) {
        const auto fields = enginetext::splitDroppingEmpty(*fen, ' ');
        if (fields.size() == 4) text = *fen + " 0 1";
        else if (fields.size() != 6) {
            VLOG_ERROR(Cat::Engine, "Invalid FEN format: " + *fen);
            return std::nullopt;
        }
    }
    try {
        return ChessPosition(text);
    } catch (const std::exception&) {
        VLOG_ERROR(Cat::Engine, "Failed to create starting position from FEN: " + (fen ? *fen : std::string()));
        return std::nullopt;
    }
}

} // namespace

std::optional<ChessMove> parseUCIMove(const std::string& text, const ChessPosition& position) {
    if (text.size() < 4) return std::nullopt;
    const auto from = square(text[0], text[1]);
    const auto to = square(text[2], text[3]);
    if (!from || !to) return std::nullopt;
    const std::optional<PieceType> promotion = text.size() >= 5 ? promotionLetter(text.back()) : std::nullopt;
    // Only a legal move is read: an engine line never continues past a move the rules refuse.
    for (auto& move : position.generateLegalMoves(*from)) {
        if (!(move.to == *to)) continue;
        if (promotion && !(move.specialType && move.specialType->isPromotion() && move.specialType->promotionPiece == *promotion))
            continue;
        return std::move(move);
    }
    return std::nullopt;
}

std::vector<std::string> convertToSAN(const std::vector<std::string>& uciMoves, const std::optional<std::string>& fen) {
    if (uciMoves.empty()) return {};
    auto position = startingPosition(fen);
    if (!position) return {};
    std::vector<std::string> san;
    san.reserve(uciMoves.size());
    for (const auto& text : uciMoves) {
        auto move = parseUCIMove(text, *position);
        if (!move) {
            VLOG_ERROR(Cat::Engine, "Invalid UCI move: " + text + " in position: " + position->toFEN());
            break;
        }
        san.push_back(ChessNotation::moveToAlgebraicNotation(*move, *position));
        *position = position->makeMove(*move);
    }
    return san;
}

std::vector<std::string> convertToSAN(const std::vector<std::string>& uciMoves, const std::optional<std::string>& fen,
                                      int limit) {
    if (limit < 1) return {};
    if (static_cast<std::size_t>(limit) >= uciMoves.size()) return convertToSAN(uciMoves, fen);
    return convertToSAN(std::vector<std::string>(uciMoves.begin(), uciMoves.begin() + limit), fen);
}

std::vector<PVLine> convertPVLines(const std::vector<PVLine>& lines, const std::optional<std::string>& fen) {
    std::vector<PVLine> out = lines;
    for (auto& line : out) line.sanMoves = convertToSAN(line.uciMoves, fen);
    return out;
}

void updateWithSAN(PVLine& line, const std::optional<std::string>& fen) { line.sanMoves = convertToSAN(line.uciMoves, fen); }

std::optional<int> validateUCIMoves(const std::vector<std::string>& uciMoves, const std::optional<std::string>& fen) {
    if (uciMoves.empty()) return std::nullopt;
    std::optional<ChessPosition> position;
    try {
        position.emplace(fen ? *fen : std::string(startFEN));
    } catch (const std::exception&) {
        return 0;
    }
    for (std::size_t i = 0; i < uciMoves.size(); ++i) {
        auto move = parseUCIMove(uciMoves[i], *position);
        if (!move) return static_cast<int>(i);
        *position = position->makeMove(*move);
    }
    return std::nullopt;
}

ConversionDiagnostic diagnosticInfo(const std::vector<std::string>& uciMoves, const std::optional<std::string>& fen) {
    ConversionDiagnostic d;
    d.uciMoves = uciMoves;
    d.sanMoves = convertToSAN(uciMoves, fen);
    d.validMoveCount = static_cast<int>(d.sanMoves.size());
    d.totalMoveCount = static_cast<int>(uciMoves.size());
    d.firstInvalidIndex = validateUCIMoves(uciMoves, fen);
    return d;
}

} // namespace PVToSANConverter
} // namespace velmora
