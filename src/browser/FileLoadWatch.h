#pragma once
// The watchdog of one long file load: the load's name, when it began, and the activity record
// that the loader's background work updates (phase and progress marks). stop() ends it and logs
// how long the load took; the load status view reads the record while the load runs.
#include <QString>

#include <chrono>
#include <memory>
#include <string>

#include "dbformat/FileLoadActivity.h"

namespace velmora {

class FileLoadWatch {
public:
    FileLoadWatch(QString name, std::string phase);
    ~FileLoadWatch();
    FileLoadWatch(const FileLoadWatch&) = delete;
    FileLoadWatch& operator=(const FileLoadWatch&) = delete;

    const QString& name() const { return name_; }
    const std::shared_ptr<FileLoadActivity>& activity() const { return activity_; }
    FileLoadActivity::Clock::time_point started() const { return started_; }
    void setPhase(std::string phase) { activity_->setPhase(std::move(phase)); }
    void markProgress() { activity_->markProgress(); }
    // Ends the watch (later calls do nothing) and logs the duration and the last phase.
    void stop();
    bool isStopped() const;

    // What the status view shows, read under the record's lock.
    struct Snapshot {
        std::string phase;
        int64_t elapsedSeconds = 0;
        int64_t idleSeconds = 0;
    };
    Snapshot snapshot(FileLoadActivity::Clock::time_point now = FileLoadActivity::Clock::now()) const;

private:
    QString name_;
    FileLoadActivity::Clock::time_point started_;
    std::shared_ptr<FileLoadActivity> activity_;
};

}  // namespace velmora
