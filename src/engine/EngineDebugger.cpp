#include "engine/EngineDebugger.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/EngineText.h"
#include "platform/Clock.h"

namespace velmora {

std::string description(ExpectedResponse expected) {
    switch (expected) {
    case ExpectedResponse::none: return "none";
    case ExpectedResponse::uciok: return "uciok";
    case ExpectedResponse::readyok: return "readyok";
    case ExpectedResponse::bestmove: return "bestmove";
    }
    return "none";
}

ExpectedResponse expectedResponseForCommand(std::string_view command) {
    const auto pieces = enginetext::splitDroppingEmpty(command, ' ');
    const std::string first = pieces.empty() ? std::string() : enginetext::asciiLower(pieces.front());
    if (first == "uci") return ExpectedResponse::uciok;
    if (first == "isready") return ExpectedResponse::readyok;
    if (first == "go" || first == "stop") return ExpectedResponse::bestmove;
    return ExpectedResponse::none;
}

const std::vector<UCIDebugState>& allUCIDebugStates() {
    static const std::vector<UCIDebugState> states = {UCIDebugState::idle,     UCIDebugState::launching,
                                                      UCIDebugState::handshaking, UCIDebugState::ready,
                                                      UCIDebugState::thinking, UCIDebugState::stopping,
                                                      UCIDebugState::terminated};
    return states;
}

std::string_view rawValue(UCIDebugState state) {
    switch (state) {
    case UCIDebugState::idle: return "idle";
    case UCIDebugState::launching: return "launching";
    case UCIDebugState::handshaking: return "handshaking";
    case UCIDebugState::ready: return "ready";
    case UCIDebugState::thinking: return "thinking";
    case UCIDebugState::stopping: return "stopping";
    case UCIDebugState::terminated: return "terminated";
    }
    return "idle";
}

std::optional<UCIDebugState> uciDebugStateFromRaw(std::string_view raw) {
    for (auto state : allUCIDebugStates())
        if (rawValue(state) == raw) return state;
    return std::nullopt;
}

namespace {

QDateTime now() { return Clock::instance().now(); }

std::string seconds3(double s) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.3f", s);
    return buffer;
}

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

bool accepted(UCIDebugState from, UCIDebugState to) {
    using S = UCIDebugState;
    switch (to) {
    case S::idle: return from == S::idle;
    case S::launching: return true;
    case S::handshaking: return from == S::launching || from == S::handshaking;
    case S::ready: return from == S::handshaking || from == S::ready || from == S::thinking;
    case S::thinking: return from == S::ready || from == S::thinking;
    case S::stopping: return from == S::ready || from == S::stopping;
    case S::terminated: return from == S::launching || from == S::handshaking || from == S::ready || from == S::stopping;
    }
    return false;
}

} // namespace

EngineDebugger::EngineDebugger(EngineDebugConfig config, EngineLogger logger)
    : config_(config), logger_(std::move(logger)), ioRing_(config.ioRingCapacity),
      stdoutFramer_(config.stdoutMaxLineLength), stderrFramer_(config.stderrMaxLineLength),
      cmdRing_(config.cmdRingCapacity), timerContext_(std::make_unique<QObject>()) {}

EngineDebugger::~EngineDebugger() {
    std::lock_guard lock(mutex_);
    for (const auto& [id, timer] : timers_) Clock::instance().cancel(timer);
}

std::optional<CommandID> EngineDebugger::recordStdin(const std::string& line) {
    if (!config_.enabled) return std::nullopt;
    std::lock_guard lock(mutex_);
    CommandID id(nextID_++);
    ioRing_.append(IOEvent(IODirection::stdinLine, line, now()));
    return id;
}

void EngineDebugger::beginCommand(CommandID id, const std::string& command, ExpectedResponse expected,
                                  UCIDebugState stateAtSend, std::optional<double> timeout) {
    std::lock_guard lock(mutex_);
    const QDateTime sent = now();
    CommandRecord record(id, sent, command, expected, std::string(rawValue(stateAtSend)));
    cmdRing_.append(record);
    std::optional<QDateTime> deadline;
    if (timeout) {
        deadline = sent.addMSecs(static_cast<qint64>(std::llround(*timeout * 1000.0)));
        scheduleTimeout(id, *deadline, expected, command);
    }
    inFlight_.insert_or_assign(id, InFlight{std::move(record), expected, deadline});
}

