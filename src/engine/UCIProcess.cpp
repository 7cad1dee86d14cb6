#include "engine/UCIProcess.h"

#include "engine/EngineText.h"
#include "engine/UCIParsers.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace velmora {

using namespace enginetext;
using Cat = Log::Category;

struct UCIProcess::Reader {
    int fd = -1;
    bool ownsFd = false;
    bool isStdout = false;
    bool isPTY = false;
    std::unique_ptr<QSocketNotifier> notifier;
    std::string pending;
    bool discarding = false;
    bool ended = false;
    bool paused = false; // the event stream is full
};

namespace {

std::string systemErrorText(int code) { return std::strerror(code); }

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string callStack() {
    void* frames[11];
    const int count = ::backtrace(frames, 11);
    char** symbols = ::backtrace_symbols(frames, count);
    std::string out;
    for (int i = 1; i < count && symbols; ++i) {
        if (i > 1) out += '\n';
        out += symbols[i];
    }
    std::free(symbols);
    return out;
}

// A write to a pipe whose reader is gone must not kill the application with SIGPIPE.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeSet, oldSet, pendingSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigpending(&pendingSet);
    const bool wasPending = sigismember(&pendingSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    ssize_t written;
    do {
        written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    const int savedErrno = errno;
    if (written < 0 && savedErrno == EPIPE && !wasPending) {
        const timespec zero{0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = savedErrno;
    return written;
}

std::string firstCharacters(const std::string& text, int count) {
    size_t i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

constexpr std::string_view kFatalSubstrings[] = {
    "unhandled exception", "connect() failed",       "failed to connect",
    "connection closed by jetson device", "connection refused", "connection timed out",
    "connection reset by peer", "broken pipe",        "no route to host",
    "select() failed",      "segmentation fault",    "abort trap",
    "fatal error"};

} // namespace

bool UCIProcess::ptyRequestedByEnvironment() {
    const QByteArray value = qgetenv("VELMORA_USE_PTY").toLower();
    return value == "1" || value == "true" || value == "yes";
}

UCIProcess::UCIProcess(EngineConfig config, double timeoutSeconds, bool logToFile, QObject* parent)
    : QObject(parent), config_(std::move(config)), timeout_(timeoutSeconds), logToFile_(logToFile),
      usePTY_(ptyRequestedByEnvironment()) {
    instanceID_ = firstCharacters(config_.displayName, 8) + "-" +
                  std::to_string(QRandomGenerator::global()->bounded(1000, 10000));
    VLOG_DEBUG(Cat::Engine, "[" + instanceID_ + "] UCIProcess.init created for " + config_.displayName);
}

UCIProcess::~UCIProcess() {
    if (Log::passes(LogKind::Debug)) {
        VLOG_DEBUG(Cat::Service, "[QUIT DEBUG] [" + instanceID_ + "] UCIProcess.deinit called for " + config_.displayName);
        VLOG_DEBUG(Cat::Service, "[QUIT DEBUG] [" + instanceID_ + "] UCIProcess deinit stack trace:\n" + callStack());
    }
    // Owners terminate first; whatever is still open must not leak into later children.
    for (auto* reader : {outputReader_.get(), errorReader_.get()})
        if (reader && reader->ownsFd) closeFd(reader->fd);
    closeFd(stdinFd_);
    closeFd(masterFd_);
    closeFd(slaveFd_);
    if (stream_) stream_->finish();
}

// MARK: launch

QCoro::Task<std::shared_ptr<UCIEventStream>> UCIProcess::launch() {
    if (isRunning_ || launching_) throw UCIError::configurationError("Engine already running");
    for (const auto& problem : config_.validate()) {
        if (problem.kind == EngineConfigError::Kind::executableNotFound) continue;
        throw UCIError::configurationError(problem.errorDescription());
    }
    launching_ = true;
    exitPending_ = false;
    launchOutcome_ = LaunchOutcome::pending;
    launchError_.clear();

    // Qt leaks a descriptor whenever exec fails, so the usual failures are caught before the start.
    {
        const QByteArray program = QFile::encodeName(programPath());
        struct stat st {};
        int problem = 0;
        if (::stat(program.constData(), &st) != 0) problem = errno;
        else if (S_ISDIR(st.st_mode) || ::access(program.constData(), X_OK) != 0) problem = EACCES;
        if (problem) {
            launching_ = false;
            const std::string error = "execve: " + systemErrorText(problem);
            VLOG_DEBUG(Cat::Service, "[PIPE DEBUG] [" + instanceID_ + "] Process launch failed: " + error);
            throw UCIError::launchFailed(error);
        }
    }

    bool viaPTY = false;
    if (usePTY_) viaPTY = launchWithPTY();
    if (!viaPTY && !launchWithPipes()) {
        launching_ = false;
        const std::string error = launchError_.toStdString();
        VLOG_DEBUG(Cat::Service, "[PIPE DEBUG] [" + instanceID_ + "] Process launch failed: " + error);
        failLaunch();
        throw UCIError::launchFailed(error);
    }

    const bool started = co_await awaitStart();
    launching_ = false;
    if (!started) {
        const std::string error = launchError_.toStdString();
        VLOG_DEBUG(Cat::Service, std::string(viaPTY ? "[PTY DEBUG] [" : "[PIPE DEBUG] [") + instanceID_ +
                                     "] Process launch failed: " + error);
        failLaunch();
        throw UCIError::launchFailed(error);
    }

    const auto pid = process_ ? process_->processId() : 0;
    if (viaPTY) VLOG_DEBUG(Cat::Service, "[PTY DEBUG] [" + instanceID_ + "] Process launched successfully with PTY");
    else
        VLOG_DEBUG(Cat::Service, "[PIPE DEBUG] [" + instanceID_ + "] Process launched successfully with pipes (pid=" +
                                     std::to_string(pid) + ")");
    isRunning_ = true;
    if (logToFile_) setupLogging();
    VLOG_DEBUG(Cat::Engine, "[" + instanceID_ + "] Launched UCI engine with " + (viaPTY ? "PTY: " : "pipes: ") +
                                config_.displayName + " (" + config_.executablePath + ")");
    // Queued: a consumer taking events never finds itself inside the reader.
    connect(stream_.get(), &UCIEventStream::spaceAvailable, this, [this] { resumeReaders(); }, Qt::QueuedConnection);
    // Readers start only now, so the first line finds the object running and the log open.
    startReader(*outputReader_);
    startReader(*errorReader_);
    if (exitPending_) QTimer::singleShot(0, this, [this] { onProcessFinished(); });
    // A copy: QCoro moves from a named lvalue handed to co_return.
    co_return std::shared_ptr<UCIEventStream>(stream_);
}

bool UCIProcess::launchWithPipes() {
    VLOG_DEBUG(Cat::Service, "[PIPE DEBUG] [" + instanceID_ + "] Launching " + config_.displayName +
                                 " with traditional pipes");
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        launchError_ = QString::fromStdString(systemErrorText(errno));
        for (int* p : {in, out, err}) closeFd(p[0]), closeFd(p[1]);
        return false;
    }
    stdinFd_ = in[1];
    setNonBlocking(stdinFd_);
    stream_ = std::make_shared<UCIEventStream>();
    outputReader_ = std::make_unique<Reader>();
    outputReader_->fd = out[0];
    outputReader_->ownsFd = true;
    outputReader_->isStdout = true;
    errorReader_ = std::make_unique<Reader>();
    errorReader_->fd = err[0];
    errorReader_->ownsFd = true;
    setNonBlocking(out[0]);
    setNonBlocking(err[0]);
    VLOG_DEBUG(Cat::Service, "[PIPE DEBUG] [" + instanceID_ + "] Readers started for pipes");
    VLOG_DEBUG(Cat::Service, "[PIPE DEBUG] [" + instanceID_ + "] About to launch process with pipes: " +
                                 config_.executablePath);
    const bool ok = startProcess(in[0], out[1], err[1]);
    // The child has its own copies now (or never will).
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    return ok;
}

bool UCIProcess::launchWithPTY() {
    const std::string tag = "[PTY DEBUG] [" + instanceID_ + "] ";
    VLOG_DEBUG(Cat::Service, tag + "Launching " + config_.displayName + " with PTY for improved output buffering");
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        VLOG_DEBUG(Cat::Service, tag + "Failed to create PTY master: " + systemErrorText(errno));
        return false;
    }
    if (::grantpt(master) != 0) {
        VLOG_DEBUG(Cat::Service, tag + "Failed to grant PTY: " + systemErrorText(errno));
        ::close(master);
        return false;
    }
    if (::unlockpt(master) != 0) {
        VLOG_DEBUG(Cat::Service, tag + "Failed to unlock PTY: " + systemErrorText(errno));
        ::close(master);
        return false;
    }
    char slaveName[256];
    if (::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        VLOG_DEBUG(Cat::Service, tag + "Failed to get slave name");
        ::close(master);
        return false;
    }
    int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        VLOG_DEBUG(Cat::Service, tag + "Failed to open slave: " + systemErrorText(errno));
        ::close(master);
        return false;
    }
    termios settings{};
    if (::tcgetattr(slave, &settings) == 0) {
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        ::tcsetattr(slave, TCSANOW, &settings);
        VLOG_DEBUG(Cat::Service, tag + "Disabled echo on PTY slave");
    } else {
        VLOG_DEBUG(Cat::Service, tag + "WARNING: Could not disable echo on PTY");
    }
    int err[2] = {-1, -1};
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(master);
        ::close(slave);
        return false;
    }
    VLOG_DEBUG(Cat::Service, tag + "Created PTY pair: master=" + std::to_string(master) + ", slave=" +
                                 std::to_string(slave) + ", path=" + slaveName);
    masterFd_ = master;
    slaveFd_ = slave;
    setNonBlocking(masterFd_);
    stream_ = std::make_shared<UCIEventStream>();
    outputReader_ = std::make_unique<Reader>();
    outputReader_->fd = masterFd_;
    outputReader_->isStdout = true;
    outputReader_->isPTY = true;
    errorReader_ = std::make_unique<Reader>();
    errorReader_->fd = err[0];
    errorReader_->ownsFd = true;
    setNonBlocking(err[0]);
    VLOG_DEBUG(Cat::Service, tag + "Starting PTY reader before process launch to capture all output");
    VLOG_DEBUG(Cat::Service, tag + "About to launch process with PTY: " + config_.executablePath);
    startProcess(slaveFd_, slaveFd_, err[1]);
    ::close(err[1]);
    return true;
}

