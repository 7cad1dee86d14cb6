#pragma once
// The engine analysis of the position on the board. It follows the board's game model, borrows the
// shared engine under the owner "analysis", starts, extends and restarts multi-PV searches, turns
// the engine's reports into the shown lines (White's point of view), the header, the best-move
// arrow and the board overlays, serves engine-approved moves and move judgements to training, and
// evaluates single moves and positions for the board's comparison tools.
//
// Lives on the GUI thread. Every wait is a coroutine suspension on the event loop, and every
// settling time, debounce, poll and time-out goes through Clock, so tests run them in virtual time.
// The application state and the pane manager are held weakly.
//
// The implementation is split by area: AnalysisViewModel.cpp (state, settings, lifecycle),
// AnalysisViewModelBinding.cpp (board binding, restarts, display refresh), AnalysisViewModelEngine.cpp
// (acquisition, engine events, reports), AnalysisViewModelSearch.cpp (starting and extending
// searches, quick options, overlays, preview), AnalysisViewModelProvider.cpp (approved moves and
// trainee judgement) and AnalysisViewModelEvaluation.cpp (single-move and counterfactual evaluations
// and their waits).
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisHosts.h"
#include "analysis/AnalysisRecords.h"
#include "books/BookInterfaces.h"
#include "chess/ChessBoard.h"
#include "chess/ChessGame.h"
#include "chess/ChessPosition.h"
#include "engine/AnalysisModels.h"
#include "engine/EngineConfig.h"
#include "platform/Clock.h"

namespace velmora {

class GameViewModel;
class PaneManager;
class SharedEngineService;
class UCIEngineDriver;

class AnalysisViewModel : public QObject, public MoveProvider, public MoveProviderServer {
    Q_OBJECT
public:
    // Polled by long operations; true ends them.
    using CancelCheck = std::function<bool()>;
    // The online tablebase: the answer for a FEN, or none.
    using TablebaseProber = std::function<QCoro::Task<std::optional<TablebaseProbe>>(std::string fen)>;

    // engines: the shared engine service to borrow from; null: the application's.
    explicit AnalysisViewModel(SharedEngineService* engines = nullptr, QObject* parent = nullptr);
    ~AnalysisViewModel() override;

    // ----- hosts ---------------------------------------------------------------------------------
    AnalysisAppState* appState() const { return appState_; }
    // Stores the application state (weakly) and follows its analysis settings.
    void setAppState(AnalysisAppState* appState);
    PaneManager* paneManager() const;
    // Stores the pane manager (weakly) and follows the analysis pane's visibility.
    void setPaneManager(PaneManager* paneManager);
    // Until a tablebase client is installed the analysis asks no tablebase.
    void setTablebaseProber(TablebaseProber prober) { tablebaseProber_ = std::move(prober); }
    SharedEngineService& engineService() const { return *engines_; }
    // The bound driver; null when none.
    const std::shared_ptr<UCIEngineDriver>& driver() const { return boundDriver_; }

    // ----- published state -----------------------------------------------------------------------
    const std::optional<ChessGame>& currentGame() const { return currentGame_; }
    int currentMoveIndex() const { return currentMoveIndex_; }
    void setCurrentMoveIndex(int index);
    ChessPosition currentPosition() const override { return currentPosition_; }
    void setCurrentPosition(ChessPosition position);
    bool isAnalyzing() const { return isAnalyzing_; }
    void setIsAnalyzing(bool value);
    const EngineMetadata& engineMeta() const { return engineMeta_; }
    std::optional<std::int64_t> headerDepth() const { return headerDepth_; }
    std::optional<std::int64_t> headerNodes() const { return headerNodes_; }
    std::optional<std::int64_t> headerNps() const { return headerNps_; }
    std::optional<std::int64_t> headerTTPercent() const { return headerTTPercent_; }
    const std::vector<EnginePVLine>& pvLines() const { return pvLines_; }
    const std::optional<std::string>& pvLinesFEN() const { return pvLinesFEN_; }
    std::uint64_t analysisTickCount() const { return analysisTickCount_; }
    std::uint64_t overlayRevision() const { return overlayRevision_; }
    bool analysisIsStale() const { return analysisIsStale_; }
    void setAnalysisIsStale(bool value);
    const std::optional<TablebaseProbe>& tablebaseProbe() const { return tablebaseProbe_; }
    const std::optional<TablebaseResult>& tablebaseResult() const { return tablebaseResult_; }
    const std::optional<std::string>& uiError() const { return uiError_; }
    void setUiError(std::optional<std::string> text);
    const std::string& engineDisplayName() const { return engineDisplayName_; }
    const std::vector<AnalysisMoveOverlay>& analysisBoardOverlays() const { return analysisBoardOverlays_; }

