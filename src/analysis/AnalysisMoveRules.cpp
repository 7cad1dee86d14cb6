#include "analysis/AnalysisMoveRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "analysis/AnalysisDisplayRules.h"
#include "platform/Log.h"

namespace velmora::AnalysisMoveRules {

namespace {

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) return std::numeric_limits<std::int64_t>::max();
    return result;
}

std::int64_t sideValue(const EngineScore& score, ChessColor sideToMove) {
    return sideToMove == ChessColor::black ? -score.value : score.value;
}

} // namespace

std::optional<ChessMove> convertUCIToChessMove(std::string_view uci, const ChessBoard& board) {
    if (uci.size() < 4) return std::nullopt;
    const auto from = ChessSquare::fromNotation(uci.substr(0, 2));
    const auto to = ChessSquare::fromNotation(uci.substr(2, 2));
    if (!from || !to) return std::nullopt;
    const auto piece = board.piece(*from);
    if (!piece) return std::nullopt;
    const auto target = board.piece(*to);

    std::optional<SpecialMoveType> special;
    if (piece->type == PieceType::king && std::abs(to->file - from->file) == 2) {
        special = SpecialMoveType::castling(to->file <= from->file ? CastlingSide::queenside : CastlingSide::kingside);
    } else if (piece->type == PieceType::pawn && !target && board.enPassantTarget() && *board.enPassantTarget() == *to) {
        special = SpecialMoveType::enPassant();
    } else if (uci.size() == 5) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(uci[4])));
        if (auto promoted = parsePieceType(std::string_view(&letter, 1))) special = SpecialMoveType::promotion(*promoted);
    }

    std::optional<PieceType> captured;
    if (target) captured = target->type;
    ChessMove move(*from, *to, piece->type, captured, special);
    // The successor comes from the rules core, so the promoted piece, the en-passant square, the
    // castling rights and the clocks are those of the real position.
    const ChessBoard after = board.makeMove(move);
    move.isCheck = after.isInCheck(after.currentPlayer());

    std::string notation;
    if (special && special->isCastling()) {
        notation = special->castlingSide == CastlingSide::kingside ? "O-O" : "O-O-O";
    } else {
        if (piece->type != PieceType::pawn) {
            notation += upperPieceLetter(piece->type);
            if (target) notation += 'x';
        } else if (target || (special && special->isEnPassant())) {
            notation += static_cast<char>('a' + from->file);
            notation += 'x';
        }
        notation += to->notation();
        if (special && special->isPromotion()) {
            notation += '=';
            notation += upperPieceLetter(special->promotionPiece);
        }
    }
    if (move.isCheck) notation += '+';
    move.notation = std::move(notation);
    move.fen = after.toFEN();
    return move;
}

std::string fromToText(const ChessMove& move) {
    std::string text = move.from.notation() + move.to.notation();
    if (move.specialType && move.specialType->isPromotion()) text += pieceLetter(move.specialType->promotionPiece);
    return text;
}

std::vector<EnginePVLine> applyCentipawnFiltering(const std::vector<EnginePVLine>& lines, int tolerance) {
    if (tolerance < 1 || tolerance > 9998 || lines.empty() || lines.front().score.kind == EngineScore::Kind::mate)
        return lines;
    const std::int64_t best = lines.front().score.value;
    std::vector<EnginePVLine> kept;
    for (const auto& line : lines)
        if (line.score.kind == EngineScore::Kind::mate || std::llabs(line.score.value - best) <= tolerance)
            kept.push_back(line);
    return kept;
}

std::int64_t calculateCentipawnLoss(const EnginePVLine& engineLine, const EnginePVLine& bestLine,
                                    ChessColor sideToMove) {
    const std::int64_t b = sideValue(bestLine.score, sideToMove);
    const std::int64_t l = sideValue(engineLine.score, sideToMove);
    const bool bestMate = bestLine.score.kind == EngineScore::Kind::mate;
    const bool lineMate = engineLine.score.kind == EngineScore::Kind::mate;
    if (!bestMate && !lineMate) return std::max<std::int64_t>(0, b - l);
    if (!bestMate) return std::max<std::int64_t>(0, b);
    if (!lineMate) return b > 0 ? 300 : std::max<std::int64_t>(0, -l);
    if ((b >= 1 && l >= 1) || (b <= -1 && l <= -1)) return std::max<std::int64_t>(0, (l - b) * 50);
    return 500;
}

