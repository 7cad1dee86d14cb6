#pragma once
// Debug-level log lines of the reader and writer ("Service" category). The module has no logger
// of its own; the application installs a sink that forwards to its log.
#include <functional>
#include <string_view>

namespace velmora::dbformat {

using LogSink = std::function<void(std::string_view category, std::string_view message)>;

void setLogSink(LogSink sink);
void logDebug(std::string_view category, std::string_view message);

}  // namespace velmora::dbformat
