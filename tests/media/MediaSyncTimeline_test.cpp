// The sync manifest's lookups by time and by ply, and which manifest files read.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "MediaTestSupport.h"

namespace velmora {
namespace {

using namespace mediatest;

MediaSyncCue cue(int ply, double start, double end, std::optional<Uuid> line = std::nullopt) {
    return {ply, start, end, "fen", std::nullopt, line};
}

TEST(MediaSyncTimeline, CueAtTime) {
    MediaSyncTimeline even;
    even.cues = {cue(0, 0, 2.5), cue(1, 2.5, 5.0), cue(2, 5.0, 7.5)};
    MediaSyncTimeline gap;
    gap.cues = {cue(0, 1.0, 2.0), cue(1, 3.0, 4.0), cue(2, 4.0, 5.0)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        const MediaSyncTimeline* timeline;
        double time;
        std::optional<double> start;  // of the cue found; none: no cue
    } cases[] = {
        {"start", &even, 0, 0},
        {"negative time counts as 0", &even, -3, 0},
        {"not a number counts as 0", &even, nan, 0},
        {"inside the second cue", &even, 3.0, 2.5},
        {"a shared boundary keeps the earlier cue", &even, 2.5, 0},
        {"within the tolerance past it", &even, 2.5004, 0},
        {"just past the tolerance", &even, 2.5006, 2.5},
        {"after the end: the last cue", &even, 9.0, 5.0},
        {"before the first cue: the first cue", &gap, 0.2, 1.0},
        {"inside a gap: the last cue of the list", &gap, 2.6, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = c.timeline->cueAt(c.time);
        ASSERT_EQ(found.has_value(), c.start.has_value());
        if (found) {
            EXPECT_EQ(found->startTimeSeconds, *c.start);
        }
    }
    EXPECT_FALSE(MediaSyncTimeline{}.cueAt(1.0));
    EXPECT_FALSE(MediaSyncTimeline{}.cueForPly(0, std::nullopt));
}

TEST(MediaSyncTimeline, CueForPlyPrefersTheLineThenAnyLine) {
    const Uuid side = Uuid::random(), other = Uuid::random();
    MediaSyncTimeline t;
    t.cues = {cue(2, 0, 1), cue(3, 1, 2, side), cue(3, 2, 3), cue(4, 3, 4), cue(3, 4, 5, other)};
    const struct {
        const char* name;
        int ply;
        std::optional<Uuid> line;
        std::optional<double> start;
    } cases[] = {
        {"no line: the first cue of the ply, a side line's", 3, std::nullopt, 1},
        {"that line", 3, side, 1},
        {"a later line's own cue", 3, other, 4},
        {"a line with no cue there: the first cue of the ply", 4, side, 3},
        {"no cue of the ply", 9, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = t.cueForPly(c.ply, c.line);
        ASSERT_EQ(found.has_value(), c.start.has_value());
        if (found) {
            EXPECT_EQ(found->startTimeSeconds, *c.start);
        }
    }
}

TEST(MediaSyncTimeline, Decoding) {
    ChessGame game;
    game.pgn = "[Event \"t\"]\n\n1. e4 *";
    const Uuid line = Uuid::random();
    MediaSyncCue full = cue(1, 0.5, 1.0, line);
    full.notation = "e4";
    const JSON good = manifestJSON(game, "game.wav", {cue(0, 0, 0.5), full});

    const auto read = MediaSyncTimeline::decode(good.dump());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->manifest.mediaFileName, "game.wav");
    EXPECT_EQ(read->manifest.sourceGame.id, game.id);
    EXPECT_EQ(read->manifest.sourceGame.pgn, game.pgn);
    ASSERT_EQ(read->cues.size(), 2u);
    EXPECT_EQ(read->cues[0], cue(0, 0, 0.5));
    EXPECT_EQ(read->cues[1], full);

    auto with = [&](auto edit) {
        JSON j = good;
        edit(j);
        return MediaSyncTimeline::decode(j.dump()).has_value();
    };
    const struct {
        const char* name;
        bool reads;
        std::function<void(JSON&)> edit;
    } cases[] = {
        {"another version", true, [](JSON& j) { j["version"] = 2; }},
        {"unknown keys", true, [](JSON& j) { j["extra"] = "x"; j["cues"][0]["extra"] = 1; }},
        {"optional keys holding null", true, [](JSON& j) { j["cues"][0]["notation"] = nullptr; j["cues"][0]["variationId"] = nullptr; }},
        {"no cues", false, [](JSON& j) { j.erase("cues"); }},
        {"no source game", false, [](JSON& j) { j.erase("sourceGame"); }},
        {"a version in text", false, [](JSON& j) { j["version"] = "1"; }},
        {"a ply that is no integer", false, [](JSON& j) { j["cues"][0]["ply"] = 1.5; }},
        {"a cue without fen", false, [](JSON& j) { j["cues"][0].erase("fen"); }},
        {"a time in text", false, [](JSON& j) { j["cues"][1]["startTimeSeconds"] = "0.5"; }},
        {"a line id that is no UUID", false, [](JSON& j) { j["cues"][1]["variationId"] = "line-1"; }},
        {"cues that are no list", false, [](JSON& j) { j["cues"] = JSON::object(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(with(c.edit), c.reads);
    }
    EXPECT_FALSE(MediaSyncTimeline::decode("{\"version\": 1,"));
    EXPECT_FALSE(MediaSyncTimeline::decode("[]"));
}

TEST(MediaSyncTimeline, ManifestBesideTheMedia) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ChessGame game;
    game.pgn = "1. e4 *";
    const std::string media = dir.filePath(QStringLiteral("game.wav")).toStdString();
    ASSERT_TRUE(writeSilentWav(dir.filePath(QStringLiteral("game.wav")), 10));
    EXPECT_FALSE(MediaSyncTimeline::readBeside(media));
    // The game's link finds the manifest by the same two names, in the same order.
    ChessGame linked;
    linked.pgn = "[VelmoraAudio \"game.wav\"]\n\n1. e4 *";
    const std::string folder = dir.path().toStdString();
    EXPECT_FALSE(GameMediaAssociation::associatedSyncPath(linked, folder));

    // The name without the media's extension is read when it is the only one.
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("game.sync.json")), manifestJSON(game, "short", {}).dump()));
    ASSERT_TRUE(MediaSyncTimeline::readBeside(media));
    EXPECT_EQ(MediaSyncTimeline::readBeside(media)->manifest.mediaFileName, "short");
    EXPECT_EQ(GameMediaAssociation::associatedSyncPath(linked, folder), media.substr(0, media.size() - 4) + ".sync.json");

    // The full media name with ".sync.json" appended wins.
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("game.wav.sync.json")), manifestJSON(game, "full", {}).dump()));
    EXPECT_EQ(MediaSyncTimeline::readBeside(media)->manifest.mediaFileName, "full");
    EXPECT_EQ(GameMediaAssociation::associatedSyncPath(linked, folder), media + ".sync.json");

    // A damaged manifest under the full name does not hide the other one.
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("game.wav.sync.json")), "{ not json"));
    EXPECT_EQ(MediaSyncTimeline::readBeside(media)->manifest.mediaFileName, "short");
}

}  // namespace
}  // namespace velmora
