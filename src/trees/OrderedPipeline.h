#pragma once
// Runs the bulk tree builds on every core while keeping their observable order: one thread reads
// batches in order, worker threads turn batches into results, and the calling thread consumes the
// results strictly in batch order. An error of a stage reaches the consumer at that batch's turn;
// an error of the consumer (a cancellation) stops every stage.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora {

inline size_t pipelineWorkers() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16); }

template <class Batch, class Result>
void runOrderedPipeline(size_t workers, size_t maxInFlight, const std::function<std::optional<Batch>()>& produce,
                        const std::function<Result(Batch&)>& transform, const std::function<void(Result&)>& consume) {
    struct Slot {
        std::optional<Batch> batch;
        std::optional<Result> result;
        std::exception_ptr error;
        bool taken = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::map<size_t, Slot> pending;
    size_t produced = 0, consumed = 0;
    bool endOfInput = false, stop = false;
    std::exception_ptr inputError;

    std::thread reader([&] {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || produced - consumed < maxInFlight; });
                if (stop) return;
            }
            std::optional<Batch> batch;
            std::exception_ptr error;
            try {
                batch = produce();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (error || !batch) {
                inputError = error;
                endOfInput = true;
                changed.notify_all();
                return;
            }
            pending[produced++].batch = std::move(batch);
            changed.notify_all();
        }
    });

    std::vector<std::thread> pool;
    for (size_t w = 0; w < std::max<size_t>(workers, 1); ++w)
        pool.emplace_back([&] {
            for (;;) {
                size_t index = 0;
                Batch* batch = nullptr;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] {
                        if (stop) return true;
                        for (auto& [i, s] : pending)
                            if (s.batch && !s.taken) return true;
                        return endOfInput;
                    });
                    if (stop) return;
                    for (auto& [i, s] : pending)
                        if (s.batch && !s.taken) {
                            s.taken = true;
                            index = i;
                            batch = &*s.batch;
                            break;
                        }
                    if (!batch) return;  // input ended and nothing is left to take
                }
                std::optional<Result> result;
                std::exception_ptr error;
                try {
                    result = transform(*batch);
                } catch (...) {
                    error = std::current_exception();
                }
                std::lock_guard lock(mutex);
                Slot& s = pending[index];
                s.result = std::move(result);
                s.error = error;
                s.batch.reset();
                changed.notify_all();
            }
        });

    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        reader.join();
        for (auto& t : pool) t.join();
    };

    try {
        for (;;) {
            Slot slot;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    const auto it = pending.find(consumed);
                    if (it != pending.end()) return it->second.result.has_value() || it->second.error != nullptr;
                    return endOfInput && consumed == produced;
                });
                const auto it = pending.find(consumed);
                if (it == pending.end()) break;
                slot = std::move(it->second);
                pending.erase(it);
                ++consumed;
                changed.notify_all();
            }
            if (slot.error) std::rethrow_exception(slot.error);
            consume(*slot.result);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (inputError) std::rethrow_exception(inputError);
}

}  // namespace velmora
