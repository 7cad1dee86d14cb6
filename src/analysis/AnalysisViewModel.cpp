#include "analysis/AnalysisViewModel.h"

#include <algorithm>

#include "analysis/AnalysisDisplayRules.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "panes/PaneManager.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace velmora {

using Cat = Log::Category;

AnalysisViewModel::AnalysisViewModel(SharedEngineService* engines, QObject* parent)
    : QObject(parent),
      engines_(engines ? engines : &SharedEngineService::shared()),
      currentPosition_(ChessBoard::kStartFEN) {}

AnalysisViewModel::~AnalysisViewModel() {
    auto& clock = Clock::instance();
    for (auto timer : {boardSettleTimer_, restartTimer_, reportTimer_, paneTimer_, multiPVTimer_[0], multiPVTimer_[1]})
        if (timer) clock.cancel(timer);
}

// ----- hosts -----

void AnalysisViewModel::setAppState(AnalysisAppState* appState) {
    appState_ = appState;
    setupSettingsObservers();
}

PaneManager* AnalysisViewModel::paneManager() const { return qobject_cast<PaneManager*>(paneManager_.data()); }

void AnalysisViewModel::setPaneManager(PaneManager* paneManager) {
    paneManager_ = paneManager;
    setupPaneVisibilityObserver();
}

// ----- published state -----

void AnalysisViewModel::setCurrentMoveIndex(int index) {
    assign(currentMoveIndex_, std::max(index, 0), &AnalysisViewModel::currentMoveIndexChanged);
}

void AnalysisViewModel::setCurrentPosition(ChessPosition position) {
    currentPosition_ = std::move(position);
    emit currentPositionChanged();
}

void AnalysisViewModel::setIsAnalyzing(bool value) { assign(isAnalyzing_, value, &AnalysisViewModel::isAnalyzingChanged); }
void AnalysisViewModel::setAnalysisIsStale(bool value) {
    assign(analysisIsStale_, value, &AnalysisViewModel::analysisIsStaleChanged);
}
void AnalysisViewModel::setUiError(std::optional<std::string> text) {
    assign(uiError_, std::move(text), &AnalysisViewModel::uiErrorChanged);
}
void AnalysisViewModel::setEngineDepth(int depth) { assign(engineDepth_, depth, &AnalysisViewModel::engineDepthChanged); }
void AnalysisViewModel::setEngineTimeSeconds(int seconds) {
    assign(engineTimeSeconds_, seconds, &AnalysisViewModel::engineTimeSecondsChanged);
}
void AnalysisViewModel::setMultiPVEnabled(bool value) {
    assign(multiPVEnabled_, value, &AnalysisViewModel::multiPVEnabledChanged);
}
void AnalysisViewModel::setMultiPVValue(int value) { assign(multiPVValue_, value, &AnalysisViewModel::multiPVValueChanged); }
void AnalysisViewModel::setSortByScore(bool value) { assign(sortByScore_, value, &AnalysisViewModel::sortByScoreChanged); }
void AnalysisViewModel::setPreviewPlies(int plies) { assign(previewPlies_, plies, &AnalysisViewModel::previewPliesChanged); }
void AnalysisViewModel::setThreads(int value) { assign(threads_, value, &AnalysisViewModel::threadsChanged); }
void AnalysisViewModel::setHashMB(int value) { assign(hashMB_, value, &AnalysisViewModel::hashMBChanged); }
void AnalysisViewModel::setPVLines(std::vector<EnginePVLine> lines) {
    pvLines_ = std::move(lines);
    emit pvLinesChanged();
}
void AnalysisViewModel::setPVLinesFEN(std::optional<std::string> fen) {
    assign(pvLinesFEN_, std::move(fen), &AnalysisViewModel::pvLinesFENChanged);
}
void AnalysisViewModel::setEngineDisplayName(std::string name) {
    assign(engineDisplayName_, std::move(name), &AnalysisViewModel::engineDisplayNameChanged);
}

void AnalysisViewModel::setHeader(const UCIAnalysisState& report) {
    assign(headerDepth_, report.currentDepth, &AnalysisViewModel::headerDepthChanged);
    assign(headerNodes_, report.totalNodes, &AnalysisViewModel::headerNodesChanged);
    assign(headerNps_, report.nodesPerSecond, &AnalysisViewModel::headerNpsChanged);
    assign(headerTTPercent_, report.hashFull, &AnalysisViewModel::headerTTPercentChanged);
}

