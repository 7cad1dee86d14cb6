#pragma once
// Splits [0, n) into chunks and runs them on the thread pool, the calling thread included, and
// waits for all of them. Small ranges run on the calling thread alone.
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velmora {

template <class F>
void parallelChunks(size_t n, size_t minChunk, F&& body)
{
    if (n == 0) return;
    const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
    size_t chunks = std::min(threads * 4, (n + minChunk - 1) / minChunk);
    if (chunks <= 1) {
        body(size_t(0), n);
        return;
    }
    const size_t step = (n + chunks - 1) / chunks;
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t b = 0; b < n; b += step) ranges.emplace_back(b, std::min(n, b + step));
    QtConcurrent::blockingMap(ranges, [&body](const std::pair<size_t, size_t>& r) { body(r.first, r.second); });
}

}  // namespace velmora
