// The shared engine as the analysis borrows it: acquisition, stop and switch; the bound driver's
// name, state, options and analysis reports; the automatic recovery of a failed engine.
#include "analysis/AnalysisViewModel.h"

#include <QThread>

#include <algorithm>

#include "analysis/AnalysisDisplayRules.h"
#include "engine/DriverSupport.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
using K = UCIEngineState::Kind;
namespace rules = AnalysisDisplayRules;

namespace {

const char* const liveGameRefusal =
    "Analysis, explorer, tablebases, and AI assistance are disabled during a live Lichess game.";
const char* const puzzleRefusal = "Analysis disabled during LiChess puzzle training.";
const char* const noEngineText = "No UCI engine configured. Open Settings › Engines to add Stockfish or another engine.";
const char* const launchPrefix = "Failed to launch engine: ";
constexpr std::int64_t recoverySpacingMs = 30000;

std::string inUseText(EngineOwner owner) {
    return "Engine is in use by " + displayName(owner) + ". Please wait or stop that operation first.";
}

int clampInto(int value, std::pair<int, int> bounds) { return std::clamp(value, bounds.first, std::max(bounds.first, bounds.second)); }

int processorCount() { return std::max(1, QThread::idealThreadCount()); }

// A report with a line that can be shown (the first report of a search may have a score only).
bool hasMoves(const UCIAnalysisState& report) {
    return std::any_of(report.lines.begin(), report.lines.end(),
                       [](const PVLine& line) { return !line.uciMoves.empty() || !line.sanMoves.empty(); });
}

std::optional<int> integerOverride(const EngineConfig& config, const std::string& name) {
    auto it = config.optionOverrides.find(name);
    if (it == config.optionOverrides.end()) return std::nullopt;
    auto value = it->second.intValue();
    if (!value || it->second.valueCase() != UCIOptionValue::Case::integer) return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(*value, INT32_MIN, INT32_MAX));
}

// The failure's own text, without the launch prefix it may already carry.
std::string failureReason(const std::exception& error) {
    std::string text = error.what();
    // The service and the driver each put the prefix before a launch failure.
    while (text.rfind(launchPrefix, 0) == 0) text.erase(0, std::char_traits<char>::length(launchPrefix));
    return text;
}

} // namespace

// ----- acquisition -----

QCoro::Task<void> AnalysisViewModel::startEngine(std::optional<EngineConfig> config) {
    QPointer<AnalysisViewModel> self(this);
    if (appState_ && appState_->isLiveLichessGameInProgress()) {
        setUiError(std::string(liveGameRefusal));
        co_return;
    }
    if (appState_ && appState_->trainingIsActive() && appState_->activeTrainingAgentKind() == MoveAgentKind::lichessPuzzle) {
        setUiError(std::string(puzzleRefusal));
        co_return;
    }
    hasAppliedDefaultOptions_ = false;
    setUiError(std::nullopt);
    if (!config) {
        if (auto* registry = DriverEngineRegistry::current()) {
            if (auto id = registry->defaultEngineID()) config = registry->engine(*id);
            if (!config) {
                auto engines = registry->engines();
                if (!engines.empty()) config = engines.front();
            }
        }
    }
    if (!config) {
        setUiError(std::string(noEngineText));
        VLOG_ERROR(Cat::UI, noEngineText);
        co_return;
    }
    setEngineDisplayName(config->displayName);
    if (auto value = integerOverride(*config, "Threads")) setThreads(*value);
    if (auto value = integerOverride(*config, "Hash")) setHashMB(*value);

    std::shared_ptr<UCIEngineDriver> driver;
    std::optional<std::string> failure;
    std::optional<EngineOwner> holder;
    try {
        auto acquisition = engines_->acquire(EngineOwner::analysis, *config);
        driver = co_await std::move(acquisition);
    } catch (const SharedEngineError& error) {
        if (error.kind() == SharedEngineError::Kind::engineInUse && error.owner()) holder = error.owner();
        else failure = failureReason(error);
        if (!holder) VLOG_ERROR(Cat::Engine, std::string("Failed to acquire engine: ") + error.what());
    } catch (const std::exception& error) {
        failure = failureReason(error);
        VLOG_ERROR(Cat::Engine, std::string("Failed to acquire engine: ") + error.what());
    }
    if (!self) co_return;
    if (driver) {
        setSortByScore(config->sortLinesByScore);
        bindDriver(driver);
    } else if (holder) {
        setUiError(inUseText(*holder));
        VLOG_DEBUG(Cat::Engine, "[SharedEngine] Analysis blocked - engine in use by " + displayName(*holder));
    } else if (failure) {
        setUiError(launchPrefix + *failure);
    }
}

