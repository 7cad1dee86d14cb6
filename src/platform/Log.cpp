#include "platform/Log.h"

#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>

#include <QByteArray>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <mutex>
#include <syslog.h>
#include <typeinfo>
#include <unordered_map>

namespace velmora {
namespace {

struct Backend {
    std::string subsystem;
    std::array<std::shared_ptr<spdlog::logger>, 7> loggers;
};

std::mutex g_configMutex;
std::string g_requestedSubsystem;
Log::Observer g_observer;
Log::ErrorStream g_errorStream;

Backend& backend() {
    // One-time, thread-safe creation of the subsystem text and the seven handles.
    static Backend* instance = [] {
        auto* b = new Backend;
        {
            std::lock_guard lock(g_configMutex);
            b->subsystem = g_requestedSubsystem.empty() ? std::string("Velmora") : g_requestedSubsystem;
        }
        // The journal receives syslog records; each category is one logger on the shared sink.
        auto sink = std::make_shared<spdlog::sinks::syslog_sink_mt>(b->subsystem, LOG_PID, LOG_USER, true);
        for (int i = 0; i < 7; ++i) {
            auto logger = std::make_shared<spdlog::logger>(Log::categoryName(static_cast<Log::Category>(i)), sink);
            logger->set_level(spdlog::level::trace);
            logger->set_pattern("[%n] %v");
            b->loggers[static_cast<std::size_t>(i)] = std::move(logger);
        }
        return b;
    }();
    return *instance;
}

spdlog::level::level_enum recordLevel(LogKind kind) {
    switch (kind) {
    case LogKind::Debug: return spdlog::level::debug;
    case LogKind::Info: return spdlog::level::info;
    case LogKind::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

std::string_view baseName(const char* file) {
    std::string_view path(file ? file : "");
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::mutex g_countMutex;
std::unordered_map<std::string, std::int64_t>& counts() {
    static auto* map = new std::unordered_map<std::string, std::int64_t>;
    return *map;
}

std::string upper(const std::string& text) { return QString::fromStdString(text).toUpper().toStdString(); }

void dispatch(Log::Category category, LogKind kind, const std::string& message) {
    if (kind == LogKind::Error) {
        Log::ErrorStream stream;
        {
            std::lock_guard lock(g_configMutex);
            stream = g_errorStream;
        }
        const std::string line = "[ERROR] " + message + "\n";
        if (stream) {
            stream(line);
        } else {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
    }
    backend().loggers[static_cast<std::size_t>(category)]->log(recordLevel(kind), "{}", message);
    Log::Observer observer;
    {
        std::lock_guard lock(g_configMutex);
        observer = g_observer;
    }
    if (observer) observer(category, kind, message);
}

std::string demangle(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && readable) ? readable : name;
    std::free(readable);
    return result;
}

void terminateHandler() {
    std::string name = "unknown";
    std::optional<std::string> reason;
    if (auto current = std::current_exception()) {
        if (auto* type = abi::__cxa_current_exception_type()) name = demangle(type->name());
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
        }
    } else {
        name = "std::terminate";
    }
    std::vector<std::string> stack;
    void* frames[64];
    const int n = backtrace(frames, 64);
    if (char** symbols = backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i) stack.emplace_back(symbols[i]);
        std::free(symbols);
    }
    Log::logUncaughtException(name, reason, std::nullopt, stack);
    std::abort();
}

} // namespace

const char* Log::categoryName(Category category) {
    switch (category) {
    case Category::App: return "App";
    case Category::UI: return "UI";
    case Category::ViewModel: return "ViewModel";
    case Category::Service: return "Service";
    case Category::Database: return "Database";
    case Category::Engine: return "Engine";
    case Category::Commands: return "Commands";
    }
    return "App";
}

std::string Log::subsystem() { return backend().subsystem; }

void Log::setSubsystem(const std::string& identifier) {
    std::lock_guard lock(g_configMutex);
    g_requestedSubsystem = identifier;
}

std::string Log::formatMessage(const char* file, int line, std::string_view text) {
    std::string message;
    const auto name = baseName(file);
    message.reserve(name.size() + text.size() + 16);
    message += '[';
    message += name;
    message += ':';
    message += std::to_string(line);
    message += "] ";
    message += text;
    return message;
}

void Log::write(Category category, LogKind kind, const char* file, int line, std::string_view text) {
    dispatch(category, kind, formatMessage(file, line, text));
}

void Log::write(Category category, LogKind kind, const char* file, int line, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    write(category, kind, file, line, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void Log::setObserver(Observer observer) {
    std::lock_guard lock(g_configMutex);
    g_observer = std::move(observer);
}

void Log::setErrorStream(ErrorStream stream) {
    std::lock_guard lock(g_configMutex);
    g_errorStream = std::move(stream);
}

void Log::logUncaughtException(const std::string& name, const std::optional<std::string>& reason,
                               const std::optional<std::string>& userInfo,
                               const std::vector<std::string>& callStack) {
    if (!passes(LogKind::Error)) return;
    const std::string text = "Uncaught NSException: " + name + " reason=" + reason.value_or("nil") +
                             " userInfo=" + userInfo.value_or("nil");
    write(Category::App, LogKind::Error, __FILE__, __LINE__, text);
    if (!passes(LogKind::Error)) return;
    std::string joined;
    for (std::size_t i = 0; i < callStack.size(); ++i) {
        if (i) joined += '\n';
        joined += callStack[i];
    }
    write(Category::App, LogKind::Error, __FILE__, __LINE__, "CallStack: " + joined);
}

void applyDebugLoggingSetting(bool enabled) {
    currentLogLevel.store(enabled ? 1 : 2, std::memory_order_relaxed);
    VelmoraLog::debugLevel.store(enabled ? 4 : 0, std::memory_order_relaxed);
}

void installCrashHooks() { std::set_terminate(terminateHandler); }

namespace VelmoraLog {

void rateLimitedDebug(const std::string& key, const std::string& message) {
    const std::string counterKey = key + "_debug";
    std::int64_t n = 0;
    {
        std::lock_guard lock(g_countMutex);
        n = ++counts()[counterKey];
    }
    if (n % 100 != 1) return;
    if (debugLevel.load(std::memory_order_relaxed) < 4) return;
    if (currentLogLevel.load(std::memory_order_relaxed) > 1) return;
    Log::write(Log::Category::Service, LogKind::Debug, __FILE__, __LINE__,
               "[" + upper(key) + "-DEBUG] (" + std::to_string(n) + "/100) " + message);
}

void rateLimitedDebug(const QString& key, const QString& message) {
    rateLimitedDebug(key.toStdString(), message.toStdString());
}

std::int64_t debugLogCount(const std::string& key) {
    std::lock_guard lock(g_countMutex);
    const auto it = counts().find(key + "_debug");
    return it == counts().end() ? 0 : it->second;
}

} // namespace VelmoraLog
} // namespace velmora
