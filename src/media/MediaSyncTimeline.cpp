#include "media/MediaSyncTimeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "chess/Coding.h"

namespace velmora {

namespace {

constexpr double kBoundaryTolerance = 0.0005;

const JSON& required(const JSON& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw DecodingError(DecodingError::Kind::keyNotFound, std::string("no \"") + key + "\"");
    return *it;
}

const JSON* optionalValue(const JSON& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void expect(bool ok, const char* key) {
    if (!ok) throw DecodingError(DecodingError::Kind::typeMismatch, std::string("wrong type of \"") + key + "\"");
}

MediaSyncCue decodeCue(const JSON& j) {
    expect(j.is_object(), "cues");
    MediaSyncCue cue;
    const JSON& ply = required(j, "ply");
    expect(ply.is_number_integer(), "ply");
    cue.ply = ply.get<int>();
    const JSON& start = required(j, "startTimeSeconds");
    expect(start.is_number(), "startTimeSeconds");
    cue.startTimeSeconds = start.get<double>();
    const JSON& end = required(j, "endTimeSeconds");
    expect(end.is_number(), "endTimeSeconds");
    cue.endTimeSeconds = end.get<double>();
    const JSON& fen = required(j, "fen");
    expect(fen.is_string(), "fen");
    cue.fen = fen.get<std::string>();
    if (const JSON* notation = optionalValue(j, "notation")) {
        expect(notation->is_string(), "notation");
        cue.notation = notation->get<std::string>();
    }
    if (const JSON* id = optionalValue(j, "variationId")) {
        expect(id->is_string(), "variationId");
        cue.variationId = Uuid::fromString(id->get<std::string>());
        if (!cue.variationId) throw DecodingError(DecodingError::Kind::dataCorrupted, "variationId is no UUID");
    }
    return cue;
}

std::optional<MediaSyncTimeline> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return MediaSyncTimeline::decode(file.readAll().toStdString());
}

}  // namespace

std::optional<MediaSyncCue> MediaSyncTimeline::cueAt(double seconds) const {
    if (cues.empty()) return std::nullopt;
    const double t = std::isnan(seconds) || seconds < 0 ? 0 : seconds;
    for (const MediaSyncCue& cue : cues) {
        if (t + kBoundaryTolerance < cue.startTimeSeconds) break;
        if (t <= cue.endTimeSeconds + kBoundaryTolerance) return cue;
    }
    return t < cues.front().startTimeSeconds ? cues.front() : cues.back();
}

std::optional<MediaSyncCue> MediaSyncTimeline::cueForPly(int ply, const std::optional<Uuid>& variationId) const {
    if (variationId)
        for (const MediaSyncCue& cue : cues)
            if (cue.ply == ply && cue.variationId == variationId) return cue;
    for (const MediaSyncCue& cue : cues)
        if (cue.ply == ply) return cue;
    return std::nullopt;
}

std::optional<MediaSyncTimeline> MediaSyncTimeline::decode(const std::string& json) {
    try {
        const JSON j = JSON::parse(json);
        expect(j.is_object(), "manifest");
        MediaSyncTimeline timeline;
        const JSON& version = required(j, "version");
        expect(version.is_number_integer(), "version");
        timeline.manifest.version = version.get<int>();
        const JSON& name = required(j, "mediaFileName");
        expect(name.is_string(), "mediaFileName");
        timeline.manifest.mediaFileName = name.get<std::string>();
        const JSON& game = required(j, "sourceGame");
        expect(game.is_object(), "sourceGame");
        timeline.manifest.sourceGame = game.get<ChessGame>();
        const JSON& cues = required(j, "cues");
        expect(cues.is_array(), "cues");
        timeline.cues.reserve(cues.size());
        for (const JSON& cue : cues) timeline.cues.push_back(decodeCue(cue));
        return timeline;
    } catch (const std::exception&) {
        // JSON that does not parse, a required key missing or of another type: no manifest.
        return std::nullopt;
    }
}

std::optional<MediaSyncTimeline> MediaSyncTimeline::readBeside(const std::string& mediaPath) {
    const QString media = QString::fromStdString(mediaPath);
    if (auto timeline = readFile(media + QStringLiteral(".sync.json"))) return timeline;
    // The game's own lookup names the manifest after the media without its extension.
    const QFileInfo info(media);
    return readFile(info.dir().filePath(info.completeBaseName() + QStringLiteral(".sync.json")));
}

}  // namespace velmora
