#include "game/GameMedia.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <array>

#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

namespace velmora::GameMediaAssociation {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Whether the cleaned absolute path lies inside the cleaned folder.
bool inside(const QString& path, const QString& folder) {
    const QString root = QDir::cleanPath(folder);
    return !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

}  // namespace

bool isMediaFile(std::string_view path) {
    static constexpr std::array<std::string_view, 15> kExtensions{".m4a", ".mp3", ".wav", ".aac", ".aif",
                                                                   ".aiff", ".caf", ".flac", ".ogg", ".opus",
                                                                   ".mp4", ".m4v", ".mov", ".webm", ".mkv"};
    const std::string l = lower(path);
    return std::any_of(kExtensions.begin(), kExtensions.end(), [&](std::string_view e) { return endsWith(l, e); });
}

std::optional<std::string> headerValue(std::string_view tag, std::string_view pgn) {
    size_t pos = 0;
    bool seenTag = false;
    while (pos < pgn.size()) {
        size_t end = pgn.find('\n', pos);
        if (end == std::string_view::npos) end = pgn.size();
        std::string_view line = pgn.substr(pos, end - pos);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        pos = end + 1;
        if (line.empty()) {
            if (seenTag) break;  // the blank line after the tags
            continue;
        }
        if (line.front() != '[') break;
        seenTag = true;
        std::string_view body = line.substr(1);
        if (body.substr(0, tag.size()) != tag || body.size() <= tag.size() || (body[tag.size()] != ' ' && body[tag.size()] != '\t'))
            continue;
        const size_t open = body.find('"');
        const size_t close = body.rfind('"');
        if (open == std::string_view::npos || close <= open) return std::nullopt;
        std::string value;
        for (size_t i = open + 1; i < close; ++i) {
            if (body[i] == '\\' && i + 1 < close) ++i;
            value.push_back(body[i]);
        }
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> resolveReference(std::string_view reference, const std::string& folder, bool manifest) {
    const std::string ref(reference);
    auto refuse = [&](const char* why) -> std::optional<std::string> {
        VLOG_INFOF(Log::Category::ViewModel, "[MEDIA] Ignoring linked media reference '{}': {}", ref, why);
        return std::nullopt;
    };
    if (ref.empty()) return std::nullopt;
    if (ref.find("://") != std::string::npos || lower(ref).rfind("file:", 0) == 0) return refuse("a URL");
    const bool typeOk = manifest ? endsWith(lower(ref), ".json") : isMediaFile(ref);
    if (!typeOk) return refuse(manifest ? "not a manifest file" : "not a media file");
    const QString given = QString::fromStdString(ref);
    const QString root = QDir::cleanPath(QString::fromStdString(folder));
    const QString path = QDir::cleanPath(QFileInfo(given).isAbsolute() ? given : root + QLatin1Char('/') + given);
    if (!inside(path, root)) return refuse("outside the application folder");
    // A link inside the folder may still point elsewhere.
    const QFileInfo info(path);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        if (!canonicalRoot.isEmpty() && !inside(canonical, canonicalRoot)) return refuse("outside the application folder");
    }
    return path.toStdString();
}

std::optional<std::string> associatedSyncPath(const ChessGame& game, const std::string& folder) {
    if (auto sync = headerValue("VelmoraSync", game.pgn)) {
        auto path = resolveReference(*sync, folder, true);
        if (path && QFileInfo::exists(QString::fromStdString(*path))) return path;
        return std::nullopt;
    }
    auto audio = headerValue("VelmoraAudio", game.pgn);
    if (!audio) return std::nullopt;
    auto media = resolveReference(*audio, folder);
    if (!media) return std::nullopt;
    // The export names the manifest after the whole media file name; a name without the
    // media's extension is read too.
    const QString full = QString::fromStdString(*media) + QStringLiteral(".sync.json");
    if (QFileInfo::exists(full)) return full.toStdString();
    const QFileInfo info(QString::fromStdString(*media));
    const QString candidate = info.dir().filePath(info.completeBaseName() + QStringLiteral(".sync.json"));
    if (!QFileInfo::exists(candidate)) return std::nullopt;
    return candidate.toStdString();
}

std::string defaultFolder() { return (AppFolders::documentsDirectory() + QStringLiteral("/Velmora")).toStdString(); }

}  // namespace velmora::GameMediaAssociation