QString UCIProcess::programPath() const {
    // The stored path is used as it is: never a PATH search, and a relative path is taken from the
    // application's current folder, not from the engine's working directory.
    const QString path = QString::fromStdString(config_.executablePath);
    return path.startsWith(QLatin1Char('/')) ? path : QDir::current().absoluteFilePath(path);
}

bool UCIProcess::startProcess(int stdinFd, int stdoutFd, int stderrFd) {
    auto* process = new QProcess(this);
    process->setProgram(programPath());
    QStringList arguments;
    for (const auto& a : config_.arguments) arguments << QString::fromStdString(a);
    process->setArguments(arguments);
    if (config_.workingDirectory && !config_.workingDirectory->empty())
        process->setWorkingDirectory(QString::fromStdString(*config_.workingDirectory));
    if (config_.environment) {
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [key, value] : *config_.environment)
            environment.insert(QString::fromStdString(key), QString::fromStdString(value));
        process->setProcessEnvironment(environment);
    }
    // Qt opens no channels of its own; the child gets our descriptors right before exec.
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setChildProcessModifier([stdinFd, stdoutFd, stderrFd] {
        ::dup2(stdinFd, STDIN_FILENO);
        ::dup2(stdoutFd, STDOUT_FILENO);
        ::dup2(stderrFd, STDERR_FILENO);
    });
    auto settle = [this](LaunchOutcome outcome) {
        if (launchOutcome_ != LaunchOutcome::pending) return;
        launchOutcome_ = outcome;
        if (auto h = std::exchange(launchWaiter_, {}))
            QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
    };
    connect(process, &QProcess::started, this, [settle] { settle(LaunchOutcome::started); });
    connect(process, &QProcess::errorOccurred, this, [this, process, settle](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        launchError_ = process->errorString();
        settle(LaunchOutcome::failed);
    });
    connect(process, &QProcess::finished, this, [this, process] {
        if (process == process_) onProcessFinished();
        else process->deleteLater();
    });
    process_ = process;
    process->start();
    return true;
}

