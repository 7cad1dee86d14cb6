#include "dbformat/BinaryWriteSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "dbformat/WriteTemporary.h"

namespace velmora {

namespace {

[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

BinaryWriteSession::BinaryWriteSession(const std::filesystem::path& url) : url_(url), target_(writeTarget(url))
{
    // The target's folder may hold the remains of a write that was killed; they go first.
    removeStaleWriteTemporaries(target_);
    WriteTemporary temp = createWriteTemporary(target_);
    fd_ = temp.fd;
    temp_ = std::move(temp.path);
    buffer_.reserve(kBufferSize);
    append(std::vector<uint8_t>(BinaryDatabaseHeader::kBlockSize, 0));
}

void BinaryWriteSession::append(const uint8_t* p, size_t n)
{
    if (buffer_.size() + n > kBufferSize) flush();
    if (n >= kBufferSize) {
        settle();
        writeAll(p, n);
        handedOver_ += n;
        return;
    }
    buffer_.insert(buffer_.end(), p, p + n);
}

void BinaryWriteSession::flush()
{
    if (buffer_.empty()) return;
    settle();
    if (!writer_.joinable())
        writer_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [&] { return busy_ || closing_; });
                if (!busy_) return;
                lock.unlock();
                std::exception_ptr failure;
                try {
                    writeAll(writing_.data(), writing_.size());
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                if (failure) error_ = failure;
                busy_ = false;
                wake_.notify_all();
            }
        });
    std::lock_guard lock(mutex_);
    std::swap(writing_, buffer_);
    buffer_.clear();
    handedOver_ += writing_.size();
    busy_ = true;
    wake_.notify_all();
}

void BinaryWriteSession::settle()
{
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return !busy_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void BinaryWriteSession::stopWriter() noexcept
{
    if (!writer_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !busy_; });
        closing_ = true;
        wake_.notify_all();
    }
    writer_.join();
}

void BinaryWriteSession::commit(const BinaryDatabaseHeader& header)
{
    flush();
    settle();
    stopWriter();
    const auto bytes = header.encode();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno("Cannot write the database header");
        }
        done += size_t(n);
    }
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd_, mode);
    if (::fsync(fd_) != 0) throwErrno("Cannot flush the database to disk");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throwErrno("Cannot close the database file");
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno("Cannot replace " + target_.string());
    temp_.clear();
    const auto folder = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void BinaryWriteSession::abandon() noexcept
{
    stopWriter();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void BinaryWriteSession::writeAll(const uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throwErrno("Cannot write the database file");
        }
        if (w == 0) {
            errno = ENOSPC;
            throwErrno("Cannot write the database file");
        }
        p += w;
        n -= size_t(w);
    }
}

}  // namespace velmora
