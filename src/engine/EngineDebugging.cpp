#include "engine/EngineDebugging.h"

#include <QLoggingCategory>
#include <QString>

#include <cstdio>

#include "platform/Log.h"

namespace velmora {

std::string caseName(EngineDebugMode mode) {
    switch (mode) {
    case EngineDebugMode::off: return "off";
    case EngineDebugMode::assertOnly: return "assertOnly";
    case EngineDebugMode::logOnly: return "logOnly";
    case EngineDebugMode::crash: return "crash";
    case EngineDebugMode::throwing: return "throwing";
    }
    return "off";
}

const EngineDebugConfig& EngineDebugConfig::defaultConfig() {
    static const EngineDebugConfig config;
    return config;
}

struct EngineLogger::Channel {
    QByteArray name; // the category keeps a pointer to it
    QLoggingCategory category;
    explicit Channel(QByteArray n) : name(std::move(n)), category(name.constData()) {}
};

EngineLogger::EngineLogger(const std::string& subsystem, const std::string& category)
    : channel_(std::make_shared<Channel>(QByteArray::fromStdString(subsystem + "." + category))) {}

void EngineLogger::log(const std::string& message) const {
    if (channel_) {
        QMessageLogger(nullptr, 0, nullptr, channel_->category.categoryName()).info("%s", message.c_str());
        return;
    }
    VLOG_DEBUG(Log::Category::Service, "[EngineDebug] " + message);
}

void EngineLogger::error(const std::string& message) const {
    if (channel_) {
        QMessageLogger(nullptr, 0, nullptr, channel_->category.categoryName()).critical("%s", message.c_str());
        return;
    }
    std::fprintf(stderr, "[EngineDebug][ERROR] %s\n", message.c_str());
    std::fflush(stderr);
}

std::vector<std::string> LineFramer::feed(const QByteArray& bytes) {
    buffer_.append(bytes);
    std::vector<std::string> lines;
    qsizetype start = 0;
    while (true) {
        const qsizetype lf = buffer_.indexOf('\n', start);
        if (lf < 0) break;
        qsizetype end = lf;
        if (end > start && buffer_[end - 1] == '\r') --end;
        lines.push_back(QString::fromUtf8(buffer_.constData() + start, end - start).toStdString());
        start = lf + 1;
    }
    buffer_.remove(0, start);
    if (buffer_.size() > maxLength_) buffer_.remove(0, buffer_.size() - maxLength_);
    return lines;
}

std::optional<std::string> LineFramer::leftoverString() const {
    if (buffer_.isEmpty()) return std::nullopt;
    return QString::fromUtf8(buffer_).toStdString();
}

std::string hexdump(const QByteArray& bytes) {
    std::string text;
    char digits[4];
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
        if (i) text += ' ';
        text += digits;
    }
    return text;
}

std::string_view rawValue(IODirection direction) {
    switch (direction) {
    case IODirection::stdinLine: return "stdin";
    case IODirection::stdoutLine: return "stdout";
    case IODirection::stderrLine: return "stderr";
    }
    return "stdin";
}

std::optional<IODirection> ioDirectionFromRaw(std::string_view raw) {
    if (raw == "stdin") return IODirection::stdinLine;
    if (raw == "stdout") return IODirection::stdoutLine;
    if (raw == "stderr") return IODirection::stderrLine;
    return std::nullopt;
}

} // namespace velmora