    // The pane's choices.
    int engineDepth() const { return engineDepth_; }
    void setEngineDepth(int depth);
    int engineTimeSeconds() const { return engineTimeSeconds_; }
    void setEngineTimeSeconds(int seconds);
    bool multiPVEnabled() const { return multiPVEnabled_; }
    void setMultiPVEnabled(bool value);
    int multiPVValue() const { return multiPVValue_; }
    void setMultiPVValue(int value);
    bool sortByScore() const { return sortByScore_; }
    void setSortByScore(bool value);
    int previewPlies() const { return previewPlies_; }
    void setPreviewPlies(int plies);
    // Engine threads and hash (MB); 0: not chosen yet (the defaults are chosen once the engine is ready).
    int threads() const { return threads_; }
    void setThreads(int value);
    int hashMB() const { return hashMB_; }
    void setHashMB(int value);
    std::pair<int, int> threadsBounds() const { return threadsBounds_; }
    std::pair<int, int> hashBounds() const { return hashBounds_; }

    // Session flags (also written by the application's session launchers).
    bool analysisSessionRequested() const { return analysisSessionRequested_; }
    void setAnalysisSessionRequested(bool value) { analysisSessionRequested_ = value; }
    bool userRequestedStop() const { return userRequestedStop_; }
    void setUserRequestedStop(bool value) { userRequestedStop_ = value; }
    int autoRestartSuspendCount() const { return autoRestartSuspendCount_; }
    const std::optional<std::string>& lastAnalyzedFEN() const { return lastAnalyzedFEN_; }

    // ----- lifecycle -----------------------------------------------------------------------------
    void setupSettingsObservers();
    void setupPaneVisibilityObserver();
    // Clears the shown lines, header, overlays, tablebase answer, caches and best-move arrow.
    void clearDisplayedAnalysisSnapshot();
    // Makes the board's position the analysed one.
    void snapshotCurrentPosition(const ChessBoard& board, bool clearDisplayedAnalysis);
    // Stops the pane's search; automatic restarts stay off until an analysis is started again.
    QCoro::Task<void> stopAnalysis();
    void pauseForExternalEngineUse(bool clearDisplayedAnalysis);
    void suspendAutoRestart();
    void resumeAutoRestart();

    // ----- board binding and restarts ------------------------------------------------------------
    // Follows this game model's board (replaces any earlier binding); starts nothing by itself.
    void bindTo(GameViewModel* gameViewModel);
    // A restart of the analysis of currentPosition, coalesced over 5 ms.
    void requestAnalysisForCurrentPosition(const std::optional<std::string>& reason = std::nullopt);
    // Rebuilds the shown lines from the engine's current analysis with the current filters.
    void refreshAnalysisDisplay();
    void loadGame(const ChessGame& game);
    void updatePosition();
    QCoro::Task<void> syncDisplayedPosition(ChessPosition position, bool restartIfAnalyzing);

    // ----- engine --------------------------------------------------------------------------------
    // Acquires the shared engine (the given configuration, else the registry's default, else its
    // first engine) and binds its driver; starts no search.
    QCoro::Task<void> startEngine(std::optional<EngineConfig> config = std::nullopt);
    // Ends the session, stops the search, releases the engine and unbinds the driver.
    QCoro::Task<void> stopEngine();
    // Switches to another engine configuration unless the analysis is searching.
    QCoro::Task<void> relaunch(EngineConfig config);
    // Follows this driver's name, author, state, options and analysis.
    void bindDriver(std::shared_ptr<UCIEngineDriver> driver);
    // Where the driver's published analysis arrives: the duplicate test, then at most one report
    // per 100 ms of a position (the first lines of a new position at once) to processAnalysisReport.
    void receiveAnalysisReport(const UCIAnalysisState& report);
    // Turns one report into the header, the best-move arrow, the shown lines and the overlays.
    void processAnalysisReport(const UCIAnalysisState& report);

