// Automatic playback through the followed line, or media linked to the game driving the board.
#include <QDir>
#include <QFileInfo>

#include "game/GameViewModel.h"
#include "platform/Clock.h"

namespace velmora {

void GameViewModel::togglePlay() {
    if (isPlaying_) {
        if (playbackSource_ == PlaybackSource::linkedMedia)
            if (GameAppState* state = appState())
                if (GameMediaPlayer* player = state->videoPlayer()) player->pause();
        stopPlay();
        return;
    }
    if (!startLinkedMediaPlaybackIfAvailable()) startPlay();
}

void GameViewModel::startPlay() {
    if (isPlaying_) return;
    playbackSource_ = PlaybackSource::internalSequence;
    setIsPlaying(true);
    // A new loop number retires any loop still waiting.
    playbackStep(++playGeneration_);
}

void GameViewModel::playbackStep(std::uint64_t generation) {
    if (generation != playGeneration_ || !isPlaying_) return;
    refreshTotalPly();
    if (currentPly_ >= totalPly_) {
        finishPlayback();
        return;
    }
    // Only the loop's own step may jump without stopping it; a jump from elsewhere stops it.
    suppressStopOnJump_ = true;
    stepForward();
    suppressStopOnJump_ = false;
    playbackWait(generation);
}

void GameViewModel::playbackWait(std::uint64_t generation) {
    if (generation != playGeneration_ || !isPlaying_) return;
    GameAppState* state = appState();
    GameSpeechState* speech = state ? state->speechState() : nullptr;
    if (speakMovesDuringPlayback_ && waitForSpeechDuringPlayback_ && speech && speech->isSpeaking()) {
        Clock::instance().singleShot(std::chrono::milliseconds(100), this, [this, generation] { playbackWait(generation); });
        return;
    }
    const auto delay = std::chrono::milliseconds(playbackDelay_ > 0 ? qint64(playbackDelay_ * 1000) : 500);
    Clock::instance().singleShot(delay, this, [this, generation] { playbackStep(generation); });
}

void GameViewModel::finishPlayback() {
    setIsPlaying(false);
    if (playbackSource_ == PlaybackSource::internalSequence) playbackSource_.reset();
}

void GameViewModel::stopPlay() {
    setIsPlaying(false);
    if (playbackSource_ == PlaybackSource::internalSequence) {
        ++playGeneration_;  // the sleeping loop ends when it wakes
        suppressStopOnJump_ = false;
        playbackSource_.reset();
    }
}

void GameViewModel::setLinkedMediaPlaying(bool playing) {
    if (playing) {
        ++playGeneration_;  // no internal loop runs beside the media
        playbackSource_ = PlaybackSource::linkedMedia;
        setIsPlaying(true);
        return;
    }
    playbackSource_.reset();
    setIsPlaying(false);
}

std::optional<ChessGame> GameViewModel::gameForMedia() const {
    if (currentGame_) return currentGame_;
    if (const GameAppState* state = appState()) return state->effectiveDisplayedGame();
    return std::nullopt;
}

bool GameViewModel::startLinkedMediaPlaybackIfAvailable() {
    GameAppState* state = appState();
    if (!state) return false;
    const std::optional<ChessGame> game = gameForMedia();
    if (!game) return false;
    const std::string folder = mediaFolder_.value_or(GameMediaAssociation::defaultFolder());
    const std::optional<std::string> reference = GameMediaAssociation::headerValue("VelmoraAudio", game->pgn);
    if (!reference) return false;
    const std::optional<std::string> media = GameMediaAssociation::resolveReference(*reference, folder);
    if (!media) return false;
    const std::optional<std::string> sync = GameMediaAssociation::associatedSyncPath(*game, folder);
    if (!sync || !QFileInfo::exists(QString::fromStdString(*media)) || !QFileInfo::exists(QString::fromStdString(*sync)))
        return false;
    GameMediaPlayer* player = state->videoPlayer();
    if (!player) return false;
    ++playGeneration_;  // no internal loop runs beside the media
    playbackSource_ = PlaybackSource::linkedMedia;
    setIsPlaying(true);
    player->playLinkedMedia(*media, currentPly_, activeVariationId_);
    return true;
}

bool GameViewModel::associatedMediaMatchesCurrentGame(const std::optional<MediaSyncManifest>& manifest,
                                                      const std::optional<std::string>& mediaPath) const {
    if (!manifest || !mediaPath) return false;
    const std::optional<ChessGame> game = gameForMedia();
    if (!game) return false;
    const std::optional<std::string> reference = GameMediaAssociation::headerValue("VelmoraAudio", game->pgn);
    if (!reference) return false;
    const std::optional<std::string> media =
        GameMediaAssociation::resolveReference(*reference, mediaFolder_.value_or(GameMediaAssociation::defaultFolder()));
    if (!media) return false;
    if (QDir::cleanPath(QString::fromStdString(*media)) != QDir::cleanPath(QString::fromStdString(*mediaPath)))
        return false;
    return manifest->sourceGame.id == game->id || manifest->sourceGame.pgn == game->pgn;
}

}  // namespace velmora
