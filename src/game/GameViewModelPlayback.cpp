// Automatic playback through the followed line, or media linked to the game driving the board.
#include <QDir>
#include <QFileInfo>
#include <QPointer>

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
    // A new loop number retires any loop still sleeping.
    auto loop = runPlaybackLoop(++playGeneration_);
    Q_UNUSED(loop);
}

QCoro::Task<> GameViewModel::runPlaybackLoop(std::uint64_t generation) {
    QPointer<GameViewModel> self(this);
    while (self && generation == playGeneration_ && isPlaying_) {
        refreshTotalPly();
        if (currentPly_ >= totalPly_) break;
        // Only the loop's own step may jump without stopping it; a jump from elsewhere stops it.
        suppressStopOnJump_ = true;
        stepForward();
        suppressStopOnJump_ = false;
        const auto delay = std::chrono::milliseconds(playbackDelay_ > 0 ? qint64(playbackDelay_ * 1000) : 500);
        if (speakMovesDuringPlayback_ && waitForSpeechDuringPlayback_) {
            for (;;) {
                GameAppState* state = appState();
                GameSpeechState* speech = state ? state->speechState() : nullptr;
                if (!speech || !speech->isSpeaking() || !isPlaying_) break;
                co_await Clock::sleep(std::chrono::milliseconds(100), this);
                if (!self || generation != playGeneration_) co_return;
            }
        }
        co_await Clock::sleep(delay, this);
        if (!self || generation != playGeneration_) co_return;
    }
    if (!self || generation != playGeneration_) co_return;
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
