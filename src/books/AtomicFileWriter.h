#pragma once
// Writes a file atomically: the bytes go to a new temporary file in the target's folder, which is
// flushed to disk and then renamed over the target. Until commit() the target is untouched; a
// writer destroyed without a commit removes its temporary file. Failures throw std::system_error.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Buffered; large writes go straight through.
    void write(std::string_view bytes);
    void commit();

    // Writes a whole file in one go.
    static void writeFile(const std::filesystem::path& target, std::string_view bytes);

private:
    void flushBuffer();
    void writeAll(std::string_view bytes);
    void discard();

    std::filesystem::path target_;
    std::string tempPath_;
    int fd_ = -1;
    std::string buffer_;
    bool committed_ = false;
};

}  // namespace velmora