QCoro::Task<bool> UCIProcess::awaitStart() {
    struct Awaiter {
        UCIProcess* self;
        bool await_ready() const noexcept { return self->launchOutcome_ != LaunchOutcome::pending; }
        void await_suspend(std::coroutine_handle<> h) noexcept { self->launchWaiter_ = h; }
        void await_resume() const noexcept {}
    };
    co_await Awaiter{this};
    co_return launchOutcome_ == LaunchOutcome::started;
}

void UCIProcess::failLaunch() {
    // Nothing of a failed attempt stays alive.
    for (auto* reader : {outputReader_.get(), errorReader_.get()})
        if (reader && reader->ownsFd) closeFd(reader->fd);
    outputReader_.reset();
    errorReader_.reset();
    closeFd(stdinFd_);
    closeFd(masterFd_);
    closeFd(slaveFd_);
    if (stream_) stream_->finish();
    stream_.reset();
    if (process_) {
        process_->disconnect(this);
        process_->deleteLater();
        process_ = nullptr;
    }
    isRunning_ = false;
}

// MARK: commands

void UCIProcess::sendCommand(std::string_view command) {
    if (!isRunning_) throw UCIError::notReady();
    // One command is one line: a line break would let a value smuggle in further commands.
    if (command.find_first_of("\r\n") != std::string_view::npos)
        throw UCIError::configurationError("Command must not contain a line break");
    if (!isValidUTF8(command)) throw UCIError::ioError("Failed to encode command as UTF-8");
    std::string bytes(command);
    bytes += '\n';
    std::string failure;
    if (masterFd_ != -1) {
        const ssize_t written = ::write(masterFd_, bytes.data(), bytes.size());
        if (written != static_cast<ssize_t>(bytes.size()))
            failure = "Failed to write complete command to PTY: wrote " + std::to_string(written) + "/" +
                      std::to_string(bytes.size()) + " bytes";
    } else if (stdinFd_ == -1) {
        throw UCIError::notReady();
    } else {
        const ssize_t written = writeWithoutSigpipe(stdinFd_, bytes.data(), bytes.size());
        if (written < 0) failure = systemErrorText(errno);
        else if (written != static_cast<ssize_t>(bytes.size()))
            failure = "wrote " + std::to_string(written) + "/" + std::to_string(bytes.size()) + " bytes";
    }
    if (!failure.empty()) {
        VLOG_DEBUG(Cat::Service, "[IO DEBUG] [" + instanceID_ + "] Failed to send command: " + failure);
        throw UCIError::ioError("Failed to send command: " + failure);
    }
    if (process_ && process_->state() == QProcess::NotRunning)
        VLOG_DEBUG(Cat::Service, "[RAW_IO] [" + instanceID_ + "] *** PROCESS_DIED after '" + maskedForLog(command) +
                                     "' - STATUS: " + std::to_string(process_->exitCode()) + " ***");
    if (logFile_.isOpen()) writeLog("OUT", maskedForLog(command));
}

