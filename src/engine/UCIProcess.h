#pragma once
// One external UCI engine as a child process: start, commands, parsed output, traffic log, exit
// and escalating termination. Everything runs on the thread the object lives on, driven by its
// event loop; nothing here blocks.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QFile>
#include <QObject>
#include <QPointer>
#ifndef Q_MOC_RUN // moc cannot parse the C++20 coroutine headers
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "engine/EngineConfig.h"
#include "engine/EngineLogFile.h"
#include "engine/UCIEventStream.h"

class QProcess;
class QSocketNotifier;

namespace velmora {

struct UCIProcessStatus {
    bool running = false;
    std::optional<std::int64_t> pid; // running only
    bool isRunning() const { return running; }
    bool operator==(const UCIProcessStatus&) const = default;
};

class UCIProcess : public QObject {
    Q_OBJECT
public:
    // Longest line kept without a line feed; a longer one is dropped up to its line feed.
    static constexpr std::size_t maxLineBytes = 1024 * 1024;

    UCIProcess(EngineConfig config, double timeoutSeconds, bool logToFile, QObject* parent = nullptr);
    ~UCIProcess() override;

    // Starts the engine; throws UCIError (configurationError, launchFailed).
    QCoro::Task<std::shared_ptr<UCIEventStream>> launch();
    // Writes one command line; throws UCIError (notReady, ioError, configurationError for a
    // command that holds a line break).
    void sendCommand(std::string_view command);
    // "quit", then SIGTERM and SIGKILL; returns when everything is released. Never throws.
    QCoro::Task<void> terminate();

    std::optional<std::string> startupFailureReason() const;
    UCIProcessStatus status() const;
    const std::string& engineName() const { return config_.displayName; }
    bool processIsRunning() const;

    const std::string& instanceID() const { return instanceID_; }
    bool usesPTY() const { return usePTY_; }
    double timeout() const { return timeout_; }
    int masterFd() const { return masterFd_; }
    int slaveFd() const { return slaveFd_; }
    QString logFilePath() const { return logFile_.fileName(); }

    static bool isFatalStderrMessage(std::string_view line);
    // Removes terminal control sequences (ESC "[" params intermediates final).
    static std::string stripANSI(std::string_view line);
    // The command as it may appear in logs: secret option values masked.
    std::string maskedForLog(std::string_view command) const;
    // The pseudo-terminal switch as read from the environment.
    static bool ptyRequestedByEnvironment();

private:
    struct Reader;
    enum class LaunchOutcome { pending, started, failed };

    bool launchWithPipes();
    bool launchWithPTY(); // false: fall back to pipes
    bool startProcess(int stdinFd, int stdoutFd, int stderrFd);
    QString programPath() const;
    QCoro::Task<bool> awaitStart();
    void setupLogging();
    void writeLog(std::string_view tag, std::string_view line);

    void startReader(Reader& reader);
    // `draining` (the engine has exited) reads on even when the event stream is full.
    void readAvailable(Reader& reader, bool draining = false);
    void resumeReaders();
    void deliverLine(Reader& reader, std::string_view bytes);
    void finishReader(Reader& reader, bool deliverPartial);
    void processOutputLineRobustly(std::string_view line);
    void processErrorLine(std::string_view line);

    void onProcessFinished();
    void handleTermination();
    void cleanup();
    void failLaunch();

    EngineConfig config_;
    double timeout_;
    bool logToFile_;
    bool usePTY_;
    std::string instanceID_;

    QPointer<QProcess> process_;
    bool isRunning_ = false;
    bool launching_ = false;
    bool exitPending_ = false;
    int masterFd_ = -1;
    int slaveFd_ = -1;
    int stdinFd_ = -1; // our end of the engine's stdin pipe
    std::unique_ptr<Reader> outputReader_;
    std::unique_ptr<Reader> errorReader_;
    std::shared_ptr<UCIEventStream> stream_;
    EngineLogFile logFile_;

    LaunchOutcome launchOutcome_ = LaunchOutcome::pending;
    QString launchError_;
    std::coroutine_handle<> launchWaiter_;

    std::optional<std::string> lastFatalStderrLine_;
    std::optional<std::string> lastFatalStdoutLine_;
    std::optional<std::string> terminationSummary_;
};

} // namespace velmora