QCoro::Task<void> AnalysisViewModel::stopEngine() {
    QPointer<AnalysisViewModel> self(this);
    analysisSessionRequested_ = false;
    auto stop = engines_->stopCurrentSearch();
    co_await std::move(stop);
    if (!self) co_return;
    engines_->release(EngineOwner::analysis);
    unbindDriver();
    if (appState_ && appState_->analysisArrowClearSeconds() > 0) {
        const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(appState_->analysisArrowClearSeconds() * 1000));
        Clock::instance().singleShot(delay, this, [this] { setBestMove(std::nullopt, std::nullopt); });
    }
}

QCoro::Task<void> AnalysisViewModel::relaunch(EngineConfig config) {
    QPointer<AnalysisViewModel> self(this);
    const std::string name = config.displayName;
    auto running = engines_->observableDriver();
    if (engines_->currentOwner() == EngineOwner::analysis && running && running->isAnalyzing()) {
        setUiError(std::string("Stop analysis before switching engines."));
        VLOG_DEBUG(Cat::Service, "[RELAUNCH DEBUG] Blocking relaunch: analysis owner is actively analyzing");
        VLOG_DEBUG(Cat::Engine, "Skipping engine relaunch for " + name + " - analysis in progress");
        co_return;
    }
    VLOG_DEBUG(Cat::Service, "[RELAUNCH DEBUG] Starting relaunch for " + name);
    VLOG_DEBUG(Cat::Engine, "AnalysisViewModel.relaunch starting for " + name);
    const auto threads = integerOverride(config, "Threads");
    const auto hash = integerOverride(config, "Hash");
    if (threads) VLOG_DEBUG(Cat::Service, "[RELAUNCH DEBUG] Loaded persisted Threads=" + std::to_string(*threads) + " from config");
    if (hash) VLOG_DEBUG(Cat::Service, "[RELAUNCH DEBUG] Loaded persisted Hash=" + std::to_string(*hash) + " from config");
    VLOG_DEBUG(Cat::Service, "[RELAUNCH DEBUG] Acquiring shared engine with new config: " + name);

    std::shared_ptr<UCIEngineDriver> driver;
    std::optional<std::string> failure;
    std::optional<EngineOwner> holder;
    try {
        auto acquisition = engines_->acquire(EngineOwner::analysis, config);
        driver = co_await std::move(acquisition);
    } catch (const SharedEngineError& error) {
        if (error.kind() == SharedEngineError::Kind::engineInUse && error.owner()) holder = error.owner();
        else failure = failureReason(error);
        if (!holder) {
            VLOG_DEBUG(Cat::Service, std::string("[RELAUNCH DEBUG] Relaunch failed with error: ") + error.what());
            VLOG_ERROR(Cat::Engine, std::string("Relaunch failed: ") + error.what());
        }
    } catch (const std::exception& error) {
        failure = failureReason(error);
        VLOG_DEBUG(Cat::Service, std::string("[RELAUNCH DEBUG] Relaunch failed with error: ") + error.what());
        VLOG_ERROR(Cat::Engine, std::string("Relaunch failed: ") + error.what());
    }
    if (!self) co_return;
    if (driver) {
        // Only a running engine is named, and its threads and hash start from its own configuration.
        setEngineDisplayName(name);
        setThreads(threads.value_or(0));
        setHashMB(hash.value_or(0));
        hasAppliedDefaultOptions_ = false;
        setSortByScore(config.sortLinesByScore);
        bindDriver(driver);
        VLOG_DEBUG(Cat::Service, "[RELAUNCH DEBUG] Relaunch completed successfully for " + name);
        co_return;
    }
    if (holder) {
        setUiError(inUseText(*holder));
        VLOG_DEBUG(Cat::Engine, "[SharedEngine] Analysis relaunch blocked - engine in use by " + displayName(*holder));
        co_return;
    }
    // The old engine stays bound while it still runs; one that was shut down for the switch is
    // unbound, and the error says why nothing runs.
    if (!driverIsLive()) unbindDriver();
    setUiError(launchPrefix + failure.value_or("unknown error"));
}