    // ----- display choice ------------------------------------------------------------------------
    int configuredMultiPV(ChessColor side) const;
    int cpFilterThreshold(ChessColor side) const;
    // The threshold of the shown lines: the side's filter setting, 100 without an application state.
    int displayThreshold(ChessColor side) const;
    int intendedCount() const;
    int availableCount() const;
    int filteredCount() const;
    std::int64_t minimumNodesForRetainedCachedRootLines() const;
    // The moves playable from a FEN as UCI texts, cached for one position.
    const std::set<std::string>& legalFirstMoves(const std::string& fen);

    // ----- searches ------------------------------------------------------------------------------
    QCoro::Task<void> analyzeCurrentPosition(std::optional<int> multipvOverride = std::nullopt);
    SearchLimits makeLimits(std::optional<int> multipvOverride = std::nullopt) const;
    // Makes sure the position has been searched to at least minNodes nodes, with an unlimited
    // search that is stopped here (never a node-limited one). True when the count was reached.
    QCoro::Task<bool> extendAnalysisUntilNodes(std::int64_t minNodes, std::int64_t timeoutSeconds, bool strictMinNodes,
                                               std::optional<int> multipvOverride, bool restartActiveSearch,
                                               std::optional<std::string> positionFEN, CancelCheck shouldCancel,
                                               std::function<void(std::int64_t)> onProgress);

    // ----- quick options, overlays, preview ------------------------------------------------------
    // Sends the threads and hash choices (clamped to the engine's ranges) to the bound engine.
    QCoro::Task<void> applyQuickOptions();
    bool optionExists(const std::string& name) const;
    void rebuildAnalysisBoardOverlays();
    // Plays the first previewPlies moves of a line on the game model, from currentPosition.
    void preview(const EnginePVLine& line, GameViewModel& game);

    // ----- move provider and trainee judgement ---------------------------------------------------
    std::vector<ChessMove> getApprovedMoves() const override;
    bool hasMovesAvailable() const override;
    std::optional<AnyCodableMap> getMoveMetadata(const ChessMove& move) const override;
    // Places the analysis on a position and (re)starts it (runs setPositionAsync).
    void setPosition(const ChessPosition& position) override;
    QCoro::Task<void> setPositionAsync(ChessPosition position);
    std::vector<std::shared_ptr<MoveProviderAgent>> agents() const override { return {}; }
    // Judges a trainee's move against the shown lines of the current position.
    MoveValidationResult validate(const ChessMove& move, MoveAcceptancePolicy policy, int centipawnTolerance) const;
    MoveMetadataTyped buildEngineMetadata(const EnginePVLine& line, bool isTop) const;

