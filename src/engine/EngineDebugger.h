#pragma once
// Watches the traffic between the application and one engine process: keeps the newest lines and
// commands, pairs answers with the commands that wait for them, reports answers that do not come
// in time with a diagnostic dump, and checks the protocol's state changes. Any thread may call it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "engine/EngineDebugging.h"

namespace velmora {

struct CommandID {
    std::uint64_t raw = 0;
    explicit CommandID(std::uint64_t r = 0) : raw(r) {}
    bool operator==(const CommandID&) const = default;
    bool operator<(const CommandID& other) const { return raw < other.raw; }
};

enum class ExpectedResponse { none, uciok, readyok, bestmove };
std::string description(ExpectedResponse expected);
ExpectedResponse expectedResponseForCommand(std::string_view command);

enum class UCIDebugState { idle, launching, handshaking, ready, thinking, stopping, terminated };
std::string_view rawValue(UCIDebugState state);
std::optional<UCIDebugState> uciDebugStateFromRaw(std::string_view raw);
const std::vector<UCIDebugState>& allUCIDebugStates();

struct CommandRecord {
    CommandRecord(CommandID id, QDateTime tsSent, std::string command, ExpectedResponse expected, std::string stateAtSend)
        : id(id), tsSent(std::move(tsSent)), command(std::move(command)), expected(expected),
          stateAtSend(std::move(stateAtSend)) {}
    CommandID id;
    QDateTime tsSent;
    std::string command;
    ExpectedResponse expected;
    std::optional<QDateTime> tsCompleted;
    bool matched = false;
    std::vector<std::string> responses;
    std::string stateAtSend;
};

class EngineDebugger {
public:
    explicit EngineDebugger(EngineDebugConfig config = EngineDebugConfig::defaultConfig(), EngineLogger logger = {});
    ~EngineDebugger();
    EngineDebugger(const EngineDebugger&) = delete;
    EngineDebugger& operator=(const EngineDebugger&) = delete;

    const EngineDebugConfig& config() const { return config_; }
    UCIDebugState state() const { return state_.load(); }

    std::optional<CommandID> recordStdin(const std::string& line);
    void beginCommand(CommandID id, const std::string& command, ExpectedResponse expected, UCIDebugState stateAtSend,
                      std::optional<double> timeout);
    // handleLine runs inside the debugger's lock: it must not call the debugger.
    void recordStdout(const QByteArray& data, const std::function<void(const std::string&)>& handleLine);
    void recordStderr(const QByteArray& data);
    void endCommandIfMatched(CommandID id, const QDateTime& matchTime);
    void setState(UCIDebugState state);
    void invariant(const std::function<bool()>& condition, const std::function<std::string()>& message);
    std::string diagnosticDump(const std::string& header) const;
    void reset();

    // The records kept, oldest first (for inspection).
    std::vector<CommandRecord> commandRecords() const;
    std::vector<IOEvent> ioEvents() const;

private:
    struct InFlight {
        CommandRecord record; // paired by id, so the pairing survives a wrapped ring
        ExpectedResponse expected;
        std::optional<QDateTime> deadline;
    };

    void correlate(const std::string& line);
    void complete(CommandID id, const QDateTime& matchTime);
    void scheduleTimeout(CommandID id, const QDateTime& deadline, ExpectedResponse kind, const std::string& command);
    void onTimeout(CommandID id, ExpectedResponse kind, const std::string& command);
    void escalate(const std::string& message, EngineDebugError::Kind kind);
    std::string dumpLocked(const std::string& header) const;

    const EngineDebugConfig config_;
    const EngineLogger logger_;
    mutable std::recursive_mutex mutex_;
    DebugRingBuffer<IOEvent> ioRing_;
    LineFramer stdoutFramer_;
    LineFramer stderrFramer_;
    DebugRingBuffer<CommandRecord> cmdRing_;
    std::uint64_t nextID_ = 1;
    std::map<CommandID, InFlight> inFlight_;
    std::atomic<UCIDebugState> state_{UCIDebugState::idle};
    std::map<CommandID, std::uint64_t> timers_;
    std::unique_ptr<QObject> timerContext_; // timers die with the debugger
};

} // namespace velmora
