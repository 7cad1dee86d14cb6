#pragma once
// Threads for work that one call spreads over every core: the calling thread works too, and
// workers that wake late find nothing left instead of holding the call up.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool pool;
        return pool;
    }

    // body(i) for every i in [0, count), on the workers and the calling thread; returns once every
    // index is done. Workers that wake late find nothing left; a worker the system leaves without
    // a processor while it holds an index does hold the call up (see post()).
    void parallelFor(std::int64_t count, const std::function<void(std::int64_t)>& body) {
        if (count <= 0) return;
        if (count == 1 || threads_.empty()) {
            for (std::int64_t i = 0; i < count; ++i) body(i);
            return;
        }
        auto job = std::make_shared<Job>();
        job->body = body;
        job->count = count;
        {
            std::lock_guard lock(mutex_);
            current_ = job;
            ++generation_;
        }
        wake_.notify_all();
        run(*job);
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done.load() == job->count; });
    }

    // Hands body(0) ... body(helpers - 1) to the workers and returns at once; nothing waits for
    // them. The body must own (or share) everything it touches.
    void post(std::int64_t helpers, std::function<void(std::int64_t)> body) {
        if (helpers <= 0 || threads_.empty()) return;
        auto job = std::make_shared<Job>();
        job->body = std::move(body);
        job->count = helpers;
        {
            std::lock_guard lock(mutex_);
            current_ = job;
            ++generation_;
        }
        wake_.notify_all();
    }

    int threadCount() const { return int(threads_.size()) + 1; }

    // The helpers worth waking for a short job: the processors the rest of the machine leaves
    // idle (by its load average), at most the pool's workers. On a busy machine a helper only
    // takes time slices from the thread that asked.
    int idleHelpers() const {
        double load = 0;
        if (getloadavg(&load, 1) != 1) return int(threads_.size());
        const int idle = int(std::thread::hardware_concurrency()) - int(load + 0.999);
        return std::clamp(idle, 0, int(threads_.size()));
    }

private:
    struct Job {
        std::function<void(std::int64_t)> body;
        std::int64_t count = 0;
        std::atomic<std::int64_t> next{0};
        std::atomic<std::int64_t> done{0};
        std::mutex mutex;
        std::condition_variable finished;
    };

    WorkerPool() {
        unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        // VELMORA_SEARCH_THREADS caps the threads (single-core figures, a shared machine).
        if (const char* cap = std::getenv("VELMORA_SEARCH_THREADS"); cap && std::atoi(cap) > 0)
            hardware = std::min(hardware, unsigned(std::atoi(cap)));
        for (unsigned i = 1; i < hardware; ++i) threads_.emplace_back([this](std::stop_token stop) { loop(stop); });
    }
    ~WorkerPool() {
        for (auto& t : threads_) t.request_stop();
        wake_.notify_all();
    }

    static void run(Job& job) {
        for (;;) {
            const std::int64_t i = job.next.fetch_add(1);
            if (i >= job.count) return;
            job.body(i);
            if (job.done.fetch_add(1) + 1 == job.count) {
                std::lock_guard lock(job.mutex);
                job.finished.notify_all();
            }
        }
    }

    void loop(std::stop_token stop) {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, stop, [&] { return generation_ != seen; });
                if (stop.stop_requested()) return;
                seen = generation_;
                job = current_;
            }
            if (job) run(*job);
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::shared_ptr<Job> current_;
    std::uint64_t generation_ = 0;
    std::vector<std::jthread> threads_;
};

}  // namespace velmora