    // ----- evaluations for the board's tools -----------------------------------------------------
    // The score (centipawns, White's view) after a legal move of baseFEN, from a fixed-time search.
    QCoro::Task<std::optional<std::int64_t>> evaluateSingleMove(ChessSquare from, ChessSquare to, std::string baseFEN,
                                                                double secondsPerMove, CancelCheck cancelled = {});
    QCoro::Task<std::optional<PieceValueEngineEvaluation>>
    evaluatePositionForCounterfactualComparison(std::string fen, double seconds, CancelCheck cancelled = {});
    // Evaluates the FENs in order, then always puts the engine back on the FEN the closure gives
    // at that moment (resuming the pane's analysis when it ran). None when one failed or cancelled.
    QCoro::Task<std::optional<std::vector<PieceValueEngineEvaluation>>>
    evaluatePositionsForCounterfactualComparison(std::vector<std::string> fens, double seconds,
                                                 std::function<std::string()> restoringToDisplayedFEN,
                                                 CancelCheck cancelled = {});
    QCoro::Task<void> restoreEngine(std::string fen, bool resumeAnalyzing);
    // Waits (polling every 50 ms) until the engine can take a new search / until a search seen
    // running has ended; false on a time-out, a cancellation or a dead engine.
    QCoro::Task<bool> waitForPieceComparisonEngineReady(std::shared_ptr<UCIEngineDriver> driver, double timeout,
                                                        CancelCheck cancelled = {});
    QCoro::Task<bool> waitForPieceComparisonSearchCompletion(std::shared_ptr<UCIEngineDriver> driver, double timeout,
                                                             CancelCheck cancelled = {});

signals:
    void currentGameChanged();
    void currentMoveIndexChanged();
    void currentPositionChanged();
    void isAnalyzingChanged();
    void engineMetaChanged();
    void headerDepthChanged();
    void headerNodesChanged();
    void headerNpsChanged();
    void headerTTPercentChanged();
    void pvLinesChanged();
    void pvLinesFENChanged();
    void analysisTickCountChanged();
    void overlayRevisionChanged();
    void analysisIsStaleChanged();
    void tablebaseProbeChanged();
    void tablebaseResultChanged();
    void uiErrorChanged();
    void engineDisplayNameChanged();
    void analysisBoardOverlaysChanged();
    void engineDepthChanged();
    void engineTimeSecondsChanged();
    void multiPVEnabledChanged();
    void multiPVValueChanged();
    void sortByScoreChanged();
    void previewPliesChanged();
    void threadsChanged();
    void hashMBChanged();

private:
    struct FilterCacheKey {
        std::size_t linesHash = 0;
        int threshold = 0;
        ChessColor activeColor = ChessColor::white;
        int mpvIntended = 0;
        bool sortByScore = false;
        bool operator==(const FilterCacheKey&) const = default;
    };

    template <class T>
    bool assign(T& field, T value, void (AnalysisViewModel::*signal)()) {
        if (field == value) return false;
        field = std::move(value);
        emit(this->*signal)();
        return true;
    }
    void setHeader(const UCIAnalysisState& report);
    void setPVLines(std::vector<EnginePVLine> lines);
    void setPVLinesFEN(std::optional<std::string> fen);
    void setEngineDisplayName(std::string name);
    void setTablebase(std::optional<TablebaseProbe> probe, std::optional<TablebaseResult> result);
    void setBestMove(std::optional<ChessSquare> from, std::optional<ChessSquare> to);
    bool restartGateOpen() const;
    bool analysisPaneVisible() const;
    std::string engineNameForLines() const;
    bool driverIsLive() const;
    // A driver is bound and neither idle, terminated nor failed.
    bool driverUsable() const;

    // Binding.
    void onBoardChanged();
    void boardSettled();
    QCoro::Task<void> restartAnalysisCoalesced();
    void onMultiPVSettingChanged(bool white);
    void onPanesChanged();

    // Engine events.
    void unbindDriver();
    void onEngineName();
    void onEngineAuthor();
    void onEngineState();
    void onOptionDefinitions();
    void deliverReport(UCIAnalysisState report);
    QCoro::Task<void> recoverEngine(std::weak_ptr<UCIEngineDriver> failed, UCIEngineState::Kind failedKind);
    void applyDefaultOptionsOnce();
    std::optional<std::string> acquisitionFailure(const std::exception& error, const std::string& startPrefix,
                                                  bool relaunching);

    // Searches.
    QCoro::Task<void> probeTablebase(std::string fen);
    // Before an evaluation: none during a live online game; a dead or missing engine started;
    // the FEN read (none when it does not read).
    QCoro::Task<std::optional<ChessPosition>> prepareEvaluation(std::string fen);
    std::int64_t driverNodesFor(const std::string& fen) const;
    std::int64_t visibleNodesFor(const std::string& fen) const;
    // Polls until the engine can take a new search (a running one is stopped); false when it is
    // dead, at the limit or on cancellation.
    QCoro::Task<bool> waitUntilReadyToStart(std::shared_ptr<UCIEngineDriver> driver, std::int64_t limitMs,
                                            std::chrono::milliseconds poll, CancelCheck cancelled = {});
    QCoro::Task<void> waitForSearchToWindDown(std::shared_ptr<UCIEngineDriver> driver);

