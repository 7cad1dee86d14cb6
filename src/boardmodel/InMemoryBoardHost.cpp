#include "boardmodel/InMemoryBoardHost.h"

#include "boardmodel/BoardColors.h"

namespace velmora {

InMemoryBoardHost::InMemoryBoardHost(QObject* parent) : BoardHost(parent) { v_.palette = defaultPalette(); }

std::map<BoardColorRole, QColor> InMemoryBoardHost::defaultPalette() {
    return {{BoardColorRole::boardLightSquare, QColor(238, 226, 203)},
            {BoardColorRole::boardDarkSquare, QColor(170, 128, 94)},
            {BoardColorRole::moveHighlight, QColor(232, 178, 58)},
            {BoardColorRole::legalMoveDot, QColor(20, 30, 40, 90)}};
}

void InMemoryBoardHost::update(const QString& name, const std::function<void(Values&)>& change) {
    change(v_);
    emit changed(name);
}

std::optional<QColor> InMemoryBoardHost::paletteColor(BoardColorRole role) const {
    auto it = v_.palette.find(role);
    if (it == v_.palette.end()) return std::nullopt;
    return it->second;
}

void InMemoryBoardHost::publishChipSnapshot(const std::vector<BoardMoveOverlay>& chips,
                                            const std::map<std::string, BoardChipContent>& displayStates,
                                            const std::map<std::string, int>& agentIndex) {
    chipSnapshot_ = {chips, displayStates, agentIndex};
    ++chipSnapshotWrites_;
}

void InMemoryBoardHost::clearChipSnapshot() {
    if (chipSnapshot_.chips.empty() && chipSnapshot_.displayStates.empty() && chipSnapshot_.agentIndex.empty()) return;
    chipSnapshot_ = {};
    ++chipSnapshotWrites_;
}

void InMemoryBoardHost::setPlanModeEnabled(bool on) {
    if (v_.planModeEnabled == on) return;
    update(QStringLiteral("planModeEnabled"), [&](Values& v) { v.planModeEnabled = on; });
}
void InMemoryBoardHost::setPlanShowRepertoireFlow(bool on) {
    if (v_.planShowRepertoireFlow == on) return;
    update(QStringLiteral("planShowRepertoireFlow"), [&](Values& v) { v.planShowRepertoireFlow = on; });
}
void InMemoryBoardHost::setPlanShowVariationsAsPlan(bool on) {
    if (v_.planShowVariationsAsPlan == on) return;
    update(QStringLiteral("planShowVariationsAsPlan"), [&](Values& v) { v.planShowVariationsAsPlan = on; });
}
void InMemoryBoardHost::setPlanRepertoireFlowShowAllPieces(bool on) {
    if (v_.planRepertoireFlowShowAllPieces == on) return;
    update(QStringLiteral("planRepertoireFlowShowAllPieces"), [&](Values& v) { v.planRepertoireFlowShowAllPieces = on; });
}
void InMemoryBoardHost::setPlanImportantSquares(std::vector<ChessSquare> squares) {
    update(QStringLiteral("planImportantSquares"), [&](Values& v) { v.planImportantSquares = std::move(squares); });
}

void InMemoryBoardAnalysis::setOverlays(std::vector<BoardMoveOverlay> overlays) {
    overlays_ = std::move(overlays);
    emit overlaysChanged();
}

void InMemoryBoardAnalysis::restoreEngine(const std::string& fen, bool resumeAnalyzing) {
    restores_.push_back({fen, resumeAnalyzing});
    analyzing_ = resumeAnalyzing;
}

void InMemoryBoardAnalysis::evaluatePieceMoves(const std::string&, ChessSquare, const std::vector<ChessSquare>&, double,
                                               std::function<void(MoveEvaluations)> done) {
    pending_ = std::move(done);
}

void InMemoryBoardAnalysis::answerEvaluation(MoveEvaluations evaluations) {
    auto done = std::move(pending_);
    pending_ = nullptr;
    if (done) done(std::move(evaluations));
}

}  // namespace velmora
