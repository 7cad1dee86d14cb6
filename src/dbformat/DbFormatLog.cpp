#include "dbformat/DbFormatLog.h"

#include <mutex>

namespace velmora::dbformat {

namespace {
std::mutex sinkLock;
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void setLogSink(LogSink s) {
    std::lock_guard g(sinkLock);
    sink() = std::move(s);
}

void logDebug(std::string_view category, std::string_view message) {
    std::lock_guard g(sinkLock);
    if (sink()) sink()(category, message);
}

}  // namespace velmora::dbformat