void AnalysisViewModel::setTablebase(std::optional<TablebaseProbe> probe, std::optional<TablebaseResult> result) {
    assign(tablebaseProbe_, std::move(probe), &AnalysisViewModel::tablebaseProbeChanged);
    assign(tablebaseResult_, std::move(result), &AnalysisViewModel::tablebaseResultChanged);
}

void AnalysisViewModel::setBestMove(std::optional<ChessSquare> from, std::optional<ChessSquare> to) {
    if (!appState_) return;
    appState_->setBestMoveFrom(from);
    appState_->setBestMoveTo(to);
}

// ----- settings and pane observers -----

void AnalysisViewModel::setupSettingsObservers() {
    if (!appState_) {
        VLOG_ERROR(Cat::Service, "[SETTINGS] Cannot setup observers - AppState is nil");
        return;
    }
    for (auto& connection : settingsConnections_) disconnect(connection);
    settingsConnections_.clear();
    for (auto& timer : multiPVTimer_)
        if (timer) Clock::instance().cancel(std::exchange(timer, 0));
    // The values present now are the baseline: only later changes act.
    observedMultiPV_[0] = appState_->multiPVValueWhite();
    observedMultiPV_[1] = appState_->multiPVValueBlack();
    observedCPFilter_[0] = appState_->centipawnFilterWhite();
    observedCPFilter_[1] = appState_->centipawnFilterBlack();
    settingsConnections_.push_back(connect(appState_, &AnalysisAppState::settingChanged, this, [this](const QString& key) {
        if (!appState_) return;
        if (key == AnalysisAppState::multiPVWhiteKey || key == AnalysisAppState::multiPVBlackKey) {
            onMultiPVSettingChanged(key == AnalysisAppState::multiPVWhiteKey);
        } else if (key == AnalysisAppState::cpFilterWhiteKey || key == AnalysisAppState::cpFilterBlackKey) {
            const bool white = key == AnalysisAppState::cpFilterWhiteKey;
            const int value = white ? appState_->centipawnFilterWhite() : appState_->centipawnFilterBlack();
            auto& observed = observedCPFilter_[white ? 0 : 1];
            if (observed == value) return;
            observed = value;
            refreshAnalysisDisplay();
        }
    }));
}

void AnalysisViewModel::onMultiPVSettingChanged(bool white) {
    const int value = white ? appState_->multiPVValueWhite() : appState_->multiPVValueBlack();
    auto& observed = observedMultiPV_[white ? 0 : 1];
    if (observed == value) return;
    observed = value;
    auto& timer = multiPVTimer_[white ? 0 : 1];
    if (timer) Clock::instance().cancel(timer);
    timer = Clock::instance().singleShot(std::chrono::milliseconds(500), this, [this, white] {
        multiPVTimer_[white ? 0 : 1] = 0;
        if (!isAnalyzing_) return;
        // The running search has the old line count: the same position must be searched again.
        lastAnalyzedFEN_.reset();
        requestAnalysisForCurrentPosition(std::string("multipv setting"));
    });
}

void AnalysisViewModel::setupPaneVisibilityObserver() {
    auto* panes = paneManager();
    if (!panes) return;
    disconnect(paneConnection_);
    if (paneTimer_) Clock::instance().cancel(std::exchange(paneTimer_, 0));
    paneConnection_ = connect(panes, &PaneManager::panesChanged, this, &AnalysisViewModel::onPanesChanged);
}

void AnalysisViewModel::onPanesChanged() {
    if (paneTimer_) Clock::instance().cancel(paneTimer_);
    paneTimer_ = Clock::instance().singleShot(std::chrono::milliseconds(100), this, [this] {
        paneTimer_ = 0;
        if (!analysisSessionRequested_ || userRequestedStop_ || autoRestartSuspendCount_ >= 1) return;
        if (!analysisPaneVisible()) return;
        VLOG_DEBUG(Cat::Service, "[ANALYSIS PANE] Analysis pane became visible - re-analyzing current position");
        requestAnalysisForCurrentPosition(std::string("analysis pane visible"));
    });
}

bool AnalysisViewModel::analysisPaneVisible() const {
    auto* panes = paneManager();
    return panes && panes->isPaneKindVisible(PaneManager::analysisKinds());
}

// ----- snapshots and lifecycle -----

void AnalysisViewModel::clearDisplayedAnalysisSnapshot() {
    if (!pvLines_.empty()) setPVLines({});
    setPVLinesFEN(std::nullopt);
    assign(analysisBoardOverlays_, std::vector<AnalysisMoveOverlay>{}, &AnalysisViewModel::analysisBoardOverlaysChanged);
    setHeader(UCIAnalysisState());
    setBestMove(std::nullopt, std::nullopt);
    setTablebase(std::nullopt, std::nullopt);
    filterCache_.clear();
    lastFilterKey_.reset();
    distinctRootLineCachePositionKey_.reset();
    distinctRootLineCache_.clear();
}

