#pragma once
// Watchdog record of one long file load, shared between the loader and its background work.
// The loader's watchdog reads it; readers only set the phase and mark progress.
#include <chrono>
#include <mutex>
#include <string>

namespace velmora {

struct FileLoadActivity {
    using Clock = std::chrono::steady_clock;

    std::mutex lock;
    bool isStopped = false;
    std::string phase;
    Clock::time_point lastProgress = Clock::now();
    bool reportedIdle = false;

    void setPhase(std::string newPhase) {
        std::lock_guard g(lock);
        if (isStopped) return;
        phase = std::move(newPhase);
        lastProgress = Clock::now();
        reportedIdle = false;
    }

    void markProgress() {
        std::lock_guard g(lock);
        if (isStopped) return;
        lastProgress = Clock::now();
        reportedIdle = false;
    }
};

}  // namespace velmora