// ----- driver binding -----

void AnalysisViewModel::unbindDriver() {
    for (auto& connection : driverConnections_) disconnect(connection);
    driverConnections_.clear();
    boundDriver_.reset();
    lastReceivedReport_.reset();
    heldReport_.reset();
    lastReportPassMs_.reset();
    lastPassedLinesPosition_.reset();
    if (reportTimer_) Clock::instance().cancel(std::exchange(reportTimer_, 0));
}

void AnalysisViewModel::bindDriver(std::shared_ptr<UCIEngineDriver> driver) {
    unbindDriver();
    if (!driver) return;
    boundDriver_ = driver;
    auto* d = driver.get();
    driverConnections_.push_back(connect(d, &UCIEngineDriver::engineNameChanged, this, &AnalysisViewModel::onEngineName));
    driverConnections_.push_back(
        connect(d, &UCIEngineDriver::engineAuthorChanged, this, &AnalysisViewModel::onEngineAuthor));
    driverConnections_.push_back(connect(d, &UCIEngineDriver::stateChanged, this, &AnalysisViewModel::onEngineState));
    driverConnections_.push_back(
        connect(d, &UCIEngineDriver::optionDefinitionsChanged, this, &AnalysisViewModel::onOptionDefinitions));
    driverConnections_.push_back(connect(d, &UCIEngineDriver::analysisChanged, this, [this, d] {
        if (boundDriver_.get() == d) receiveAnalysisReport(d->analysis());
    }));
    onEngineName();
    onEngineAuthor();
    onEngineState();
    onOptionDefinitions();
    receiveAnalysisReport(d->analysis());
}

void AnalysisViewModel::onEngineName() {
    if (!boundDriver_) return;
    std::string name = boundDriver_->engineName();
    if (name.empty()) name = engineMeta_.name.empty() ? "UCI Engine" : engineMeta_.name;
    if (engineMeta_.name != name) {
        engineMeta_.name = name;
        emit engineMetaChanged();
    }
    if (engineDisplayName_.empty()) setEngineDisplayName(name);
}

void AnalysisViewModel::onEngineAuthor() {
    if (!boundDriver_) return;
    std::optional<std::string> author = boundDriver_->engineAuthor();
    if (engineMeta_.author != author) {
        engineMeta_.author = author;
        emit engineMetaChanged();
    }
}

void AnalysisViewModel::applyDefaultOptionsOnce() {
    if (hasAppliedDefaultOptions_ || !boundDriver_ || boundDriver_->state().kind() != K::ready) return;
    if (threads_ == 0) setThreads(clampInto(processorCount(), threadsBounds_));
    if (hashMB_ == 0) setHashMB(clampInto(512, hashBounds_));
    hasAppliedDefaultOptions_ = true;
    applyQuickOptions();
}

