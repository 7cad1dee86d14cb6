#include "browser/FileLoadWatch.h"

#include <mutex>

#include "platform/Log.h"

namespace velmora {

FileLoadWatch::FileLoadWatch(QString name, std::string phase)
    : name_(std::move(name)), started_(FileLoadActivity::Clock::now()), activity_(std::make_shared<FileLoadActivity>())
{
    std::lock_guard g(activity_->lock);
    activity_->phase = std::move(phase);
    activity_->lastProgress = started_;
}

FileLoadWatch::~FileLoadWatch() { stop(); }

bool FileLoadWatch::isStopped() const
{
    std::lock_guard g(activity_->lock);
    return activity_->isStopped;
}

void FileLoadWatch::stop()
{
    std::string phase;
    {
        std::lock_guard g(activity_->lock);
        if (activity_->isStopped) return;
        activity_->isStopped = true;
        phase = activity_->phase;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(FileLoadActivity::Clock::now() - started_).count();
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[FileLoad] ") + name_ + QStringLiteral(" ended after ") +
                                            QString::number(ms) + QStringLiteral(" ms in phase ") +
                                            QString::fromStdString(phase));
}

FileLoadWatch::Snapshot FileLoadWatch::snapshot(FileLoadActivity::Clock::time_point now) const
{
    std::lock_guard g(activity_->lock);
    Snapshot s;
    s.phase = activity_->phase;
    s.elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - started_).count();
    s.idleSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - activity_->lastProgress).count();
    return s;
}

}  // namespace velmora
