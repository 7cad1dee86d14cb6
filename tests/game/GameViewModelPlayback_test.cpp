// Automatic playback in virtual time, waiting for speech, linked media, the script recorder and
// the undo of mainline cuts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "game/PlaybackRecorder.h"
#include "pgn/PGNPlayback.h"
#include "platform/Clock.h"

namespace velmora {
namespace {

using namespace gametest;
using namespace std::chrono_literals;

class VirtualTime {
public:
    VirtualTime() { Clock::setInstance(&clock); }
    ~VirtualTime() { Clock::setInstance(nullptr); }
    ManualClock clock;
};

struct FakeSpeech : GameSpeechState {
    bool speaking = false;
    bool isSpeaking() const override { return speaking; }
};

struct FakePlayer : GameMediaPlayer {
    std::vector<std::string> calls;
    void playLinkedMedia(const std::string& path, int ply, const std::optional<Uuid>& line) override {
        calls.push_back(path + "@" + std::to_string(ply) + (line ? "+line" : ""));
    }
    void pause() override { calls.push_back("pause"); }
};

ChessGame gameWith(const std::string& tags, const std::string& movetext) {
    ChessGame g;
    g.pgn = "[Event \"t\"]\n" + tags + "\n" + movetext;
    return g;
}

TEST(GamePlayback, StepsWithTheDelayAndEndsAtTheLastPly) {
    VirtualTime time;
    InMemoryGameAppState app;
    FakeSpeech speech;
    app.speech = &speech;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    vm.loadForPlayback(gameWith("", "1. e4 e5 2. Nf3 Nc6 *"));
    vm.setPlaybackDelay(0);  // means half a second
    vm.togglePlay();
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(vm.currentPly(), 1);
    time.clock.advance(499ms);
    EXPECT_EQ(vm.currentPly(), 1);
    time.clock.advance(1ms);
    EXPECT_EQ(vm.currentPly(), 2);

    // While speech runs the next step waits for it, then for the delay.
    vm.setWaitForSpeechDuringPlayback(true);
    speech.speaking = true;
    time.clock.advance(500ms);
    EXPECT_EQ(vm.currentPly(), 3);
    time.clock.advance(2000ms);
    EXPECT_EQ(vm.currentPly(), 3);
    speech.speaking = false;
    time.clock.advance(100ms);
    EXPECT_EQ(vm.currentPly(), 3);
    time.clock.advance(500ms);
    EXPECT_EQ(vm.currentPly(), 4);
    time.clock.advance(500ms);
    EXPECT_FALSE(vm.isPlaying());  // the end of the line

    // Started on the last ply it ends at once; a jump from elsewhere stops it.
    vm.togglePlay();
    time.clock.advance(1ms);
    EXPECT_FALSE(vm.isPlaying());
    vm.jumpTo(0);
    vm.togglePlay();
    EXPECT_EQ(vm.currentPly(), 1);
    vm.jumpTo(3);
    EXPECT_FALSE(vm.isPlaying());
    time.clock.advance(5000ms);
    EXPECT_EQ(vm.currentPly(), 3);
    // And the play control stops it too.
    vm.jumpTo(0);
    vm.togglePlay();
    vm.togglePlay();
    EXPECT_FALSE(vm.isPlaying());
    time.clock.advance(5000ms);
    EXPECT_EQ(vm.currentPly(), 1);
}

TEST(GamePlayback, LinkedMediaOnlyFromTheApplicationFolder) {
    VirtualTime time;
    QTemporaryDir folder, elsewhere;
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Videos")));
    for (const char* name : {"Videos/game.m4a", "Videos/game.sync.json", "Videos/other.json", "Videos/tool.sh"})
        ASSERT_TRUE(touch(folder.filePath(QString::fromLatin1(name))));
    ASSERT_TRUE(touch(elsewhere.filePath(QStringLiteral("far.m4a"))));
    ASSERT_TRUE(touch(elsewhere.filePath(QStringLiteral("far.sync.json"))));
    const std::string far = elsewhere.filePath(QStringLiteral("far.m4a")).toStdString();
    const std::string inside = folder.filePath(QStringLiteral("Videos/game.m4a")).toStdString();

    const struct {
        const char* name;
        std::string tags;
        bool media;
    } cases[] = {
        {"a relative media file with its manifest beside it", "[VelmoraAudio \"Videos/game.m4a\"]\n", true},
        {"an absolute path inside the folder, manifest named", "[VelmoraAudio \"" + inside + "\"]\n[VelmoraSync \"Videos/other.json\"]\n", true},
        {"the manifest missing", "[VelmoraAudio \"Videos/game.m4a\"]\n[VelmoraSync \"Videos/none.json\"]\n", false},
        {"a path out of the folder", "[VelmoraAudio \"../" + elsewhere.path().section('/', -1).toStdString() + "/far.m4a\"]\n", false},
        {"an absolute path elsewhere", "[VelmoraAudio \"" + far + "\"]\n", false},
        {"a URL", "[VelmoraAudio \"https://example.invalid/game.m4a\"]\n", false},
        {"not a media file", "[VelmoraAudio \"Videos/tool.sh\"]\n", false},
        {"a manifest that is no manifest file", "[VelmoraAudio \"Videos/game.m4a\"]\n[VelmoraSync \"Videos/tool.sh\"]\n", false},
        {"no tag", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryGameAppState app;
        FakePlayer player;
        app.player = &player;
        GameViewModel vm(&app);
        vm.setOpeningLookup([](const auto&) { return std::nullopt; });
        vm.setMediaFolder(folder.path().toStdString());
        vm.loadForPlayback(gameWith(c.tags, "1. e4 e5 2. Nf3 *"));
        vm.jumpTo(1);
        vm.togglePlay();
        EXPECT_TRUE(vm.isPlaying());
        EXPECT_EQ(player.calls.size(), c.media ? 1u : 0u);
        if (c.media) {
            EXPECT_EQ(player.calls[0], inside + "@1");
            vm.jumpTo(2);  // the media drives the board: a jump does not stop it
            EXPECT_TRUE(vm.isPlaying());
            vm.togglePlay();
            EXPECT_EQ(player.calls.back(), "pause");
        } else {
            EXPECT_EQ(vm.currentPly(), 2);  // the internal loop took the first step
        }
        vm.stopPlay();
    }

    // Loaded media belongs to the shown game by id or, failing that, by the same text.
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    vm.setMediaFolder(folder.path().toStdString());
    const ChessGame game = gameWith("[VelmoraAudio \"Videos/game.m4a\"]\n", "1. e4 *");
    vm.loadForPlayback(game);
    MediaSyncManifest manifest;
    manifest.sourceGame.pgn = vm.currentGame()->pgn;
    EXPECT_TRUE(vm.associatedMediaMatchesCurrentGame(manifest, inside));
    manifest.sourceGame.pgn = "other";
    EXPECT_FALSE(vm.associatedMediaMatchesCurrentGame(manifest, inside));
    manifest.sourceGame.id = game.id;
    EXPECT_TRUE(vm.associatedMediaMatchesCurrentGame(manifest, inside));
    EXPECT_FALSE(vm.associatedMediaMatchesCurrentGame(manifest, far));
    EXPECT_FALSE(vm.associatedMediaMatchesCurrentGame(std::nullopt, inside));
}

TEST(GameRecorder, TheScriptFileByteForByte) {
    NotificationCenter center;
    PlaybackRecorder recorder(center);
    recorder.stop();  // idle: nothing
    recorder.start();
    recorder.start();  // running: nothing
    center.post(QString::fromLatin1(NotificationName::playbackRecordEvent),
                QVariantMap{{"type", "move"}, {"from", "e2"}, {"to", "e4"}});
    center.post(QString::fromLatin1(NotificationName::chessGameChanged), QVariantMap{{"action", "previousMove"}});
    center.post(QString::fromLatin1(NotificationName::chessGameChanged), QVariantMap{{"action", "pasteFEN"}});
    center.post(QString::fromLatin1(NotificationName::chessGameChanged), QVariantMap{{"action", "unknown"}});
    center.post(QString::fromLatin1(NotificationName::workspaceShowPane), QVariantMap{{"paneId", "analysis"}});
    center.post(QString::fromLatin1(NotificationName::workspaceTogglePane), QVariantMap{{"paneId", "tree"}});
    center.post(QString::fromLatin1(NotificationName::chessEngineStatusChanged), QVariantMap{{"action", "startAnalysis"}});
    center.post(QString::fromLatin1(NotificationName::chessBoardFlipped), QString("ignored"));
    center.post(QString::fromLatin1(NotificationName::playbackRecordEvent), QString("not a dictionary"));
    center.post(QString::fromLatin1(NotificationName::playbackRecordEvent), QVariantMap{{"type", "move"}, {"from", 1}, {"to", "e4"}});
    EXPECT_EQ(recorder.recordedLines().size(), 1);  // handled on a later turn
    QCoreApplication::processEvents();
    // Handled after the stop: nothing more.
    center.post(QString::fromLatin1(NotificationName::chessGameChanged), QVariantMap{{"action", "nextMove"}});
    recorder.stop();
    QCoreApplication::processEvents();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::optional<QString> chosen = dir.filePath(QStringLiteral("session"));
    recorder.saveRecordingDialog(QStringLiteral("session.playback"), [&](const QString& suggested) {
        EXPECT_EQ(suggested, QStringLiteral("session.playback"));
        return chosen;
    });
    QFile file(dir.filePath(QStringLiteral("session.playback")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(),
              "STARTTIME\nMOVE e2 e4\nPREV\nNOTE PASTE_FEN (clipboard)\nTOGGLE_PANE analysis\nTOGGLE_PANE tree\n"
              "ANALYSIS START\nFLIP toggle\n");
    recorder.saveRecordingDialog(QStringLiteral("session.playback"), [](const QString&) { return std::nullopt; });
    EXPECT_FALSE(recorder.saveRecording(dir.filePath(QStringLiteral("missing/x.playback"))));
}

TEST(GameRecorder, AWrittenMoveIsRecordedAFollowedOneIsNot) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    PlaybackRecorder recorder(center);
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5"});
    vm.jumpTo(0);
    recorder.start();
    play(vm, {"e2e4", "g8f6"});  // follows e4, writes Nf6 as a line
    QCoreApplication::processEvents();
    recorder.stop();
    EXPECT_EQ(recorder.recordedLines(), QStringList({"STARTTIME", "MOVE g8 f6"}));
}

TEST(GameDeletion, CutsUndoAndRedo) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    app.scratch.pgn = "[Event \"kept\"]\n\n*";
    play(vm, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"});
    vm.jumpTo(4);
    play(vm, {"e2e4"});  // a root line at ply 5
    vm.setActiveVariation(std::nullopt);
    vm.jumpTo(8);
    play(vm, {"e2e4"});  // a root line at ply 9
    vm.setActiveVariation(std::nullopt);
    vm.jumpTo(4);
    EXPECT_EQ(vm.truncateEditableMainline(10), 0);
    EXPECT_FALSE(vm.deletionUndoAvailable());
    EXPECT_EQ(vm.deleteMovesAfterCurrentPly(), 6);
    EXPECT_EQ(vm.mainlineMoves().size(), 4u);
    ASSERT_EQ(vm.variations().size(), 1u);
    EXPECT_EQ(vm.variations()[0].startPly, 5);
    EXPECT_EQ(vm.currentPly(), 4);
    EXPECT_TRUE(vm.deletionUndoAvailable());
    EXPECT_EQ(vm.truncateEditableMainline(2), 2);
    EXPECT_TRUE(vm.undoLastDeletion());
    EXPECT_EQ(vm.mainlineMoves().size(), 4u);
    EXPECT_TRUE(vm.undoLastDeletion());
    EXPECT_EQ(vm.mainlineMoves().size(), 10u);
    EXPECT_EQ(vm.variations().size(), 2u);
    EXPECT_FALSE(vm.deletionUndoAvailable());
    EXPECT_TRUE(vm.redoLastDeletion());
    EXPECT_EQ(vm.mainlineMoves().size(), 4u);
    EXPECT_EQ(vm.truncateEditableMainline(0), 4);  // a new cut empties the redo stack
    EXPECT_FALSE(vm.deletionRedoAvailable());
    EXPECT_FALSE(vm.redoLastDeletion());
    // The scratch text lost every move and kept its tags.
    EXPECT_EQ(PGNPlayback::mainlineSAN(app.scratch.pgn).size(), 0u);
    EXPECT_NE(app.scratch.pgn.find("[Event \"kept\"]"), std::string::npos);
    EXPECT_TRUE(vm.undoLastDeletion());
    EXPECT_EQ(PGNPlayback::mainlineSAN(app.scratch.pgn).size(), 4u);
}

}  // namespace
}  // namespace velmora
