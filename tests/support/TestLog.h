#pragma once
// With VELMORA_TEST_DEBUG set, the program's log goes to stderr while the tests run.
#include <QtGlobal>

#include <cstdio>
#include <string>

#include "platform/Log.h"

namespace velmora::testsupport {

inline void logToStderrWhenDebugging() {
    if (!qEnvironmentVariableIsSet("VELMORA_TEST_DEBUG")) return;
    velmora::currentLogLevel = 1;
    velmora::Log::setObserver([](velmora::Log::Category, velmora::LogKind, const std::string& m) {
        fprintf(stderr, "%s\n", m.c_str());
    });
}

} // namespace velmora::testsupport
