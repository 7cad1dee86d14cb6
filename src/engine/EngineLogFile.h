#pragma once
// One engine traffic log file in the EngineLogs folder, with a size cap: a flooding engine writes
// tens of megabytes a second, so past the cap one "[log truncated]" line ends the file.
#include <QFile>
#include <QIODevice>
#include <QString>

#include <memory>
#include <string_view>

namespace velmora {

class EngineLogFile {
public:
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    // Opens the file (appending keeps what it holds and counts it); false when it cannot be opened.
    bool open(const QString& path, QIODevice::OpenMode mode);
    bool isOpen() const { return file_ != nullptr; }
    // Writes the bytes, or the truncation line once the cap would be passed; false when the write
    // failed or the file is already closed to further writes.
    bool write(std::string_view bytes);
    bool isTruncated() const { return truncated_; }
    QString fileName() const { return file_ ? file_->fileName() : QString(); }
    QString errorString() const { return file_ ? file_->errorString() : QString(); }
    void close();

private:
    std::unique_ptr<QFile> file_;
    qint64 written_ = 0;
    bool truncated_ = false;
};

} // namespace velmora