std::string UCIProcess::maskedForLog(std::string_view command) const {
    constexpr std::string_view prefix = "setoption name ";
    if (!startsWith(command, prefix)) return std::string(command);
    const auto valuePos = command.find(" value ");
    if (valuePos == std::string_view::npos) return std::string(command);
    const std::string name(command.substr(prefix.size(), valuePos - prefix.size()));
    bool secret = isSecretOptionName(name);
    if (auto def = config_.optionDefinitions.find(name); def != config_.optionDefinitions.end())
        secret = def->second.isSecure();
    if (!secret) return std::string(command);
    return std::string(command.substr(0, valuePos)) + " value ********";
}

// MARK: traffic log

void UCIProcess::setupLogging() {
    QString error;
    const auto folder = AppFolders::velmoraDirectory(VelmoraDirectory::engineLogs, &error);
    if (!folder) {
        VLOG_ERROR(Cat::Engine, "Failed to set up engine logging: " + error.toStdString());
        return;
    }
    const QString name = AppFolders::engineLogFileName(QString::fromStdString(config_.displayName),
                                                       Clock::instance().now().toLocalTime());
    if (!logFile_.open(*folder + QLatin1Char('/') + name, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return;
    std::string arguments = "[";
    for (size_t i = 0; i < config_.arguments.size(); ++i) {
        if (i) arguments += ", ";
        arguments += "\"" + config_.arguments[i] + "\"";
    }
    arguments += "]";
    const std::string header = "=== UCI Engine Log: " + config_.displayName + " ===\nExecutable: " +
                               config_.executablePath + "\nArguments: " + arguments + "\nWorking Directory: " +
                               config_.workingDirectory.value_or("default") + "\n\n";
    if (!logFile_.write(header)) {
        VLOG_ERROR(Cat::Engine, "Failed to set up engine logging: " + logFile_.errorString().toStdString());
        return;
    }
    VLOG_DEBUG(Cat::Engine, "Engine logging enabled: " + logFile_.fileName().toStdString());
}

void UCIProcess::writeLog(std::string_view tag, std::string_view line) {
    const QString stamp = Clock::instance().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    std::string entry;
    entry.reserve(32 + line.size());
    entry += '[';
    entry += stamp.toStdString();
    entry += " +0000] ";
    entry += tag;
    entry += ": ";
    entry += line;
    entry += '\n';
    logFile_.write(entry);
}

// MARK: output

void UCIProcess::startReader(Reader& reader) {
    if (reader.fd < 0 || reader.ended) return;
    reader.notifier = std::make_unique<QSocketNotifier>(reader.fd, QSocketNotifier::Read);
    connect(reader.notifier.get(), &QSocketNotifier::activated, this, [this, &reader] { readAvailable(reader); });
}

void UCIProcess::resumeReaders() {
    for (auto* reader : {outputReader_.get(), errorReader_.get()}) {
        if (!reader || !reader->paused || reader->ended) continue;
        reader->paused = false;
        if (reader->notifier) reader->notifier->setEnabled(true);
        readAvailable(*reader);
    }
}

void UCIProcess::readAvailable(Reader& reader, bool draining) {
    char buffer[65536];
    // A flooding engine gets a bounded slice per loop turn so the rest of the program keeps running,
    // and waits in its pipe while our consumer is behind.
    std::size_t budget = draining ? 1 << 20 : 1 << 16;
    while (!reader.ended && budget > 0) {
        if (!draining && stream_ && stream_->isFull()) {
            reader.paused = true;
            if (reader.notifier) reader.notifier->setEnabled(false);
            return;
        }
        const ssize_t n = ::read(reader.fd, buffer, sizeof buffer);
        if (n > 0) {
            budget -= std::min<std::size_t>(budget, static_cast<std::size_t>(n));
            std::size_t start = 0;
            const auto size = static_cast<std::size_t>(n);
            while (start < size) {
                const void* found = std::memchr(buffer + start, '\n', size - start);
                if (!found) {
                    if (!reader.discarding) {
                        reader.pending.append(buffer + start, size - start);
                        if (reader.pending.size() > maxLineBytes) {
                            VLOG_ERROR(Cat::Engine, "[" + instanceID_ + "] Dropped an engine output line longer than " +
                                                        std::to_string(maxLineBytes) + " bytes");
                            reader.pending.clear();
                            reader.pending.shrink_to_fit();
                            reader.discarding = true;
                        }
                    }
                    break;
                }
                const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer);
                if (reader.discarding) {
                    reader.discarding = false;
                } else if (reader.pending.empty()) {
                    deliverLine(reader, std::string_view(buffer + start, end - start));
                } else if (reader.pending.size() + (end - start) > maxLineBytes) {
                    VLOG_ERROR(Cat::Engine, "[" + instanceID_ + "] Dropped an engine output line longer than " +
                                                std::to_string(maxLineBytes) + " bytes");
                    reader.pending.clear();
                } else {
                    reader.pending.append(buffer + start, end - start);
                    std::string line;
                    line.swap(reader.pending);
                    deliverLine(reader, line);
                }
                start = end + 1;
            }
            continue;
        }
        if (n == 0) {
            finishReader(reader, !reader.isPTY);
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (!reader.isPTY)
            VLOG_ERROR(Cat::Engine, std::string(reader.isStdout ? "Error reading stdout: " : "Error reading stderr: ") +
                                        systemErrorText(errno));
        finishReader(reader, !reader.isPTY);
        return;
    }
}

void UCIProcess::deliverLine(Reader& reader, std::string_view bytes) {
    if (!isValidUTF8(bytes)) return;
    if (reader.isStdout) processOutputLineRobustly(bytes);
    else processErrorLine(bytes);
}

void UCIProcess::finishReader(Reader& reader, bool deliverPartial) {
    if (reader.ended) return;
    reader.ended = true;
    if (reader.notifier) {
        reader.notifier->setEnabled(false);
        // May be running inside the notifier's own signal.
        reader.notifier.release()->deleteLater();
    }
    if (deliverPartial && !reader.discarding && !reader.pending.empty()) {
        std::string line;
        line.swap(reader.pending);
        deliverLine(reader, line);
    }
    reader.pending.clear();
    if (reader.ownsFd) closeFd(reader.fd);
}

bool UCIProcess::isFatalStderrMessage(std::string_view line) {
    const std::string lower = asciiLower(line);
    for (auto fatal : kFatalSubstrings)
        if (contains(lower, fatal)) return true;
    return false;
}

std::string UCIProcess::stripANSI(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            size_t j = i + 2;
            while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';' || line[j] == '?')) ++j;
            while (j < line.size() && line[j] >= ' ' && line[j] <= '/') ++j;
            if (j < line.size() && line[j] >= '@' && line[j] <= '~') {
                i = j + 1;
                continue;
            }
        }
        out += line[i++];
    }
    return out;
}

