#pragma once

#include <QString>

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Process-wide level: a message of a kind passes while the level is <= the kind's value.
using LogLevel = std::uint8_t;

enum class LogKind : std::uint8_t { Debug = 1, Info = 2, Error = 3 };

// 2 at load; 1 while "training_debug_logging" is on. Atomic: read on every thread.
inline std::atomic<LogLevel> currentLogLevel{2};

class Log {
public:
    Log() = delete;

    enum class Category : std::uint8_t { App, UI, ViewModel, Service, Database, Engine, Commands };

    // "App", "UI", "ViewModel", "Service", "Database", "Engine", "Commands".
    static const char* categoryName(Category category);

    // The application's identifier; "Velmora" when the application has none. Fixed at the
    // first log statement: the application sets it before logging anything.
    static std::string subsystem();
    static void setSubsystem(const std::string& identifier);

    static bool passes(LogKind kind) {
        return currentLogLevel.load(std::memory_order_relaxed) <= static_cast<LogLevel>(kind);
    }

    // Writes "[" file-name ":" line "] " text. Call only after passes(kind); the macros do.
    static void write(Category category, LogKind kind, const char* file, int line, std::string_view text);
    static void write(Category category, LogKind kind, const char* file, int line, const QString& text);
    static void write(Category category, LogKind kind, const char* file, int line, const char* text) {
        write(category, kind, file, line, std::string_view(text));
    }
    static void write(Category category, LogKind kind, const char* file, int line, const std::string& text) {
        write(category, kind, file, line, std::string_view(text));
    }

    // "[" + base name of file + ":" + line + "] " + text.
    static std::string formatMessage(const char* file, int line, std::string_view text);

    // Every record that reaches the back end is also handed to the observer (tests, diagnostics).
    using Observer = std::function<void(Category, LogKind, const std::string& message)>;
    static void setObserver(Observer observer);

    // Where the "[ERROR] " copies go; standard error unless redirected (tests).
    using ErrorStream = std::function<void(const std::string& line)>;
    static void setErrorStream(ErrorStream stream);

    // The uncaught-exception report: two error-kind "App" records.
    static void logUncaughtException(const std::string& name, const std::optional<std::string>& reason,
                                     const std::optional<std::string>& userInfo,
                                     const std::vector<std::string>& callStack);
};

// Sets currentLogLevel and VelmoraLog::debugLevel from the "training_debug_logging" setting.
void applyDebugLoggingSetting(bool enabled);

// Logs exceptions that nothing caught (std::terminate), then lets the process end as usual.
void installCrashHooks();

namespace VelmoraLog {
// 0 at load; 4 while "training_debug_logging" is on.
inline std::atomic<std::uint8_t> debugLevel{0};

// Logs the 1st, 101st, 201st ... call for a key while debug logging is on; counts always.
void rateLimitedDebug(const std::string& key, const std::string& message);
void rateLimitedDebug(const QString& key, const QString& message);

// The stored count under key + "_debug"; 0 when none.
std::int64_t debugLogCount(const std::string& key);
} // namespace VelmoraLog

} // namespace velmora

// The text expression is evaluated only when the level lets the message through.
#define VLOG_AT(kind, category, text)                                                              \
    do {                                                                                           \
        if (::velmora::Log::passes(kind))                                                          \
            ::velmora::Log::write((category), (kind), __FILE__, __LINE__, (text));                 \
    } while (0)

#define VLOG_DEBUG(category, text) VLOG_AT(::velmora::LogKind::Debug, category, text)
#define VLOG_INFO(category, text) VLOG_AT(::velmora::LogKind::Info, category, text)
#define VLOG_ERROR(category, text) VLOG_AT(::velmora::LogKind::Error, category, text)

// fmt-style variants: VLOG_INFOF(Log::Category::Engine, "[UCI] {} ready after {} ms", name, ms).
#define VLOG_DEBUGF(category, ...) VLOG_DEBUG(category, ::fmt::format(__VA_ARGS__))
#define VLOG_INFOF(category, ...) VLOG_INFO(category, ::fmt::format(__VA_ARGS__))
#define VLOG_ERRORF(category, ...) VLOG_ERROR(category, ::fmt::format(__VA_ARGS__))