void AnalysisViewModel::onEngineState() {
    if (!boundDriver_) return;
    const UCIEngineState state = boundDriver_->state();
    switch (state.kind()) {
    case K::launching:
    case K::handshaking: setUiError(std::nullopt); break;
    case K::ready:
        if (!hasAppliedDefaultOptions_) applyDefaultOptionsOnce();
        else if (quickOptionsPending_) applyQuickOptions();
        break;
    case K::idle:
    case K::analyzing:
    case K::stopping: break;
    case K::terminated:
        if (engines_->currentOwner() || isAnalyzing_) {
            if (!uiError_) setUiError(std::string("Engine terminated unexpectedly."));
            // An engine that died under the running analysis is relaunched like a failed one.
            recoverEngine(boundDriver_, K::terminated);
        } else {
            VLOG_DEBUG(Cat::Engine, "[AnalysisVM] Engine terminated after idle timeout (no owner) — not surfacing error");
        }
        break;
    case K::error:
        setUiError("Engine error: " + state.errorMessage());
        setIsAnalyzing(false);
        recoverEngine(boundDriver_, K::error);
        break;
    }
}

void AnalysisViewModel::onOptionDefinitions() {
    if (!boundDriver_) return;
    const auto& definitions = boundDriver_->optionDefinitions();
    if (auto it = definitions.find("Threads"); it != definitions.end()) {
        threadsBounds_ = {static_cast<int>(it->second.min.value_or(1)), static_cast<int>(it->second.max.value_or(128))};
        if (threads_ == 0) setThreads(clampInto(processorCount(), threadsBounds_));
    }
    if (auto it = definitions.find("Hash"); it != definitions.end()) {
        hashBounds_ = {static_cast<int>(it->second.min.value_or(1)), static_cast<int>(it->second.max.value_or(8192))};
        if (hashMB_ == 0) setHashMB(clampInto(512, hashBounds_));
    }
    // Options arrive during the handshake, when the engine takes no option yet: the values are
    // sent once it is ready.
    if (threads_ > 0 || hashMB_ > 0) applyDefaultOptionsOnce();
}

QCoro::Task<void> AnalysisViewModel::recoverEngine(std::weak_ptr<UCIEngineDriver> failed, UCIEngineState::Kind failedKind) {
    QPointer<AnalysisViewModel> self(this);
    // Runs on a later turn of the event loop, not inside the driver's state change.
    co_await Clock::sleep(std::chrono::milliseconds(0), this);
    auto driver = failed.lock();
    if (!self || !driver || driver != boundDriver_ || driver->state().kind() != failedKind) co_return;
    auto stillWanted = [&] {
        return analysisSessionRequested_ && !userRequestedStop_ && autoRestartSuspendCount_ < 1 &&
               engines_->currentOwner() == EngineOwner::analysis;
    };
    if (!stillWanted()) co_return;
    const std::int64_t now = Clock::instance().monotonicMs();
    if (lastAutomaticEngineRecoveryMs_ && now - *lastAutomaticEngineRecoveryMs_ < recoverySpacingMs) co_return;
    lastAutomaticEngineRecoveryMs_ = now;
    lastAnalyzedFEN_.reset();
    auto start = startEngine(driver->engineConfig());
    co_await std::move(start);
    if (!self || !stillWanted() || !boundDriver_ || boundDriver_ == driver) co_return;
    co_await analyzeCurrentPosition();
}

// ----- analysis reports -----

