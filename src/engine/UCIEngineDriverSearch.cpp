// Searches, engine events, live analysis and the shared stop of the engine driver.
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

#include "engine/DriverSupport.h"
#include "engine/EngineText.h"
#include "engine/PVToSANConverter.h"
#include "engine/SANConversionCache.h"
#include "engine/UCIEngineDriver.h"
#include "engine/UCIProcess.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
using K = UCIEngineState::Kind;
using namespace std::chrono_literals;

// MARK: events

QCoro::Task<void> UCIEngineDriver::processEvent(UCIEvent event) {
    if (auto* e = event.as<UCIEvent::IdName>()) {
        engineName_ = e->name;
        VLOG_DEBUG(Cat::Engine, "Engine name: " + e->name);
        emit engineNameChanged();
        emit changed();
    } else if (auto* e = event.as<UCIEvent::IdAuthor>()) {
        engineAuthor_ = e->author;
        VLOG_DEBUG(Cat::Engine, "Engine author: " + e->author);
        emit engineAuthorChanged();
        emit changed();
    } else if (auto* e = event.as<UCIEvent::Option>()) {
        optionDefinitions_[e->definition.name] = e->definition;
        emit optionDefinitionsChanged();
        emit changed();
    } else if (auto* e = event.as<UCIEvent::Info>()) {
        takeInfo(e->fields);
    } else if (auto* e = event.as<UCIEvent::BestMove>()) {
        if (state_.kind() == K::error) co_return;
        co_await processBestMove(e->move, e->ponder);
    } else if (auto* e = event.as<UCIEvent::Error>()) {
        VLOG_ERROR(Cat::Engine, "Engine reported error: " + e->message);
        setLastError(UCIError(UCIError::Kind::invalidResponse, e->message));
        if (state_.kind() == K::launching || state_.kind() == K::handshaking) setState(UCIEngineState::error(e->message));
    } else if (event.is<UCIEvent::UciOk>()) {
        if (handshakeState_ != HandshakeState::waitingForUciOk) co_return;
        VLOG_DEBUG(Cat::Engine, "Received uciok");
        co_await completeHandshake();
    } else if (event.is<UCIEvent::EngineReady>()) {
        if (handshakeState_ != HandshakeState::waitingForReadyOk) co_return;
        VLOG_DEBUG(Cat::Engine, "Engine ready");
        cancelReadyTimer();
        handshakeState_ = HandshakeState::complete;
        if (state_.kind() != K::analyzing) setState(K::ready);
        if (pendingAnalyze_) {
            VLOG_DEBUG(Cat::Engine, "Starting queued analysis after ready");
            auto request = std::move(*pendingAnalyze_);
            pendingAnalyze_.reset();
            co_await startSearch(std::move(request.fen), std::move(request.limits));
        }
    } else if (event.is<UCIEvent::Terminated>()) {
        VLOG_DEBUG(Cat::Engine, "Engine process terminated");
        if (!lastError_) setLastError(UCIError(UCIError::Kind::engineTerminated));
        if (state_.kind() != K::error) setState(K::terminated);
        // No search outlives its process: owners and the shared engine read this flag.
        cancelWatchdog();
        if (analysis_.isSearching) {
            analysis_.isSearching = false;
            publishNow();
        }
    }
}

// MARK: starting a search

QCoro::Task<void> UCIEngineDriver::startSearch(std::string fen, SearchLimits limits) {
    isStartingSearch_ = true;
    const std::uint64_t generation = ++searchGeneration_;
    currentPosition_ = fen;
    searchingPosition_ = fen;
    currentSearchLimits_ = limits;
    lastPrincipalScore_.reset();
    discardStagedInfo();
    resetAnalysis();
    setState(K::analyzing);
    analysis_.isSearching = true;
    publishNow();

    try {
        for (const auto& update : plannedSearchOptionUpdates(limits)) {
            send(update.command);
            lastAppliedSearchOptions_.insert_or_assign(update.optionName, update.normalizedValue);
        }
        send(fen == startPositionFEN ? std::string("position startpos") : "position fen " + fen);
        std::string go;
        double timeLimit = 0;
        bool driverTimed = false;
        if (auto* movetime = std::get_if<SearchLimits::Movetime>(&limits.mode)) {
            // The driver times the search itself, so the engine's lines stay live until the end.
            go = "go infinite";
            if (limits.searchMoves && !limits.searchMoves->empty())
                go += " searchmoves " + enginetext::join(*limits.searchMoves, " ");
            timeLimit = std::max(static_cast<double>(movetime->milliseconds) / 1000.0, 0.1);
            driverTimed = true;
        } else {
            go = limits.goCommand();
        }
        send(go);
        auto watchdog = std::make_shared<Watchdog>();
        watchdog->start = Clock::instance().monotonicMs();
        watchdog->timeLimit = timeLimit;
        watchdog->driverTimed = driverTimed;
        watchdog->generation = generation;
        searchTask_ = watchdog;
        runWatchdog(watchdog);
        isStartingSearch_ = false;
    } catch (const UCIError& error) {
        VLOG_ERROR(Cat::Engine, std::string("Failed to start search: ") + error.what());
        analysis_.isSearching = false;
        cancelWatchdog();
        if (hasRunningProcess()) setState(K::ready);
        else setState(UCIEngineState::error(std::string("Search start failed: ") + error.what()));
        setLastError(error);
        publishNow();
        isStartingSearch_ = false;
    }
    co_return;
}

