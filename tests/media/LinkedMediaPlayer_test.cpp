// The media player on real WAV files through the platform's media backend: loading, length,
// position and the end of playback, and the board following the manifest's cues through the
// game model's play control.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <vector>

#include "MediaTestSupport.h"
#include "game/GameViewModel.h"
#include "game/InMemoryGameHosts.h"
#include "media/LinkedMediaPlayer.h"

namespace velmora {
namespace {

using namespace mediatest;

// Runs the event loop until the predicate holds; false when the media never got there.
template <typename Predicate>
bool pumpUntil(Predicate&& done, int limitMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

TEST(LinkedMediaPlayer, PlaysAWavFileToItsEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeSilentWav(path, 1200));

    LinkedMediaPlayer player;
    QSignalSpy playing(&player, &LinkedMediaPlayer::isPlayingChanged);
    EXPECT_FALSE(player.isPlaying());
    player.play();  // nothing loaded: nothing happens
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(playing.count(), 0);

    player.load(path.toStdString());
    EXPECT_EQ(player.currentPath(), path.toStdString());
    EXPECT_FALSE(player.syncTimeline());  // no manifest beside it
    ASSERT_TRUE(pumpUntil([&] { return player.duration() > 0 || player.errorMessage(); }));
    ASSERT_FALSE(player.errorMessage()) << player.errorMessage()->toStdString();
    EXPECT_NEAR(player.duration(), 1.2, 0.01);
    EXPECT_FALSE(player.isPlaying());

    std::vector<double> times;
    QObject::connect(&player, &LinkedMediaPlayer::currentTimeChanged, [&] { times.push_back(player.currentTime()); });
    player.play();
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(pumpUntil([&] { return !player.isPlaying(); }));
    EXPECT_FALSE(player.errorMessage());
    // The position moved forward only and stays at the end.
    ASSERT_FALSE(times.empty());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NEAR(player.currentTime(), player.duration(), 1e-9);
    EXPECT_EQ(playing.count(), 2);  // on, then off at the end
}

TEST(LinkedMediaPlayer, SeeksStayWithinTheMedia) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeSilentWav(path, 1000));
    LinkedMediaPlayer player;
    player.load(path.toStdString());
    ASSERT_TRUE(pumpUntil([&] { return player.duration() > 0 || player.errorMessage(); }));
    ASSERT_FALSE(player.errorMessage());
    const struct {
        double to;
        double expected;
    } cases[] = {{0.4, 0.4}, {-3, 0}, {50, 1.0}, {std::numeric_limits<double>::infinity(), 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        player.seek(c.to);
        EXPECT_NEAR(player.currentTime(), c.expected, 1e-9);
    }
}

TEST(LinkedMediaPlayer, MediaThatDoesNotPlayIsReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("broken.wav"));
    ASSERT_TRUE(writeText(path, std::string(4096, 'x')));
    LinkedMediaPlayer player;
    QSignalSpy errors(&player, &LinkedMediaPlayer::errorOccurred);
    player.load(path.toStdString());
    player.play();
    ASSERT_TRUE(pumpUntil([&] { return player.errorMessage().has_value(); }));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(player.isPlaying());
}

// A game linked to a WAV file in the application folder, with a manifest of one cue per ply.
struct LinkedGame {
    QTemporaryDir folder;
    InMemoryGameAppState app;
    std::unique_ptr<LinkedMediaPlayer> player;
    std::unique_ptr<GameViewModel> vm;
    std::string media;
    std::vector<int> plies;  // shown by the board, in order

    // `sourceGame`: the manifest's copy of the game; none: the game on the board.
    explicit LinkedGame(double cueSeconds = 0.3, bool withManifest = true, std::optional<ChessGame> sourceGame = std::nullopt) {
        EXPECT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("game.wav"));
        media = path.toStdString();
        EXPECT_TRUE(writeSilentWav(path, int(5 * cueSeconds * 1000)));
        vm = std::make_unique<GameViewModel>(&app);
        vm->setOpeningLookup([](const auto&) { return std::nullopt; });
        vm->setMediaFolder(folder.path().toStdString());
        player = std::make_unique<LinkedMediaPlayer>([this] { return vm.get(); });
        app.player = player.get();
        ChessGame game;
        game.pgn = "[Event \"t\"]\n[VelmoraAudio \"game.wav\"]\n\n1. e4 e5 2. Nf3 Nc6 *";
        vm->loadForPlayback(game);
        const std::string manifest = manifestJSON(sourceGame.value_or(*vm->currentGame()), "game.wav", evenCues(4, cueSeconds)).dump();
        // Without a manifest the game model plays by itself; an empty one still links the media.
        EXPECT_TRUE(writeText(path + QStringLiteral(".sync.json"), withManifest ? manifest : std::string("{}")));
        QObject::connect(vm.get(), &GameViewModel::currentPlyChanged, [this] { plies.push_back(vm->currentPly()); });
    }
    ~LinkedGame() {
        app.player = nullptr;
        player.reset();
    }
};