void UCIProcess::processOutputLineRobustly(std::string_view raw) {
    std::string cleaned;
    if (raw.find('\x1b') != std::string_view::npos) {
        cleaned = stripANSI(raw);
        raw = cleaned;
    }
    const std::string_view line = trimWhitespaceAndNewlines(raw);
    if (line.empty()) return;
    if (Log::passes(LogKind::Debug)) {
        const std::string lower = asciiLower(line);
        if (lower == "uciok" || lower == "readyok" || startsWith(line, "bestmove ") || startsWith(line, "id name ") ||
            startsWith(line, "id author ") || startsWith(lower, "info string error") || startsWith(lower, "error "))
            VLOG_DEBUG(Cat::Engine, "UCI \u2190 " + std::string(line));
    }
    if (logFile_.isOpen()) writeLog("IN", line);
    if (auto event = UCIParsers::parseUCILine(line)) {
        if (stream_) stream_->yield(std::move(*event));
        return;
    }
    if (line.size() == 5 || line.size() == 7) {
        const std::string lower = asciiLower(line);
        if (lower == "uciok") {
            if (stream_) stream_->yield(UCIEvent{UCIEvent::UciOk{}});
            return;
        }
        if (lower == "readyok") {
            if (stream_) stream_->yield(UCIEvent{UCIEvent::EngineReady{}});
            return;
        }
    }
    if (isFatalStderrMessage(line) && lastFatalStdoutLine_ != line) {
        lastFatalStdoutLine_ = std::string(line);
        VLOG_ERROR(Cat::Engine, "[" + instanceID_ + "] Fatal stdout from engine: " + std::string(line));
        if (stream_) stream_->yield(UCIEvent{UCIEvent::Error{"stdout: " + std::string(line)}});
    }
}