SearchLimits makeLimits(const LimitsInput& input) {
    SearchLimits::Mode mode = SearchLimits::Infinite{};
    if (input.engineTimeSeconds >= 1)
        mode = SearchLimits::Movetime{static_cast<std::int64_t>(input.engineTimeSeconds) * 1000};
    else if (input.engineDepth >= 1 && input.engineDepth <= 998)
        mode = SearchLimits::Depth{input.engineDepth};

    std::int64_t lines = 1;
    if (input.multipvOverride) {
        lines = std::clamp<std::int64_t>(*input.multipvOverride, 1, 500);
    } else if (input.multiPVEnabled) {
        const std::int64_t base = std::min<std::int64_t>(std::max(input.configuredLines, 1), 10);
        lines = AnalysisDisplayRules::isLc0LikeEngineName(input.engineName) ? base * 3 : base;
    }
    return SearchLimits(mode, lines, std::nullopt, true);
}

ExtendBudget extendBudget(std::int64_t minNodes, int engineTimeSeconds, std::int64_t timeoutSeconds) {
    ExtendBudget budget;
    budget.chunkMs = engineTimeSeconds > 0 ? std::max<std::int64_t>(static_cast<std::int64_t>(engineTimeSeconds) * 1000, 1000)
                                           : 5000;
    budget.thousands = minNodes > 0 ? minNodes / 1000 : 0;
    budget.budgetMs = std::max<std::int64_t>(saturatingMultiply(budget.thousands, budget.chunkMs), 120000);
    budget.waitLimitSeconds = std::max<std::int64_t>(timeoutSeconds, budget.budgetMs / 1000);
    budget.readyLimitSeconds = budget.chunkMs / 1000 + 30;
    return budget;
}

bool positionsMatch(const std::optional<std::string>& a, std::string_view b) {
    if (!a) return false;
    const std::string ka = AnalysisDisplayRules::positionKey(*a);
    const std::string kb = AnalysisDisplayRules::positionKey(b);
    auto fourFields = [](const std::string& key) { return std::count(key.begin(), key.end(), ' ') == 3 && !key.empty(); };
    return fourFields(ka) && fourFields(kb) && ka == kb;
}

void assertNoNodesLimitWhenMinNodes(std::int64_t minNodes, const SearchLimits& limits) {
    if (minNodes > 0 && std::holds_alternative<SearchLimits::Nodes>(limits.mode))
        VLOG_ERROR(Log::Category::Engine, "[OPENING TREE] Min-nodes enforcement must use time-chunk loops, not go nodes.");
}

std::int64_t singleMoveScore(const AnalysisScore& score) {
    if (score.kind() == AnalysisScore::Kind::centipawns) return score.value();
    const std::int64_t m = score.value();
    return m > 0 ? 30000 - 100 * m : -30000 - 100 * std::llabs(m);
}

PieceValueEngineEvaluation counterfactualEvaluation(const PVLine& line, ChessColor sideToMove) {
    const std::int64_t sign = sideToMove == ChessColor::black ? -1 : 1;
    PieceValueEngineEvaluation evaluation;
    evaluation.whiteScore = line.score.kind() == AnalysisScore::Kind::mate
                                ? PieceValueEngineEvaluation::Score::mate(sign * line.score.value())
                                : PieceValueEngineEvaluation::Score::centipawns(sign * line.score.value());
    if (line.wdl) {
        evaluation.whiteWDL = whiteCentricWDL(*line.wdl, sideToMove);
        if (evaluation.whiteWDL)
            evaluation.whiteExpectedScore = (evaluation.whiteWDL->whiteWin + evaluation.whiteWDL->draw * 0.5) / 100.0;
    }
    evaluation.depth = line.depth;
    evaluation.nodes = line.nodes;
    return evaluation;
}

std::optional<std::int64_t> movetimeMilliseconds(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    const double ms = std::trunc(seconds * 1000.0);
    if (ms >= 9.2e18) return std::nullopt;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::max(ms, 0.0)));
}

} // namespace velmora::AnalysisMoveRules
