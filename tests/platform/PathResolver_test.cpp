#include "platform/Log.h"
#include "platform/PathResolver.h"

#include "TestHome.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::TestHome;

namespace {
class PathResolverTest : public ::testing::Test {
protected:
    void SetUp() override { PathResolver::clearCache(); }
    void TearDown() override { PathResolver::clearCache(); }
    TestHome home;
};
} // namespace

TEST_F(PathResolverTest, ExistingPathMapsToItself) {
    const QString f = home.touch("x/a.pgn");
    EXPECT_EQ(PathResolver::resolveFilePath(f), f);
    EXPECT_EQ(PathResolver::cachedValue(f), f);
}

TEST_F(PathResolverTest, PathFromAnotherHomeIsReRooted) {
    const QString mine = home.touch("Documents/Velmora/Databases/games.pgn");
    home.touch("Downloads/games.pgn");
    EXPECT_EQ(PathResolver::resolveFilePath("/home/other/Documents/Velmora/Databases/games.pgn"), mine)
        << "the databases folder comes before Downloads";
    const QString dl = home.touch("Downloads/only.pgn");
    EXPECT_EQ(PathResolver::resolveFilePath("/Users/x/Desktop/only.pgn"), dl);
}

TEST_F(PathResolverTest, StaleCacheEntryIsResolvedAfresh) {
    const QString first = home.touch("Desktop/t.pgn");
    const QString stored = "/old/machine/t.pgn";
    ASSERT_EQ(PathResolver::resolveFilePath(stored), first);
    QFile::remove(first);
    const QString second = home.touch("Downloads/t.pgn");
    EXPECT_EQ(PathResolver::resolveFilePath(stored), second);
    EXPECT_EQ(PathResolver::cachedValue(stored), second);
}

TEST_F(PathResolverTest, DeepSearchDepthIsThree) {
    const QString two = home.touch("Documents/Chess/a/b/deep.pgn");
    home.touch("Documents/Chess/a/b/c/deeper.pgn");
    EXPECT_EQ(PathResolver::resolveFilePath("/x/deep.pgn"), two);
    EXPECT_FALSE(PathResolver::resolveFilePath("/x/deeper.pgn", false));
    EXPECT_FALSE(PathResolver::cachedValue("/x/deeper.pgn")) << "failures are not cached";
}

TEST_F(PathResolverTest, SearchStopsWhenCancelled) {
    home.touch("Documents/Chess/a/found.pgn");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(PathResolver::resolveFilePath("/x/found.pgn", false, stop.get_token()));
}

TEST_F(PathResolverTest, CacheEvictsFiftyAtOneHundred) {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(PathResolver::resolveFilePath(home.touch(QString("c/%1.pgn").arg(i))));
    EXPECT_EQ(PathResolver::cacheSize(), 100);
    PathResolver::resolveFilePath(home.touch("c/extra.pgn"));
    EXPECT_EQ(PathResolver::cacheSize(), 51);
}

TEST_F(PathResolverTest, WhichUnresolvedPathsAreLogged) {
    const std::pair<QString, bool> cases[] = {
        {home.sub("Documents/Velmora/Videos/clip.MP4"), false},
        {"/home/x/Downloads/game.pgn", true},
        {home.sub("Downloads/game.pgn"), false}, // the test home lies in the temporary folder
        {"/home/someone/Documents/x.pgn", true},
        {"/tmp/x/game.pgn", false},
        {"/private/var/folders/ab/game.pgn", false},
        {"/srv/data/game.pgn", false},
    };
    for (const auto& [path, logged] : cases) EXPECT_EQ(PathResolver::shouldLogUnresolvedPath(path), logged) << path.toStdString();

    std::vector<std::string> errors;
    Log::setObserver([&](Log::Category, LogKind k, const std::string& m) {
        if (k == LogKind::Error) errors.push_back(m);
    });
    Log::setErrorStream([](const std::string&) {});
    const QString missing = "/home/nobody-velmora/Downloads/missing.pgn";
    PathResolver::resolveFilePath(missing);
    PathResolver::resolveFilePath("/home/nobody-velmora/Downloads/missing2.pgn", false);
    Log::setObserver(nullptr);
    Log::setErrorStream(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("[iCloudResolver] Could not resolve path: " + missing.toStdString()), std::string::npos);
}

TEST_F(PathResolverTest, NormalizeForStorage) {
    const QString found = home.touch("Documents/n.pgn");
    EXPECT_EQ(PathResolver::normalizePathForStorage("/gone/n.pgn"), found);
    EXPECT_EQ(PathResolver::normalizePathForStorage("/gone/none.pgn"), "/gone/none.pgn");
}

TEST_F(PathResolverTest, DisplayNames) {
    const std::pair<QString, QString> cases[] = {
        {home.sub("Documents/Velmora/Databases/a.pgn"), QString::fromUtf8("\xF0\x9F\x93\x84 Documents/Velmora/a.pgn")},
        {"/home/x/Documents/Chess/b.pgn", QString::fromUtf8("\xF0\x9F\x93\x84 Documents/b.pgn")},
        {"/home/x/Desktop/c.pgn", QString::fromUtf8("\xF0\x9F\x96\xA5\xEF\xB8\x8F Desktop/c.pgn")},
        {"/home/x/Downloads/d.pgn", QString::fromUtf8("\xE2\xAC\x87\xEF\xB8\x8F Downloads/d.pgn")},
        {"/home/a/Music/x.pgn", "x.pgn"},
    };
    for (const auto& [path, label] : cases) EXPECT_EQ(PathResolver::displayName(path), label) << path.toStdString();
}