void EngineDebugger::scheduleTimeout(CommandID id, const QDateTime& deadline, ExpectedResponse kind,
                                     const std::string& command) {
    const double remaining = std::max(secondsBetween(now(), deadline), 0.1);
    const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(remaining * 1000.0)));
    if (auto old = timers_.find(id); old != timers_.end()) Clock::instance().cancel(old->second);
    timers_[id] = Clock::instance().singleShot(delay, timerContext_.get(),
                                               [this, id, kind, command] { onTimeout(id, kind, command); });
}

void EngineDebugger::onTimeout(CommandID id, ExpectedResponse kind, const std::string& command) {
    std::lock_guard lock(mutex_);
    if (!inFlight_.count(id)) return;
    logger_.error(dumpLocked("Timeout waiting for " + description(kind) + " (cmd: " + command + ")"));
    escalate("Timeout for command '" + command + "' expecting " + description(kind), EngineDebugError::Kind::timeout);
}

void EngineDebugger::recordStdout(const QByteArray& data, const std::function<void(const std::string&)>& handleLine) {
    std::lock_guard lock(mutex_);
    for (const auto& line : stdoutFramer_.feed(data)) {
        ioRing_.append(IOEvent(IODirection::stdoutLine, line, now()));
        if (handleLine) handleLine(line);
        correlate(line);
    }
}

void EngineDebugger::recordStderr(const QByteArray& data) {
    std::lock_guard lock(mutex_);
    for (const auto& line : stderrFramer_.feed(data)) ioRing_.append(IOEvent(IODirection::stderrLine, line, now()));
}

void EngineDebugger::correlate(const std::string& line) {
    if (inFlight_.empty()) return;
    const std::string trimmed(enginetext::trimWhitespaceAndNewlines(line));
    for (auto it = inFlight_.rbegin(); it != inFlight_.rend(); ++it) { // newest command first
        bool match = false;
        switch (it->second.expected) {
        case ExpectedResponse::uciok: match = trimmed == "uciok"; break;
        case ExpectedResponse::readyok: match = trimmed == "readyok"; break;
        case ExpectedResponse::bestmove: match = enginetext::startsWith(line, "bestmove "); break;
        case ExpectedResponse::none: break;
        }
        if (match) {
            complete(it->first, now());
            return;
        }
    }
}

void EngineDebugger::endCommandIfMatched(CommandID id, const QDateTime& matchTime) {
    std::lock_guard lock(mutex_);
    complete(id, matchTime);
}

void EngineDebugger::complete(CommandID id, const QDateTime& matchTime) {
    auto it = inFlight_.find(id);
    if (it == inFlight_.end()) return;
    CommandRecord done = it->second.record;
    done.matched = true;
    done.tsCompleted = matchTime;
    cmdRing_.append(std::move(done));
    inFlight_.erase(it);
    if (auto timer = timers_.find(id); timer != timers_.end()) {
        Clock::instance().cancel(timer->second);
        timers_.erase(timer);
    }
}

void EngineDebugger::setState(UCIDebugState next) {
    std::lock_guard lock(mutex_);
    const UCIDebugState old = state_.load();
    if (old == UCIDebugState::terminated)
        escalate("State transition from terminated to " + std::string(rawValue(next)) + " is illegal",
                 EngineDebugError::Kind::invariantViolation);
    else if (!accepted(old, next))
        logger_.log("Non-standard transition " + std::string(rawValue(old)) + " -> " + std::string(rawValue(next)));
    state_ = next;
}

void EngineDebugger::invariant(const std::function<bool()>& condition, const std::function<std::string()>& message) {
    if (condition()) return;
    std::lock_guard lock(mutex_);
    const std::string text = message();
    logger_.error(dumpLocked("Invariant violated: " + text));
    escalate(text, EngineDebugError::Kind::invariantViolation);
}

