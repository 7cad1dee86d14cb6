#include "books/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace velmora {

namespace {

constexpr size_t kBufferSize = 1 << 20;

[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

mode_t currentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) fail("Cannot create a temporary file in " + folder.string());
    tempPath_ = name.data();
    // The new file gets the old file's permissions, or the usual ones for a new file.
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    ::fchmod(fd_, mode);
    buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) discard();
}

void AtomicFileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

void AtomicFileWriter::writeAll(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write " + target_.string());
        }
        done += size_t(n);
    }
}

void AtomicFileWriter::flushBuffer() {
    writeAll(buffer_);
    buffer_.clear();
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) throw std::system_error(EBADF, std::generic_category(), "The file was already written");
    if (bytes.size() >= kBufferSize) {
        flushBuffer();
        writeAll(bytes);
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) flushBuffer();
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) throw std::system_error(EBADF, std::generic_category(), "The file was already written");
    flushBuffer();
    if (::fsync(fd_) != 0) fail("Cannot flush " + target_.string());
    if (::close(fd_) != 0) {
        fd_ = -1;
        fail("Cannot close " + target_.string());
    }
    fd_ = -1;
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) fail("Cannot replace " + target_.string());
    tempPath_.clear();
    committed_ = true;
    // Make the rename itself durable.
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AtomicFileWriter::writeFile(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFileWriter w(target);
    w.write(bytes);
    w.commit();
}

}  // namespace velmora