void UCIEngineDriver::cancelWatchdog() {
    if (searchTask_) {
        searchTask_->cancelled = true;
        if (searchTask_->timer) Clock::instance().cancel(std::exchange(searchTask_->timer, 0));
    }
    searchTask_.reset();
}

void UCIEngineDriver::runWatchdog(const std::shared_ptr<Watchdog>& watchdog) {
    watchdog->timer = Clock::instance().singleShot(100ms, this, [this, watchdog] {
        watchdog->timer = 0;
        watchdogTick(watchdog);
    });
}

void UCIEngineDriver::watchdogTick(const std::shared_ptr<Watchdog>& watchdog) {
    // The generation check ends a watchdog whose search was replaced: its time limit is not the
    // new search's.
    if (watchdog->cancelled || state_.kind() != K::analyzing || searchGeneration_ != watchdog->generation) return;
    const int tick = ++watchdog->tick;
    if (watchdog->driverTimed && (Clock::instance().monotonicMs() - watchdog->start) / 1000.0 >= watchdog->timeLimit) {
        // Runs to its end on its own; it shares any stop already under way.
        stopAnalysis();
        return;
    }
    if (tick % 50 == 0) {
        if (!uciProcess_) {
            VLOG_DEBUG(Cat::Service, "[HEALTH_" + std::to_string(tick) + "] *** NO PROCESS REFERENCE ***");
            return;
        }
        if (!uciProcess_->status().isRunning() || !uciProcess_->processIsRunning()) {
            VLOG_DEBUG(Cat::Service, "[HEALTH_" + std::to_string(tick) + "] *** PROCESS DIED DURING ANALYSIS ***");
            return;
        }
        if (tick % 500 == 0) {
            const auto pid = uciProcess_->status().pid;
            VLOG_DEBUG(Cat::Service, "[HEALTH_" + std::to_string(tick) + "] state=" + state_.description() +
                                         " process_running=true status=" + (pid ? std::to_string(*pid) : "?"));
        }
    }
    runWatchdog(watchdog);
}

// MARK: info lines

void UCIEngineDriver::takeInfo(UCIEvent::InfoFields fields) {
    if (state_.kind() == K::error || pendingAnalyze_) return;
    const std::int64_t id = fields.multipv.value_or(1);
    // Only the lines the search asked for: an engine's multipv 0, -1 or 500 is no line of ours.
    const std::int64_t requested = currentSearchLimits_ ? currentSearchLimits_->multipv : 1;
    if (id < 1 || id > requested) return;
    if (id == 1 && fields.score) lastPrincipalScore_ = fields.score;

    if (staged_ && staged_->generation != searchGeneration_) discardStagedInfo();
    if (!staged_) staged_ = StagedInfo{searchGeneration_, {}, {}, {}, {}, {}, {}};
    auto& lines = staged_->lines;
    auto staged = std::find_if(lines.begin(), lines.end(), [id](const StagedLine& s) { return s.line.id == id; });
    // A line that appears for the first time is shown at once, not after the publish interval.
    bool firstOfItsKind = false;
    if (staged == lines.end()) {
        const PVLine* existing = analysis_.line(id);
        firstOfItsKind = !existing;
        StagedLine fresh;
        if (existing) fresh.line = *existing;
        else fresh.line.id = id;
        lines.push_back(std::move(fresh));
        staged = lines.end() - 1;
    }
    PVLine& line = staged->line;

    // The header counters take the values of whichever line reported last.
    if (fields.depth) {
        line.depth = *fields.depth;
        staged_->currentDepth = fields.depth;
    }
    if (fields.selectiveDepth) line.selectiveDepth = fields.selectiveDepth;
    if (fields.score) line.score = *fields.score;
    if (fields.nodes) {
        line.nodes = fields.nodes;
        staged_->totalNodes = fields.nodes;
    }
    if (fields.nps) {
        line.nodesPerSecond = fields.nps;
        staged_->nodesPerSecond = fields.nps;
    }
    if (fields.time) {
        line.timeMs = fields.time;
        staged_->totalTimeMs = fields.time;
    }
    if (fields.tbhits) line.tablebaseHits = fields.tbhits;
    if (fields.wdl) line.wdl = fields.wdl;
    if (fields.hashfull) {
        const std::int64_t percent = std::clamp<std::int64_t>(*fields.hashfull / 10, 0, 100);
        line.hashFull = percent;
        staged_->hashFull = percent;
    }
    if (fields.pv && (fields.score || *fields.pv == line.uciMoves)) {
        line.uciMoves = std::move(*fields.pv);
        staged->sanDue = true;
    }

    const std::int64_t sincePublish = Clock::instance().monotonicMs() - lastUIPublishMs_;
    if (firstOfItsKind || sincePublish >= minUIPublishIntervalMs) {
        flushStagedInfo();
    } else if (!stagedFlushTimer_) {
        stagedFlushTimer_ = Clock::instance().singleShot(std::chrono::milliseconds(minUIPublishIntervalMs - sincePublish),
                                                         this, [this] {
                                                             stagedFlushTimer_ = 0;
                                                             flushStagedInfo();
                                                         });
    }
}

