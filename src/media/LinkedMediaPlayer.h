#pragma once
// The application's media player for recordings linked to a game: plays a local audio or video
// file and, when a sync manifest lies beside it, keeps the board at the move being heard. The
// player's play state is mirrored into the board's play control, so that control shows and stops
// the media. Qt Multimedia stays inside the source file.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/GameHosts.h"
#include "media/MediaSyncTimeline.h"

namespace velmora {

class GameViewModel;

class LinkedMediaPlayer : public QObject, public GameMediaPlayer {
    Q_OBJECT

public:
    // `gameModel` reaches the board's game model; it may give null (no board yet, or gone), and
    // then playback runs without touching the board.
    explicit LinkedMediaPlayer(std::function<GameViewModel*()> gameModel = {}, QObject* parent = nullptr);
    ~LinkedMediaPlayer() override;

    // GameMediaPlayer: loads the media unless it is loaded already, seeks to the cue of the ply
    // (and line) when the manifest has one, else keeps the position and puts the board at its cue,
    // and plays.
    void playLinkedMedia(const std::string& mediaPath, int startAtPly, const std::optional<Uuid>& variationId) override;
    void pause() override;

    // Loads a local media file with its manifest (the board goes to the start of the manifest's
    // game); paused at the start.
    void load(const std::string& mediaPath);
    // Plays the loaded media; nothing without media.
    void play();
    // Moves to a time in seconds, kept within the media; a time that is not finite is ignored.
    // Before the length is known the seek waits for it.
    void seek(double seconds);

    bool isPlaying() const { return isPlaying_; }
    double currentTime() const { return currentTime_; }
    // Seconds; 0 while not yet known.
    double duration() const { return duration_; }
    const std::optional<std::string>& currentPath() const { return currentPath_; }
    const std::optional<MediaSyncTimeline>& syncTimeline() const { return timeline_; }
    // The reason the last media could not be played; cleared by the next load.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

signals:
    void isPlayingChanged();
    void currentTimeChanged();
    void durationChanged();
    void errorOccurred(const QString& message);

private:
    struct Backend;

    void loadManifest(const std::string& mediaPath);
    void prepareBoard();
    void syncBoardToCurrentTime();
    void mirrorIntoGame();
    void setPlaying(bool playing);
    void setCurrentTime(double seconds);
    void applyPendingSeek();
    void onPosition(qint64 ms);
    void onDuration(qint64 ms);
    void onEnd();
    void onError(const QString& message);

    std::function<GameViewModel*()> gameModel_;
    std::unique_ptr<Backend> backend_;
    bool isPlaying_ = false;
    double currentTime_ = 0;
    double duration_ = 0;
    std::optional<std::string> currentPath_;
    std::optional<MediaSyncTimeline> timeline_;
    std::optional<int> lastSyncedPly_;
    std::optional<Uuid> lastSyncedVariationId_;
    std::optional<double> pendingSeek_;
    std::optional<QString> errorMessage_;
    bool startedByBoard_ = false;  // through playLinkedMedia, since the media was loaded
};

}  // namespace velmora