    SharedEngineService* engines_;
    QPointer<AnalysisAppState> appState_;
    QPointer<QObject> paneManager_;
    QPointer<GameViewModel> game_;
    TablebaseProber tablebaseProber_;

    // Published.
    std::optional<ChessGame> currentGame_;
    int currentMoveIndex_ = 0;
    ChessPosition currentPosition_;
    bool isAnalyzing_ = false;
    EngineMetadata engineMeta_;
    std::optional<std::int64_t> headerDepth_;
    std::optional<std::int64_t> headerNodes_;
    std::optional<std::int64_t> headerNps_;
    std::optional<std::int64_t> headerTTPercent_;
    std::vector<EnginePVLine> pvLines_;
    std::optional<std::string> pvLinesFEN_;
    std::uint64_t analysisTickCount_ = 0;
    std::uint64_t overlayRevision_ = 0;
    bool analysisIsStale_ = false;
    std::optional<TablebaseProbe> tablebaseProbe_;
    std::optional<TablebaseResult> tablebaseResult_;
    std::optional<std::string> uiError_;
    std::string engineDisplayName_;
    std::vector<AnalysisMoveOverlay> analysisBoardOverlays_;
    int engineDepth_ = 999;
    int engineTimeSeconds_ = 0;
    bool multiPVEnabled_ = true;
    int multiPVValue_ = 3;
    bool sortByScore_ = false;
    int previewPlies_ = 1;
    int threads_ = 0;
    int hashMB_ = 0;

    // Engine binding.
    std::shared_ptr<UCIEngineDriver> boundDriver_;
    std::vector<QMetaObject::Connection> driverConnections_;
    std::pair<int, int> threadsBounds_{1, 64};
    std::pair<int, int> hashBounds_{1, 4096};
    bool hasAppliedDefaultOptions_ = false;
    // Threads or Hash changed while the engine searched: sent once it is ready again.
    bool quickOptionsPending_ = false;
    std::optional<std::int64_t> lastAutomaticEngineRecoveryMs_;

    // Session.
    bool userRequestedStop_ = false;
    bool analysisSessionRequested_ = false;
    int autoRestartSuspendCount_ = 0;
    std::optional<std::string> lastAnalyzedFEN_;

    // Settings and pane observers.
    std::vector<QMetaObject::Connection> settingsConnections_;
    std::optional<int> observedMultiPV_[2];
    std::optional<int> observedCPFilter_[2];
    Clock::TimerId multiPVTimer_[2] = {0, 0};
    QMetaObject::Connection paneConnection_;
    Clock::TimerId paneTimer_ = 0;

    // Board binding and restarts.
    QMetaObject::Connection boardConnection_;
    Clock::TimerId boardSettleTimer_ = 0;
    std::optional<std::string> lastObservedBoardFEN_;
    std::uint64_t restartToken_ = 0;
    Clock::TimerId restartTimer_ = 0;
    static constexpr int restartDebounceMs_ = 5;

    // Report gate.
    std::optional<UCIAnalysisState> lastReceivedReport_;
    std::optional<std::int64_t> lastReportPassMs_;
    struct HeldReport {
        UCIAnalysisState report;
        std::string position; // key of the position the driver searched when it came
    };
    std::optional<HeldReport> heldReport_;
    std::optional<std::string> lastPassedLinesPosition_;
    Clock::TimerId reportTimer_ = 0;

    // Caches of the display choice.
    std::vector<std::pair<FilterCacheKey, std::vector<EnginePVLine>>> filterCache_;
    std::optional<FilterCacheKey> lastFilterKey_;
    std::optional<std::string> cachedLegalFirstMovesPositionKey_;
    std::set<std::string> cachedLegalFirstMoves_;
    std::optional<std::string> distinctRootLineCachePositionKey_;
    std::map<std::string, PVLine> distinctRootLineCache_;
};

} // namespace velmora