void UCIProcess::processErrorLine(std::string_view raw) {
    std::string cleaned;
    if (raw.find('\x1b') != std::string_view::npos) {
        cleaned = stripANSI(raw);
        raw = cleaned;
    }
    const std::string_view line = trimWhitespaceAndNewlines(raw);
    if (line.empty()) return;
    if (auto event = UCIParsers::parseUCILine(line)) {
        if (stream_) stream_->yield(std::move(*event));
        return;
    }
    if (isFatalStderrMessage(line) && lastFatalStderrLine_ != line) {
        lastFatalStderrLine_ = std::string(line);
        VLOG_ERROR(Cat::Engine, "[" + instanceID_ + "] Fatal stderr from engine: " + std::string(line));
        if (stream_) stream_->yield(UCIEvent{UCIEvent::Error{"stderr: " + std::string(line)}});
    }
    if (logFile_.isOpen()) writeLog("ERR", line);
}

// MARK: exit and termination

void UCIProcess::onProcessFinished() {
    if (launching_) {
        exitPending_ = true;
        return;
    }
    // Whatever the engine wrote before it died is still in the pipes: hand it on first.
    for (auto* reader : {outputReader_.get(), errorReader_.get()})
        if (reader && !reader->ended) readAvailable(*reader, true);
    handleTermination();
}

void UCIProcess::handleTermination() {
    if (process_) {
        const int status = process_->exitCode();
        const std::string description = process_->exitStatus() == QProcess::NormalExit
                                            ? "exit status " + std::to_string(status)
                                            : "signal " + std::to_string(status);
        if (!terminationSummary_) terminationSummary_ = "Engine process terminated during startup (" + description + ")";
    } else if (!terminationSummary_) {
        terminationSummary_ = "Engine process terminated during startup";
    }
    VLOG_DEBUG(Cat::Engine, "[" + instanceID_ + "] UCI engine terminated: " + config_.displayName);
    if (stream_) stream_->yield(UCIEvent{UCIEvent::Terminated{}});
    QTimer::singleShot(0, this, [this] { cleanup(); });
}

