#pragma once
// Small real media files and manifests for the media tests.
#include <QFile>
#include <QString>
#include <QtEndian>

#include <optional>
#include <string>
#include <vector>

#include "chess/ChessGame.h"
#include "chess/Coding.h"
#include "media/MediaSyncTimeline.h"

namespace velmora::mediatest {

// A mono 16-bit PCM WAV file of silence.
inline bool writeSilentWav(const QString& path, int milliseconds) {
    const quint32 rate = 8000;
    const quint32 samples = rate * quint32(milliseconds) / 1000;
    QByteArray out;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    u32(36 + samples * 2);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(samples * 2);
    out.append(QByteArray(int(samples * 2), '\0'));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

inline JSON cueJSON(const MediaSyncCue& c) {
    JSON j;
    j["ply"] = c.ply;
    j["startTimeSeconds"] = c.startTimeSeconds;
    j["endTimeSeconds"] = c.endTimeSeconds;
    j["fen"] = c.fen;
    if (c.notation) j["notation"] = *c.notation;
    if (c.variationId) j["variationId"] = c.variationId->uuidString();
    return j;
}

inline JSON manifestJSON(const ChessGame& game, const std::string& mediaFileName, const std::vector<MediaSyncCue>& cues) {
    JSON j;
    j["version"] = 1;
    j["mediaFileName"] = mediaFileName;
    j["sourceGame"] = game;
    j["cues"] = JSON::array();
    for (const auto& c : cues) j["cues"].push_back(cueJSON(c));
    return j;
}

inline bool writeText(const QString& path, const std::string& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// Back-to-back cues, one per ply from 0, each `span` seconds long.
inline std::vector<MediaSyncCue> evenCues(int plies, double span) {
    std::vector<MediaSyncCue> cues;
    for (int p = 0; p <= plies; ++p) cues.push_back({p, p * span, (p + 1) * span, "fen", std::nullopt, std::nullopt});
    return cues;
}

}  // namespace velmora::mediatest