void AnalysisViewModel::snapshotCurrentPosition(const ChessBoard& board, bool clearDisplayedAnalysis) {
    const std::string fen = board.toFEN();
    std::optional<ChessPosition> position;
    try {
        position.emplace(fen);
    } catch (const std::exception&) {
        VLOG_ERROR(Cat::Service, "[ANALYSIS SNAPSHOT] Failed to create ChessPosition from FEN: " + fen);
        position.emplace(board);
    }
    setCurrentPosition(std::move(*position));
    lastObservedBoardFEN_ = fen;
    if (clearDisplayedAnalysis) clearDisplayedAnalysisSnapshot();
}

QCoro::Task<void> AnalysisViewModel::stopAnalysis() {
    userRequestedStop_ = true;
    analysisSessionRequested_ = false;
    setIsAnalyzing(false);
    QPointer<SharedEngineService> engines(engines_);
    auto stop = engines->stopCurrentSearch();
    co_await std::move(stop);
}

void AnalysisViewModel::pauseForExternalEngineUse(bool clearDisplayedAnalysis) {
    setIsAnalyzing(false);
    setAnalysisIsStale(false);
    if (clearDisplayedAnalysis) clearDisplayedAnalysisSnapshot();
}

void AnalysisViewModel::suspendAutoRestart() { ++autoRestartSuspendCount_; }
void AnalysisViewModel::resumeAutoRestart() { autoRestartSuspendCount_ = std::max(autoRestartSuspendCount_ - 1, 0); }

// ----- display choice -----

int AnalysisViewModel::configuredMultiPV(ChessColor side) const {
    if (!appState_) return multiPVValue_;
    return side == ChessColor::black ? appState_->multiPVValueBlack() : appState_->multiPVValueWhite();
}

int AnalysisViewModel::cpFilterThreshold(ChessColor side) const {
    if (!appState_) return 0;
    return side == ChessColor::black ? appState_->centipawnFilterBlack() : appState_->centipawnFilterWhite();
}

int AnalysisViewModel::displayThreshold(ChessColor side) const { return appState_ ? cpFilterThreshold(side) : 100; }

int AnalysisViewModel::intendedCount() const {
    return multiPVEnabled_ ? configuredMultiPV(currentPosition_.activeColor) : 1;
}

int AnalysisViewModel::availableCount() const { return std::min(static_cast<int>(pvLines_.size()), intendedCount()); }

int AnalysisViewModel::filteredCount() const {
    return AnalysisDisplayRules::filteredCount(pvLines_, intendedCount(), cpFilterThreshold(currentPosition_.activeColor),
                                               currentPosition_.activeColor);
}

std::int64_t AnalysisViewModel::minimumNodesForRetainedCachedRootLines() const {
    auto& defaults = UserDefaults::standard();
    if (auto stored = defaults.optInteger(AnalysisAppState::minAnalysisNodesKey)) return std::max<qint64>(*stored, 0);
    return 100000;
}

const std::set<std::string>& AnalysisViewModel::legalFirstMoves(const std::string& fen) {
    const std::string key = AnalysisDisplayRules::positionKey(fen);
    if (cachedLegalFirstMovesPositionKey_ != key) {
        cachedLegalFirstMoves_ = AnalysisDisplayRules::legalFirstMoves(fen);
        cachedLegalFirstMovesPositionKey_ = key;
    }
    return cachedLegalFirstMoves_;
}

std::string AnalysisViewModel::engineNameForLines() const {
    std::string name = boundDriver_ ? boundDriver_->engineName() : std::string();
    const auto first = name.find_first_not_of(" \t\r\n");
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
    if (!name.empty()) return name;
    return engineDisplayName_.empty() ? "Engine" : engineDisplayName_;
}

bool AnalysisViewModel::driverIsLive() const {
    if (!boundDriver_) return false;
    using K = UCIEngineState::Kind;
    switch (boundDriver_->state().kind()) {
    case K::launching: case K::handshaking: case K::ready: case K::analyzing: case K::stopping: return true;
    default: return false;
    }
}

bool AnalysisViewModel::driverUsable() const {
    if (!boundDriver_) return false;
    using K = UCIEngineState::Kind;
    const auto kind = boundDriver_->state().kind();
    return kind != K::idle && kind != K::terminated && kind != K::error;
}

} // namespace velmora
