#include "ui/board/AnalysisBoardAdapter.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

#include "analysis/AnalysisViewModel.h"

namespace velmora {

namespace {

BoardChipContent chipContent(const MoveChipContent& c) {
    switch (c.kind) {
    case MoveChipContent::Kind::centipawns: return BoardChipContent::fromCentipawns(c.centipawnValue);
    case MoveChipContent::Kind::playPercentage: return BoardChipContent::fromPercentage(c.percentage);
    case MoveChipContent::Kind::label: return BoardChipContent::fromLabel(c.text);
    }
    return {};
}

BoardOverlaySource source(MoveOverlaySource s) {
    switch (s) {
    case MoveOverlaySource::analysis: return BoardOverlaySource::analysis;
    case MoveOverlaySource::book: return BoardOverlaySource::book;
    case MoveOverlaySource::both: return BoardOverlaySource::both;
    case MoveOverlaySource::multipleAgents: return BoardOverlaySource::multipleAgents;
    case MoveOverlaySource::legalMoves: return BoardOverlaySource::legalMoves;
    case MoveOverlaySource::moveAnalysis: return BoardOverlaySource::moveAnalysis;
    case MoveOverlaySource::locationEvaluation: return BoardOverlaySource::locationEvaluation;
    }
    return BoardOverlaySource::analysis;
}

// One evaluation after another; the answer is dropped when a newer run or a cancel came first.
QCoro::Task<void> evaluateMoves(QPointer<AnalysisViewModel> analysis, std::string fen, ChessSquare from,
                                std::vector<ChessSquare> destinations, double secondsPerMove,
                                std::function<bool()> cancelled, std::function<void(BoardAnalysis::MoveEvaluations)> done) {
    BoardAnalysis::MoveEvaluations values;
    for (const ChessSquare& to : destinations) {
        if (!analysis || cancelled()) co_return;
        auto task = analysis->evaluateSingleMove(from, to, fen, secondsPerMove, cancelled);
        const std::optional<std::int64_t> score = co_await std::move(task);
        if (cancelled()) co_return;
        if (score) {
            values.emplace_back(to, BoardChipContent::fromCentipawns(*score));
            done(values);
        }
    }
}

}  // namespace

AnalysisBoardAdapter::AnalysisBoardAdapter(AnalysisViewModel& analysis, QObject* parent)
    : BoardAnalysis(parent), analysis_(&analysis) {
    connect(&analysis, &AnalysisViewModel::analysisBoardOverlaysChanged, this, &BoardAnalysis::overlaysChanged);
    connect(&analysis, &AnalysisViewModel::overlayRevisionChanged, this, &BoardAnalysis::overlaysChanged);
}

BoardMoveOverlay AnalysisBoardAdapter::boardOverlay(const AnalysisMoveOverlay& o) {
    BoardMoveOverlay b;
    b.id = o.id;
    b.from = o.from;
    b.to = o.to;
    b.source = source(o.source);
    b.primaryContent = chipContent(o.primaryContent);
    if (o.alternateContent) b.alternateContent = chipContent(*o.alternateContent);
    b.agentColor = o.agentColor;
    b.agentColors = o.agentColors;
    if (o.agentInfos) {
        std::vector<BoardAgentInfo> infos;
        for (const auto& info : *o.agentInfos) infos.push_back({info.color, chipContent(info.content)});
        b.agentInfos = std::move(infos);
    }
    b.lineOverrideColor = o.lineOverrideColor;
    return b;
}

std::vector<BoardMoveOverlay> AnalysisBoardAdapter::analysisBoardOverlays() const {
    std::vector<BoardMoveOverlay> out;
    if (!analysis_) return out;
    for (const auto& o : analysis_->analysisBoardOverlays()) out.push_back(boardOverlay(o));
    return out;
}

bool AnalysisBoardAdapter::isAnalyzing() const { return analysis_ && analysis_->isAnalyzing(); }

void AnalysisBoardAdapter::restoreEngine(const std::string& fen, bool resumeAnalyzing) {
    if (!analysis_) return;
    // Runs on by itself; the board does not wait for it.
    auto task = analysis_->restoreEngine(fen, resumeAnalyzing);
    Q_UNUSED(task);
}

void AnalysisBoardAdapter::evaluatePieceMoves(const std::string& fen, ChessSquare from,
                                              const std::vector<ChessSquare>& destinations, double seconds,
                                              std::function<void(MoveEvaluations)> done) {
    if (!analysis_ || destinations.empty()) return;
    const std::uint64_t run = ++evaluationRun_;
    QPointer<AnalysisBoardAdapter> self(this);
    auto cancelled = [self, run] { return !self || self->evaluationRun_ != run; };
    const double perMove = std::max(seconds / double(destinations.size()), 0.3);
    auto task = evaluateMoves(analysis_, fen, from, destinations, perMove, cancelled, std::move(done));
    Q_UNUSED(task);
}

}  // namespace velmora