void AnalysisViewModel::receiveAnalysisReport(const UCIAnalysisState& report) {
    const bool duplicate = lastReceivedReport_ && rules::isDuplicateReport(*lastReceivedReport_, report);
    lastReceivedReport_ = report;
    if (duplicate) return;
    std::string position;
    if (boundDriver_) {
        if (boundDriver_->searchingPosition()) position = rules::positionKey(*boundDriver_->searchingPosition());
        else if (boundDriver_->currentPosition()) position = rules::positionKey(*boundDriver_->currentPosition());
    }
    const bool showable = hasMoves(report);
    auto passNow = [&] {
        lastReportPassMs_ = Clock::instance().monotonicMs();
        if (showable) lastPassedLinesPosition_ = position;
        QPointer<AnalysisViewModel> self(this);
        QMetaObject::invokeMethod(this, [self, report] {
            if (self) self->deliverReport(report);
        }, Qt::QueuedConnection);
    };
    // The limit thins the reports of one position: the first lines of a new position (after a
    // move) are shown at once, not up to 100 ms later.
    if (showable && position != lastPassedLinesPosition_) {
        if (reportTimer_) Clock::instance().cancel(std::exchange(reportTimer_, 0));
        heldReport_.reset();
        passNow();
        return;
    }
    if (reportTimer_) {
        heldReport_ = HeldReport{report, position};
        return;
    }
    const std::int64_t now = Clock::instance().monotonicMs();
    if (!lastReportPassMs_ || now - *lastReportPassMs_ >= 100) {
        passNow();
        return;
    }
    heldReport_ = HeldReport{report, position};
    reportTimer_ = Clock::instance().singleShot(std::chrono::milliseconds(*lastReportPassMs_ + 100 - now), this, [this] {
        reportTimer_ = 0;
        lastReportPassMs_ = Clock::instance().monotonicMs();
        if (auto held = std::exchange(heldReport_, std::nullopt)) {
            if (hasMoves(held->report)) lastPassedLinesPosition_ = held->position;
            deliverReport(std::move(held->report));
        }
    });
}

void AnalysisViewModel::deliverReport(UCIAnalysisState report) {
    if (boundDriver_) processAnalysisReport(report);
}

void AnalysisViewModel::processAnalysisReport(const UCIAnalysisState& report) {
    // Another owner's search is not the pane's.
    if (engines_->currentOwner() != EngineOwner::analysis) {
        setIsAnalyzing(false);
        return;
    }
    const std::string analysedFEN = currentPosition_.toFEN();
    std::string driverFEN;
    if (boundDriver_) {
        if (boundDriver_->searchingPosition()) driverFEN = *boundDriver_->searchingPosition();
        else if (boundDriver_->currentPosition()) driverFEN = *boundDriver_->currentPosition();
    }
    if (!driverFEN.empty() && !rules::fensMatchIgnoringCounters(driverFEN, analysedFEN)) return;

    setHeader(report);

    if (userRequestedStop_) {
        if (!report.isSearching) {
            setIsAnalyzing(false);
            userRequestedStop_ = false;
        }
    } else {
        setIsAnalyzing(report.isSearching);
        if (!report.isSearching) userRequestedStop_ = false;
    }

    if (appState_ && appState_->showBestMoveArrows()) {
        const PVLine* first = report.bestLine();
        if (first && !first->uciMoves.empty()) {
            const std::string& move = first->uciMoves.front();
            if (move.size() < 4) {
                setBestMove(std::nullopt, std::nullopt);
            } else {
                auto from = ChessSquare::fromNotation(std::string_view(move).substr(0, 2));
                auto to = ChessSquare::fromNotation(std::string_view(move).substr(2, 2));
                if (from && to) setBestMove(from, to);
            }
        } else {
            setBestMove(std::nullopt, std::nullopt);
        }
    }

    const ChessColor side = currentPosition_.activeColor;
    const int threshold = displayThreshold(side);
    const std::string engineName = engineNameForLines();
    const std::set<std::string>& playable = legalFirstMoves(analysedFEN);

    std::vector<PVLine> source;
    if (rules::isLc0LikeEngineName(engineName)) {
        const std::string key = rules::positionKey(analysedFEN);
        if (distinctRootLineCachePositionKey_ != key) {
            distinctRootLineCachePositionKey_ = key;
            distinctRootLineCache_.clear();
        }
        distinctRootLineCache_ = rules::updatedDistinctRootCache(distinctRootLineCache_, report.lines,
                                                                 minimumNodesForRetainedCachedRootLines());
        for (const auto& [rootKey, line] : distinctRootLineCache_) source.push_back(line);
    } else {
        distinctRootLineCachePositionKey_.reset();
        distinctRootLineCache_.clear();
        source = report.lines;
    }

    const int intended = multiPVEnabled_ ? configuredMultiPV(side) : 1;
    std::vector<PVLine> kept;
    for (auto& line : rules::topDisplayCandidateLines(source, intended, sortByScore_, engineName)) {
        std::string firstMove;
        if (!line.uciMoves.empty()) firstMove = line.uciMoves.front();
        else if (!line.sanMoves.empty() && line.sanMoves.front().size() == 4) firstMove = line.sanMoves.front();
        else continue;
        // A line left over from another position starts with a move this position does not have.
        if (firstMove.find('=') != std::string::npos || firstMove.find("O-O") != std::string::npos || playable.empty() ||
            playable.count(firstMove))
            kept.push_back(std::move(line));
    }

    const FilterCacheKey key{rules::filterCacheLinesHash(kept), threshold, side, intended, sortByScore_};
    std::vector<EnginePVLine> shown;
    auto cached = std::find_if(filterCache_.begin(), filterCache_.end(), [&](const auto& entry) { return entry.first == key; });
    if (cached != filterCache_.end() && lastFilterKey_ == key) {
        shown = cached->second;
    } else {
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        shown = rules::buildDisplayLines(kept, threshold, side, sortByScore_, now);
        if (cached != filterCache_.end()) cached->second = shown;
        else filterCache_.emplace_back(key, shown);
        lastFilterKey_ = key;
        if (filterCache_.size() > 10) {
            auto oldest = std::find_if(filterCache_.begin(), filterCache_.end(), [&](const auto& entry) { return !(entry.first == key); });
            if (oldest != filterCache_.end()) filterCache_.erase(oldest);
        }
    }

    ++analysisTickCount_;
    emit analysisTickCountChanged();

    const bool linesChanged = rules::displayedPVLinesChanged(pvLines_, shown);
    if (linesChanged) setPVLines(std::move(shown));
    bool positionChanged = false;
    if (!pvLinesFEN_ || !rules::fensMatchIgnoringCounters(*pvLinesFEN_, analysedFEN)) {
        setPVLinesFEN(analysedFEN);
        positionChanged = true;
    }
    setAnalysisIsStale(false);

    if (linesChanged || positionChanged) {
        const auto before = analysisBoardOverlays_;
        rebuildAnalysisBoardOverlays();
        if (!(before == analysisBoardOverlays_)) {
            ++overlayRevision_;
            emit overlayRevisionChanged();
        }
    }
}

