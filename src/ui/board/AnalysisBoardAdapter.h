#pragma once
// The engine analysis view model as the board's analysis: its best-move overlays, whether it
// runs, the restore after the piece-option mode and the per-move evaluations of move analysis.
#include <QPointer>

#include <cstdint>

#include "boardmodel/BoardHost.h"

namespace velmora {

class AnalysisViewModel;
struct AnalysisMoveOverlay;

class AnalysisBoardAdapter final : public BoardAnalysis {
    Q_OBJECT
public:
    explicit AnalysisBoardAdapter(AnalysisViewModel& analysis, QObject* parent = nullptr);

    // The analysis record as the board's record.
    static BoardMoveOverlay boardOverlay(const AnalysisMoveOverlay& overlay);

    std::vector<BoardMoveOverlay> analysisBoardOverlays() const override;
    bool isAnalyzing() const override;
    void restoreEngine(const std::string& fen, bool resumeAnalyzing) override;
    void evaluatePieceMoves(const std::string& fen, ChessSquare from, const std::vector<ChessSquare>& destinations,
                            double seconds, std::function<void(MoveEvaluations)> done) override;
    void cancelPieceMoveEvaluation() override { ++evaluationRun_; }

private:
    QPointer<AnalysisViewModel> analysis_;
    std::uint64_t evaluationRun_ = 0;
};

}  // namespace velmora