TEST(LinkedMediaPlayer, TheBoardFollowsTheCuesAndThePlayControlEndsWithTheMedia) {
    LinkedGame g;
    g.vm->togglePlay();
    EXPECT_TRUE(g.vm->isPlaying());
    EXPECT_EQ(g.vm->playbackSource(), GameViewModel::PlaybackSource::linkedMedia);
    EXPECT_TRUE(g.player->isPlaying());
    ASSERT_TRUE(g.player->syncTimeline());

    ASSERT_TRUE(pumpUntil([&] { return !g.player->isPlaying(); }));
    ASSERT_FALSE(g.player->errorMessage()) << g.player->errorMessage()->toStdString();
    // The board went forward along the cues to the last one; the play control stopped with it.
    EXPECT_EQ(g.vm->currentPly(), 4);
    EXPECT_TRUE(std::is_sorted(g.plies.begin(), g.plies.end()));
    EXPECT_FALSE(g.vm->isPlaying());
    EXPECT_FALSE(g.vm->playbackSource());
}

TEST(LinkedMediaPlayer, AManifestOfAnotherGameRecordLoadsThatGameAndStillDrivesThePlayControl) {
    ChessGame exported;  // the game as it was exported: another record, before the media was linked
    exported.pgn = "[Event \"t\"]\n\n1. e4 e5 2. Nf3 Nc6 *";
    LinkedGame g(0.3, true, exported);
    g.vm->togglePlay();
    ASSERT_TRUE(g.vm->currentGame());
    EXPECT_EQ(g.vm->currentGame()->id, exported.id);
    EXPECT_TRUE(g.player->isPlaying());
    EXPECT_TRUE(g.vm->isPlaying());
    EXPECT_EQ(g.vm->playbackSource(), GameViewModel::PlaybackSource::linkedMedia);
    ASSERT_TRUE(pumpUntil([&] { return !g.player->isPlaying(); }));
    EXPECT_EQ(g.vm->currentPly(), 4);
    EXPECT_FALSE(g.vm->isPlaying());
}

TEST(LinkedMediaPlayer, StartsAtTheCueOfTheShownPlyAndThePlayControlPausesIt) {
    LinkedGame g(2.0);  // long cues: the board stays on ply 2 while the test looks
    g.vm->jumpTo(2);
    g.plies.clear();
    g.vm->togglePlay();
    EXPECT_TRUE(g.vm->isPlaying());
    EXPECT_TRUE(g.player->isPlaying());
    EXPECT_EQ(g.vm->currentPly(), 2);
    // The board went to the manifest's start and straight to the cue, never through ply 1.
    EXPECT_EQ(g.plies, (std::vector<int>{0, 2}));
    EXPECT_NEAR(g.player->currentTime(), 4.0, 0.002);
    ASSERT_TRUE(pumpUntil([&] { return g.player->currentTime() > 4.05 || g.player->errorMessage(); }));
    ASSERT_FALSE(g.player->errorMessage());

    g.vm->togglePlay();
    EXPECT_FALSE(g.player->isPlaying());
    EXPECT_FALSE(g.vm->isPlaying());
    EXPECT_EQ(g.vm->currentPly(), 2);
}

TEST(LinkedMediaPlayer, AMoveOnTheBoardStandsUntilTheNextCue) {
    LinkedGame g(1.0);
    g.vm->jumpTo(2);
    g.vm->togglePlay();
    ASSERT_EQ(g.vm->currentPly(), 2);
    g.vm->jumpTo(0);  // the user steps back while the media plays
    EXPECT_TRUE(g.vm->isPlaying());
    ASSERT_TRUE(pumpUntil([&] { return g.vm->currentPly() != 0 || !g.player->isPlaying(); }));
    EXPECT_EQ(g.vm->currentPly(), 3);
    g.vm->togglePlay();
}

TEST(LinkedMediaPlayer, DamagedManifestPlaysTheMediaWithoutMovingTheBoard) {
    LinkedGame g(0.2, false);
    g.vm->jumpTo(3);
    g.plies.clear();
    g.vm->togglePlay();
    EXPECT_TRUE(g.player->isPlaying());
    EXPECT_FALSE(g.player->syncTimeline());
    ASSERT_TRUE(pumpUntil([&] { return !g.player->isPlaying(); }));
    EXPECT_TRUE(g.plies.empty());
    EXPECT_EQ(g.vm->currentPly(), 3);
    EXPECT_FALSE(g.vm->isPlaying());
}

}  // namespace
}  // namespace velmora
