// The analysis as a source of engine-approved moves for training and the opening tree, and the
// judgement of a trainee's move against the shown lines.
#include "analysis/AnalysisViewModel.h"

#include <algorithm>

#include "analysis/AnalysisDisplayRules.h"
#include "analysis/AnalysisMoveRules.h"

namespace velmora {

namespace rules = AnalysisDisplayRules;

namespace {

std::vector<EnginePVLine> sortedByRank(std::vector<EnginePVLine> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const EnginePVLine& a, const EnginePVLine& b) { return a.multipv < b.multipv; });
    return lines;
}

} // namespace

std::vector<ChessMove> AnalysisViewModel::getApprovedMoves() const {
    const ChessColor side = currentPosition_.activeColor;
    const std::string fen = currentPosition_.toFEN();
    const int wanted = std::max(multiPVEnabled_ ? configuredMultiPV(side) : 1, 1);
    auto lines = sortedByRank(pvLines_);
    if (lines.size() > static_cast<std::size_t>(wanted)) lines.resize(static_cast<std::size_t>(wanted));
    std::optional<ChessBoard> board;
    try {
        board.emplace(fen);
    } catch (const std::exception&) {
        return {};
    }
    const int threshold = cpFilterThreshold(side);
    if (static_cast<unsigned>(threshold) < 9999u && !lines.empty()) lines = rules::applyUIFiltering(lines, threshold, side);
    const auto legal = board->getLegalMoves(board->currentPlayer());
    std::vector<ChessMove> approved;
    for (const auto& line : lines) {
        std::string text;
        if (line.uci && !line.uci->empty()) text = line.uci->front();
        else if (!line.pv.empty() && line.pv.front().size() == 4) text = line.pv.front();
        else continue;
        auto move = AnalysisMoveRules::convertUCIToChessMove(text, *board);
        if (!move) continue;
        if (std::any_of(legal.begin(), legal.end(), [&](const ChessMove& m) { return sameSquaresAndPromotion(m, *move); }))
            approved.push_back(std::move(*move));
    }
    return approved;
}

bool AnalysisViewModel::hasMovesAvailable() const { return driverIsLive() && !pvLines_.empty(); }

std::optional<AnyCodableMap> AnalysisViewModel::getMoveMetadata(const ChessMove& move) const {
    std::optional<ChessBoard> board;
    try {
        board.emplace(currentPosition_.toFEN());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (const auto& line : pvLines_) {
        if (!line.uci || line.uci->empty()) continue;
        const auto converted = AnalysisMoveRules::convertUCIToChessMove(line.uci->front(), *board);
        if (!converted || converted->from != move.from || converted->to != move.to) continue;
        AnyCodableMap data;
        if (line.score.kind == EngineScore::Kind::cp) data["evaluation_cp"] = line.score.value;
        else data["mate_in"] = line.score.value;
        data["evaluation_type"] = std::string(line.score.kind == EngineScore::Kind::cp ? "centipawn" : "mate");
        data["depth"] = line.depth;
        data["multipv_rank"] = line.multipv;
        if (line.nodes) {
            data["nodes"] = *line.nodes;
            data["analysis_nodes"] = *line.nodes;
        }
        if (line.nps) data["nodes_per_second"] = *line.nps;
        AnyCodable::List pv;
        for (const auto& san : line.pv) pv.emplace_back(san);
        data["principal_variation"] = std::move(pv);
        const std::string engine = !engineDisplayName_.empty() ? engineDisplayName_ : engineMeta_.name;
        if (!engine.empty()) {
            data["analysis_engine"] = engine;
            data["engine_display_name"] = engine;
        }
        return data;
    }
    return std::nullopt;
}

void AnalysisViewModel::setPosition(const ChessPosition& position) { setPositionAsync(position); }

QCoro::Task<void> AnalysisViewModel::setPositionAsync(ChessPosition position) {
    QPointer<AnalysisViewModel> self(this);
    setCurrentPosition(std::move(position));
    if (!driverIsLive()) {
        auto start = startEngine();
        co_await std::move(start);
        if (!self) co_return;
    }
    co_await analyzeCurrentPosition();
}

MoveValidationResult AnalysisViewModel::validate(const ChessMove& move, MoveAcceptancePolicy policy,
                                                 int centipawnTolerance) const {
    using Reason = MoveValidationResult::Reason;
    const MoveValidationResult unavailable{false, 100, Reason::providerUnavailable, std::nullopt};
    if (!driverIsLive() || pvLines_.empty()) return unavailable;
    // Lines of another position (restarts suspended, or not yet replaced) judge nothing.
    if (analysisIsStale_ || !pvLinesFEN_ || !rules::fensMatchIgnoringCounters(*pvLinesFEN_, currentPosition_.toFEN()))
        return unavailable;
    const auto sorted = sortedByRank(pvLines_);
    const EnginePVLine& best = sorted.front();
    const auto candidates = policy == MoveAcceptancePolicy::requireApprovedMoves
                                ? AnalysisMoveRules::applyCentipawnFiltering(sorted, centipawnTolerance)
                                : std::vector<EnginePVLine>{best};
    const std::string fromTo = move.from.notation() + move.to.notation();
    const bool promotion = move.specialType && move.specialType->isPromotion();
    const char promotionLetter = promotion ? pieceLetter(move.specialType->promotionPiece) : '\0';
    for (const auto& line : candidates) {
        std::string first;
        if (line.uci && !line.uci->empty()) first = line.uci->front();
        else if (!line.pv.empty()) first = line.pv.front();
        else continue;
        if (first.rfind(fromTo, 0) != 0) continue;
        if (promotion && (first.empty() || first.back() != promotionLetter)) continue;
        const bool top = line.multipv == 1;
        return {true, AnalysisMoveRules::calculateCentipawnLoss(line, best, currentPosition_.activeColor),
                top ? Reason::topMove : Reason::withinTolerance, buildEngineMetadata(line, top)};
    }
    return {false, 100, Reason::notApproved, std::nullopt};
}

MoveMetadataTyped AnalysisViewModel::buildEngineMetadata(const EnginePVLine& line, bool isTop) const {
    MoveMetadataTyped metadata;
    MoveScore score;
    if (line.score.kind == EngineScore::Kind::cp) score.centipawns = line.score.value;
    else score.mateIn = line.score.value;
    metadata.score = score;
    metadata.isTop = isTop;
    metadata.isApproved = true;
    metadata.isVariation = false;
    metadata.color = colorName(currentPosition_.activeColor);
    metadata.pvLength = static_cast<std::int64_t>(line.pv.size());
    return metadata;
}

} // namespace velmora
