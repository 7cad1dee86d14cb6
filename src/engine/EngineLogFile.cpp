#include "engine/EngineLogFile.h"

#include "platform/Log.h"

namespace velmora {

bool EngineLogFile::open(const QString& path, QIODevice::OpenMode mode) {
    close();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(mode)) return false;
    written_ = file->size();
    truncated_ = written_ >= maxBytes;
    file_ = std::move(file);
    return true;
}

bool EngineLogFile::write(std::string_view bytes) {
    if (!file_ || truncated_) return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (written_ + size > maxBytes) {
        truncated_ = true;
        file_->write("[log truncated]\n");
        VLOG_INFO(Log::Category::Engine, "Engine log reached " + std::to_string(maxBytes / (1024 * 1024)) +
                                             " MB; nothing more is written to " + file_->fileName().toStdString());
        return false;
    }
    written_ += size;
    return file_->write(bytes.data(), size) == size;
}

void EngineLogFile::close() {
    if (file_) file_->close();
    file_.reset();
    written_ = 0;
    truncated_ = false;
}

} // namespace velmora