void EngineDebugger::escalate(const std::string& message, EngineDebugError::Kind) {
    switch (config_.mode) {
    case EngineDebugMode::off:
    case EngineDebugMode::assertOnly: return;
    case EngineDebugMode::logOnly: logger_.error(message); return;
    case EngineDebugMode::crash:
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    case EngineDebugMode::throwing: logger_.error("Throwing policy requested: " + message); return;
    }
}

std::string EngineDebugger::diagnosticDump(const std::string& header) const {
    std::lock_guard lock(mutex_);
    return dumpLocked(header);
}

std::string EngineDebugger::dumpLocked(const std::string& header) const {
    std::vector<std::string> lines;
    lines.push_back("=== " + header + " ===");
    lines.push_back("state: " + std::string(rawValue(state_.load())));
    lines.push_back("inFlight: " + std::to_string(inFlight_.size()));
    lines.push_back(std::string("config: enabled=") + (config_.enabled ? "true" : "false") + " mode=" + caseName(config_.mode));
    lines.push_back("-- recent IO (newest first) --");
    const auto events = ioRing_.toArrayNewestFirst();
    for (std::size_t i = 0; i < events.size() && i < 100; ++i) {
        const auto& e = events[i];
        const std::string stamp = config_.timestampEvents ? e.ts.toUTC().toString(Qt::ISODateWithMs).toStdString() : "";
        lines.push_back("[" + stamp + "] " + std::string(rawValue(e.dir)) + "> " + e.text);
    }
    if (auto partial = stdoutFramer_.leftoverString(); partial && !partial->empty()) {
        lines.push_back("-- stdout partial --");
        lines.push_back("'" + *partial + "'");
    }
    if (auto partial = stderrFramer_.leftoverString(); partial && !partial->empty()) {
        lines.push_back("-- stderr partial --");
        lines.push_back("'" + *partial + "'");
    }
    lines.push_back("-- commands (oldest first, last snapshot) --");
    const auto records = cmdRing_.toArrayOldestFirst();
    const QDateTime current = now();
    const std::size_t first = records.size() > 50 ? records.size() - 50 : 0;
    for (std::size_t i = first; i < records.size(); ++i) {
        const auto& r = records[i];
        const double elapsed = secondsBetween(r.tsSent, r.tsCompleted ? *r.tsCompleted : current);
        lines.push_back("#" + std::to_string(r.id.raw) + " [" + (r.matched ? "\u2713done" : "\u23F1pending") + "] '" +
                        r.command + "' expected=" + description(r.expected) + " elapsed=" + seconds3(elapsed) + "s");
    }
    if (!inFlight_.empty()) {
        lines.push_back("-- in-flight commands --");
        for (const auto& [id, entry] : inFlight_) {
            const double age = entry.deadline ? secondsBetween(*entry.deadline, current) : 0.0;
            lines.push_back("#" + std::to_string(id.raw) + " expecting=" + description(entry.expected) +
                            " age=" + seconds3(age) + "s");
        }
    }
    lines.push_back("=== end dump ===");
    return enginetext::join(lines, "\n");
}

void EngineDebugger::reset() {
    std::lock_guard lock(mutex_);
    ioRing_ = DebugRingBuffer<IOEvent>(config_.ioRingCapacity);
    cmdRing_ = DebugRingBuffer<CommandRecord>(config_.cmdRingCapacity);
    stdoutFramer_.reset();
    stderrFramer_.reset();
    for (const auto& [id, timer] : timers_) Clock::instance().cancel(timer);
    timers_.clear();
    inFlight_.clear();
    state_ = UCIDebugState::idle;
    nextID_ = 1;
}

std::vector<CommandRecord> EngineDebugger::commandRecords() const {
    std::lock_guard lock(mutex_);
    return cmdRing_.toArrayOldestFirst();
}

std::vector<IOEvent> EngineDebugger::ioEvents() const {
    std::lock_guard lock(mutex_);
    return ioRing_.toArrayOldestFirst();
}

} // namespace velmora