void UCIProcess::cleanup() {
    isRunning_ = false;
    for (auto* reader : {outputReader_.get(), errorReader_.get()})
        if (reader) finishReader(*reader, !reader->isPTY);
    if (stream_) stream_->finish();
    stream_.reset();
    outputReader_.reset();
    errorReader_.reset();
    logFile_.close();
    closeFd(stdinFd_);
    if (process_) {
        QProcess* process = process_;
        process_ = nullptr;
        // A process not yet reaped is released once Qt has collected its exit status.
        if (process->state() == QProcess::NotRunning) process->deleteLater();
    }
    closeFd(masterFd_);
    closeFd(slaveFd_);
}

QCoro::Task<void> UCIProcess::terminate() {
    using namespace std::chrono_literals;
    const std::string tag = "[" + instanceID_ + "] ";
    if (!isRunning_) {
        VLOG_DEBUG(Cat::Service, "[TERMINATE] " + tag + "terminate() called but engine not running");
        co_return;
    }
    const qint64 pid = process_ ? process_->processId() : 0;
    if (Log::passes(LogKind::Debug)) {
        VLOG_DEBUG(Cat::Service, "[TERMINATE] " + tag + "*** TERMINATE CALLED FOR " + config_.displayName +
                                     " (PID: " + std::to_string(pid) + ") ***");
        VLOG_DEBUG(Cat::Service, "[TERMINATE] " + tag + "Stack trace:\n" + callStack());
    }
    VLOG_DEBUG(Cat::Engine, "[QUIT DEBUG] " + tag + "Terminating UCI engine: " + config_.displayName);
    try {
        sendCommand("quit");
    } catch (const UCIError&) {
    }
    auto running = [this] { return process_ && process_->state() != QProcess::NotRunning; };
    const std::int64_t start = Clock::instance().monotonicMs();
    while (running()) {
        if (Clock::instance().monotonicMs() - start > 3000) {
            VLOG_DEBUG(Cat::Engine, "[QUIT DEBUG] " + tag + "Grace period expired, force terminating");
            break;
        }
        co_await Clock::sleep(50ms, this);
    }
    if (running()) {
        VLOG_DEBUG(Cat::Engine, "[QUIT DEBUG] " + tag + "Force terminating engine process");
        process_->terminate();
        co_await Clock::sleep(500ms, this);
        if (running()) {
            VLOG_DEBUG(Cat::Engine, "[QUIT DEBUG] " + tag + "Engine still running after terminate(), using SIGKILL");
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            co_await Clock::sleep(100ms, this);
        }
    }
    cleanup();
    if (pid > 0) {
        int budget = 2000;
        auto exists = [pid] { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; };
        while (true) {
            if (!exists()) {
                VLOG_DEBUG(Cat::Engine, "[QUIT DEBUG] " + tag + "Verified PID " + std::to_string(pid) + " has fully exited");
                break;
            }
            co_await Clock::sleep(100ms, this);
            if (budget <= 100) {
                VLOG_INFO(Cat::Engine, "[QUIT DEBUG] " + tag + "Timed out waiting for PID " + std::to_string(pid) +
                                           " to fully exit");
                break;
            }
            budget -= 100;
        }
    }
    co_await Clock::sleep(500ms, this);
    VLOG_DEBUG(Cat::Engine, "[QUIT DEBUG] " + tag + "Engine termination complete");
}

// MARK: queries

std::optional<std::string> UCIProcess::startupFailureReason() const {
    if (lastFatalStderrLine_ && !lastFatalStderrLine_->empty()) return lastFatalStderrLine_;
    if (lastFatalStdoutLine_ && !lastFatalStdoutLine_->empty()) return lastFatalStdoutLine_;
    if (terminationSummary_ && !terminationSummary_->empty()) return terminationSummary_;
    return std::nullopt;
}

UCIProcessStatus UCIProcess::status() const {
    if (!isRunning_) return {};
    UCIProcessStatus s{true, std::nullopt};
    if (process_) s.pid = process_->processId();
    return s;
}

bool UCIProcess::processIsRunning() const {
    return isRunning_ && process_ && process_->state() != QProcess::NotRunning;
}

} // namespace velmora