void UCIEngineDriver::flushStagedInfo() {
    if (stagedFlushTimer_) Clock::instance().cancel(std::exchange(stagedFlushTimer_, 0));
    if (!staged_) return;
    StagedInfo staged = std::move(*staged_);
    staged_.reset();
    // Lines of an earlier search, or taken before a new request was queued, are dropped.
    if (staged.generation != searchGeneration_ || pendingAnalyze_ || state_.kind() == K::error) return;
    if (staged.currentDepth) analysis_.currentDepth = staged.currentDepth;
    if (staged.totalNodes) analysis_.totalNodes = staged.totalNodes;
    if (staged.nodesPerSecond) analysis_.nodesPerSecond = staged.nodesPerSecond;
    if (staged.totalTimeMs) analysis_.totalTimeMs = staged.totalTimeMs;
    if (staged.hashFull) analysis_.hashFull = staged.hashFull;
    for (auto& s : staged.lines) {
        if (s.sanDue) {
            fillSAN(s.line);
        } else if (const PVLine* shown = analysis_.line(s.line.id); shown && shown->uciMoves == s.line.uciMoves) {
            // A background conversion may have finished since the line was taken.
            s.line.sanMoves = shown->sanMoves;
        }
        analysis_.updateLine(s.line);
    }
    analysis_.isSearching = state_.kind() == K::analyzing;
    publishNow();
}

void UCIEngineDriver::discardStagedInfo() {
    if (stagedFlushTimer_) Clock::instance().cancel(std::exchange(stagedFlushTimer_, 0));
    staged_.reset();
}

void UCIEngineDriver::fillSAN(PVLine& line) {
    const std::string base = searchingPosition_ ? *searchingPosition_ : currentPosition_.value_or("");
    const std::optional<std::string> fen = base.empty() ? std::nullopt : std::optional<std::string>(base);
    auto& cache = SANConversionCache::shared();
    if (auto hit = cache.get(base, line.uciMoves)) {
        line.sanMoves = std::move(*hit);
    } else if (line.uciMoves.size() <= 3) {
        line.sanMoves = PVToSANConverter::convertToSAN(line.uciMoves, fen);
        if (!line.sanMoves.empty()) cache.set(base, line.uciMoves, line.sanMoves);
    } else {
        // A few moves now, the whole line off the GUI thread.
        line.sanMoves = PVToSANConverter::convertToSAN(line.uciMoves, fen, 3);
        convertInBackground(base, line.uciMoves, line.id, searchGeneration_);
    }
}