// ----- quick options -----

namespace {

QCoro::Task<void> sendIntegerOption(std::shared_ptr<UCIEngineDriver> driver, std::string name, int value) {
    try {
        auto send = driver->setOption(name, UCIOptionValue::makeInt(value));
        co_await std::move(send);
    } catch (const std::exception& error) {
        VLOG_DEBUG(Cat::Engine, "Quick option " + name + " not applied: " + error.what());
    }
}

} // namespace

bool AnalysisViewModel::optionExists(const std::string& name) const {
    return boundDriver_ && boundDriver_->optionDefinitions().count(name) > 0;
}

QCoro::Task<void> AnalysisViewModel::applyQuickOptions() {
    if (threads_ == 0) setThreads(clampInto(processorCount(), threadsBounds_));
    if (hashMB_ == 0) setHashMB(clampInto(512, hashBounds_));
    auto driver = boundDriver_;
    if (!driver) co_return;
    // Engines resize their threads and hash only between searches (Stockfish stops reading
    // commands until the search ends), so a change made during a search waits for the next pause.
    if (driver->state().kind() != K::ready) {
        quickOptionsPending_ = true;
        co_return;
    }
    quickOptionsPending_ = false;
    // Both commands go out now, before a search can start between them.
    std::optional<QCoro::Task<void>> threadsSent;
    std::optional<QCoro::Task<void>> hashSent;
    if (optionExists("Threads")) threadsSent.emplace(sendIntegerOption(driver, "Threads", clampInto(threads_, threadsBounds_)));
    if (optionExists("Hash")) hashSent.emplace(sendIntegerOption(driver, "Hash", clampInto(hashMB_, hashBounds_)));
    if (threadsSent) co_await std::move(*threadsSent);
    if (hashSent) co_await std::move(*hashSent);
}

} // namespace velmora
