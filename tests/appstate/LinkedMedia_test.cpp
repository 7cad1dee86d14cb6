// The store hands the game model its player of linked media: the standard services make the Qt
// player, and a game linked to a recording in the application folder plays through it with the
// board following the recording. Speech, where it is built, is one output for both its users.
#include <QDir>
#include <QtEndian>

#include "AppStateTestSupport.h"
#include "chess/Coding.h"
#include "game/GameMedia.h"
#include "game/GameViewModel.h"
#include "media/LinkedMediaPlayer.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Half a second of silence, mono 16-bit PCM.
bool writeSilentWav(const QString& path) {
    const quint32 samples = 4000;
    QByteArray out("RIFF");
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    u32(36 + samples * 2);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.append("data");
    u32(samples * 2);
    out.append(QByteArray(int(samples * 2), '\0'));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

TEST(LinkedMedia, TheStoreHandsOutOnePlayerWhenTheServicesMakeOne) {
    StoreHarness h;
    {
        AppState bare(h.dependencies());
        EXPECT_EQ(bare.videoPlayer(), nullptr);
    }
    AppState::Dependencies d = h.dependencies();
    d.services.makeGameMediaPlayer = AppStateServices::standard().makeGameMediaPlayer;
    AppState state(d);
    GameMediaPlayer* player = state.videoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(dynamic_cast<LinkedMediaPlayer*>(player), nullptr);
    EXPECT_EQ(state.videoPlayer(), player);
}

TEST(LinkedMedia, ALinkedGamePlaysThroughTheStoresPlayer) {
    StoreHarness h;
    AppState::Dependencies d = h.dependencies();
    d.services.makeGameMediaPlayer = AppStateServices::standard().makeGameMediaPlayer;
    AppState state(d);

    const QString folder = QString::fromStdString(GameMediaAssociation::defaultFolder());
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Audio")));
    const QString media = folder + QStringLiteral("/Audio/lesson.wav");
    ASSERT_TRUE(writeSilentWav(media));

    GameViewModel& vm = state.gameViewModel();
    ChessGame game;
    game.pgn = "[Event \"Lesson\"]\n[VelmoraAudio \"Audio/lesson.wav\"]\n\n1. d4 d5 2. c4 *";
    vm.loadForPlayback(game);
    JSON manifest;
    manifest["version"] = 1;
    manifest["mediaFileName"] = "lesson.wav";
    manifest["sourceGame"] = *vm.currentGame();
    manifest["cues"] = JSON::array();
    for (int ply = 0; ply <= 3; ++ply)
        manifest["cues"].push_back({{"ply", ply}, {"startTimeSeconds", ply * 0.125}, {"endTimeSeconds", (ply + 1) * 0.125}, {"fen", ""}});
    QFile file(media + QStringLiteral(".sync.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(manifest.dump()));
    file.close();

    vm.togglePlay();
    auto* player = dynamic_cast<LinkedMediaPlayer*>(state.videoPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(vm.playbackSource(), GameViewModel::PlaybackSource::linkedMedia);
    EXPECT_EQ(player->currentPath(), media.toStdString());
    ASSERT_TRUE(pumpUntil([&] { return !player->isPlaying(); }, 20000));
    EXPECT_FALSE(player->errorMessage());
    EXPECT_EQ(vm.currentPly(), 3);
    EXPECT_FALSE(vm.isPlaying());
    QDir(folder + QStringLiteral("/Audio")).removeRecursively();
}

TEST(Speech, OneOutputWhereSpeechIsBuiltNoneElsewhere) {
    StoreHarness h;
    AppState state(h.dependencies());
#if VELMORA_HAS_SPEECH
    ASSERT_NE(state.speechState(), nullptr);
    EXPECT_EQ(dynamic_cast<QObject*>(state.speechService()), dynamic_cast<QObject*>(state.speechState()));
    EXPECT_FALSE(state.speechState()->isSpeaking());
#else
    EXPECT_EQ(state.speechState(), nullptr);
    EXPECT_EQ(state.speechService(), nullptr);
#endif
}

}  // namespace
