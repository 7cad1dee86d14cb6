#pragma once
// Building blocks of the engine I/O debugger: its configuration, a two-way logger, a bounded ring
// of the newest entries, a framer that turns raw engine output into lines, and traffic records.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QDateTime>

namespace velmora {

enum class EngineDebugMode { off, assertOnly, logOnly, crash, throwing };
std::string caseName(EngineDebugMode mode);

struct EngineDebugConfig {
    EngineDebugMode mode = EngineDebugMode::assertOnly;
    bool enabled = true;
    int ioRingCapacity = 512;
    int cmdRingCapacity = 256;
    int stdoutMaxLineLength = 8192;
    int stderrMaxLineLength = 4096;
    double handshakeTimeout = 5.0;
    double readyTimeout = 3.0;
    double searchTimeout = 60.0;
    bool timestampEvents = true;

    static const EngineDebugConfig& defaultConfig();
};

class EngineDebugError : public std::runtime_error {
public:
    enum class Kind { invariantViolation, timeout, preconditionFailure, postconditionFailure };
    EngineDebugError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Info and error entries on a log channel of its own, or, without one, through the application's
// log (info as debug-level "[EngineDebug] " lines) and standard error.
class EngineLogger {
public:
    EngineLogger() = default;
    EngineLogger(const std::string& subsystem, const std::string& category);
    void log(const std::string& message) const;
    void error(const std::string& message) const;
    bool hasChannel() const { return channel_ != nullptr; }

private:
    struct Channel;
    std::shared_ptr<Channel> channel_;
};

template <typename T>
class DebugRingBuffer {
public:
    explicit DebugRingBuffer(int capacity) : capacity_(std::max(1, capacity)), storage_(static_cast<std::size_t>(capacity_)) {}

    void append(T element) {
        storage_[static_cast<std::size_t>(head_)] = std::move(element);
        head_ = (head_ + 1) % capacity_;
        if (count_ < capacity_) ++count_;
    }
    std::vector<T> toArrayNewestFirst() const {
        std::vector<T> out;
        out.reserve(static_cast<std::size_t>(count_));
        for (int i = 0; i < count_; ++i) {
            const auto& slot = storage_[static_cast<std::size_t>((head_ - 1 - i + capacity_) % capacity_)];
            if (slot) out.push_back(*slot);
        }
        return out;
    }
    std::vector<T> toArrayOldestFirst() const {
        auto out = toArrayNewestFirst();
        std::reverse(out.begin(), out.end());
        return out;
    }
    int count() const { return count_; }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    std::vector<std::optional<T>> storage_;
    int head_ = 0;
    int count_ = 0;
};

class LineFramer {
public:
    explicit LineFramer(int maxLength) : maxLength_(std::max(0, maxLength)) {}
    // The complete lines now available, without their line ends; invalid UTF-8 becomes U+FFFD.
    std::vector<std::string> feed(const QByteArray& bytes);
    std::optional<std::string> leftoverString() const;
    void reset() { buffer_.clear(); }
    int maxLength() const { return maxLength_; }

private:
    QByteArray buffer_;
    int maxLength_;
};

// "0a ff 41".
std::string hexdump(const QByteArray& bytes);

enum class IODirection { stdinLine, stdoutLine, stderrLine };
std::string_view rawValue(IODirection direction);
std::optional<IODirection> ioDirectionFromRaw(std::string_view raw);

struct IOEvent {
    IOEvent(IODirection dir, std::string text, QDateTime ts) : ts(std::move(ts)), dir(dir), text(std::move(text)) {}
    QDateTime ts;
    IODirection dir;
    std::string text;
};

} // namespace velmora
