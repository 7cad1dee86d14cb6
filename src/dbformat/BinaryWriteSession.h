#pragma once
// One write of a ".vmrdb" file: a temporary file beside the target (the header block zeroed at
// first), buffered writes with every result checked, then the header, a flush to disk and the
// rename over the target. Destroyed or abandoned before commit(), it leaves the target untouched.
// Full buffers are written by a thread of the session's own while the next one fills, so the
// caller's thread does not wait for the system's copies; a write error comes back from the next
// flush() or commit().
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbformat/BinaryDatabaseHeader.h"

namespace velmora {

class BinaryWriteSession {
public:
    static constexpr size_t kBufferSize = size_t{1} << 20;

    // Throws std::system_error when the temporary file cannot be made.
    explicit BinaryWriteSession(const std::filesystem::path& url);
    ~BinaryWriteSession() { abandon(); }
    BinaryWriteSession(const BinaryWriteSession&) = delete;
    BinaryWriteSession& operator=(const BinaryWriteSession&) = delete;

    uint64_t position() const { return handedOver_ + buffer_.size(); }

    void append(const uint8_t* p, size_t n);
    void append(const std::vector<uint8_t>& v) { append(v.data(), v.size()); }
    void appendUInt32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        append(b, 4);
    }

    // Hands the buffered bytes to the writing thread.
    void flush();
    // Header at the front, data on disk, then the temporary file takes the target's place.
    void commit(const BinaryDatabaseHeader& header);
    // Closes and removes the temporary file; the target is never touched.
    void abandon() noexcept;

    const std::filesystem::path& url() const { return url_; }
    // The file the write replaces (through a symbolic link: its target).
    const std::filesystem::path& target() const { return target_; }

private:
    void writeAll(const uint8_t* p, size_t n);
    // Waits until the writing thread is idle; rethrows its error.
    void settle();
    void stopWriter() noexcept;

    std::filesystem::path url_;
    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;  // being filled
    uint64_t handedOver_ = 0;      // bytes before buffer_

    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<uint8_t> writing_;  // owned by the writer while `busy_`
    bool busy_ = false;
    bool closing_ = false;
    std::exception_ptr error_;
};

}  // namespace velmora