void UCIEngineDriver::convertInBackground(std::string base, std::vector<std::string> pv, std::int64_t id,
                                          std::uint64_t generation) {
    // One conversion per line at a time; a newer one waits behind it and replaces any older waiting one.
    auto [entry, idle] = conversions_.try_emplace(id);
    if (!idle) {
        entry->second = Conversion{std::move(base), std::move(pv), generation};
        return;
    }
    QPointer<UCIEngineDriver> self(this);
    QThreadPool::globalInstance()->start([self, base = std::move(base), pv = std::move(pv), id, generation] {
        const std::optional<std::string> fen = base.empty() ? std::nullopt : std::optional<std::string>(base);
        auto san = PVToSANConverter::convertToSAN(pv, fen);
        SANConversionCache::shared().set(base, pv, san);
        // Back on the GUI thread; the application object outlives every driver.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, pv, id, generation, san = std::move(san)]() mutable {
            if (!self) return;
            std::optional<Conversion> waiting;
            if (auto entry = self->conversions_.find(id); entry != self->conversions_.end()) {
                waiting = std::move(entry->second);
                self->conversions_.erase(entry);
            }
            if (waiting && waiting->generation == self->searchGeneration_)
                self->convertInBackground(std::move(waiting->base), std::move(waiting->pv), id, waiting->generation);
            // A result for an earlier search is dropped, even when its moves happen to match.
            if (self->searchGeneration_ != generation) return;
            for (const auto& line : self->analysis_.lines) {
                if (line.id != id || line.uciMoves != pv || line.sanMoves.size() >= san.size()) continue;
                PVLine updated = line;
                updated.sanMoves = std::move(san);
                self->analysis_.updateLine(updated);
                self->publishAnalysisCoalesced(false);
                return;
            }
        }, Qt::QueuedConnection);
    });
}

// MARK: the end of a search

QCoro::Task<void> UCIEngineDriver::processBestMove(std::string move, std::optional<std::string> ponder) {
    stopTask_.reset();
    analysis_.lastBestMoveUCI = move;
    analysis_.lastPonderMoveUCI = ponder;
    if (state_.kind() != K::analyzing && state_.kind() != K::stopping) co_return;
    sendDeferredOptions();
    setState(K::ready);
    analysis_.isSearching = false;
    publishNow();
    if (pendingAnalyze_) {
        VLOG_DEBUG(Cat::Engine, currentSearchLimits_ ? "Starting queued analysis after bestmove"
                                                     : "Starting queued analysis after bestmove (fallback)");
        auto request = std::move(*pendingAnalyze_);
        pendingAnalyze_.reset();
        co_await startSearch(std::move(request.fen), std::move(request.limits));
    }
}

// MARK: stopping

QCoro::Task<void> UCIEngineDriver::stopAnalysis() {
    QPointer<UCIEngineDriver> self(this);
    if (stopTask_) {
        auto done = stopTask_->done;
        co_await done->wait();
        co_return;
    }
    const std::uint64_t id = nextStopID_++;
    auto done = std::make_shared<driverdetail::DriverEvent>();
    stopTask_ = StopTask{id, done};
    while (self && isStartingSearch_) co_await Clock::sleep(1ms, this);
    if (self) co_await performStopAnalysis();
    done->set();
    if (self && stopTask_ && stopTask_->id == id) stopTask_.reset();
}

QCoro::Task<void> UCIEngineDriver::performStopAnalysis() {
    QPointer<UCIEngineDriver> self(this);
    if (state_.kind() != K::analyzing && !analysis_.isSearching) co_return;
    VLOG_DEBUG(Cat::Engine, "Stopping analysis - stop requested");
    auto watchdog = std::exchange(searchTask_, nullptr);
    const std::uint64_t generation = searchGeneration_;
    setState(K::stopping);
    auto finish = [&] {
        if (watchdog) watchdog->cancelled = true;
        VLOG_DEBUG(Cat::Service, "[STOP_ANALYSIS] Analysis stop completed");
    };
    try {
        send("stop");
        VLOG_DEBUG(Cat::Service, "[STOP_ANALYSIS] 'stop' command sent successfully");
    } catch (const UCIError& error) {
        VLOG_DEBUG(Cat::Service, std::string("[STOP_ANALYSIS] ERROR sending stop command: ") + error.what());
        VLOG_ERROR(Cat::Engine, std::string("Failed to send stop command: ") + error.what());
        pendingAnalyze_.reset();
        setState(UCIEngineState::error(std::string("Failed to stop engine: ") + error.what()));
        analysis_.isSearching = false;
        publishNow();
        finish();
        co_return;
    }
    const std::int64_t deadline = Clock::instance().monotonicMs() + 2000;
    while (state_.kind() == K::stopping && searchGeneration_ == generation && Clock::instance().monotonicMs() < deadline) {
        co_await Clock::sleep(10ms, this);
        if (!self) co_return;
    }
    if (state_.kind() == K::stopping && searchGeneration_ == generation) {
        VLOG_INFO(Cat::Engine, "[STOP_ANALYSIS] Timed out waiting for bestmove after stop");
        pendingAnalyze_.reset();
        setState(UCIEngineState::error("Engine did not acknowledge stop; restart required."));
        analysis_.isSearching = false;
        publishNow();
    }
    finish();
}

} // namespace velmora
