#include "media/LinkedMediaPlayer.h"

#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "game/GameViewModel.h"
#include "platform/Log.h"

namespace velmora {

struct LinkedMediaPlayer::Backend {
    QAudioOutput output;
    QMediaPlayer player;
    Backend() { player.setAudioOutput(&output); }
};

namespace {

QString fileName(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

constexpr double kPastCueStart = 0.001;

bool samePath(const std::string& a, const std::string& b) {
    return QDir::cleanPath(QString::fromStdString(a)) == QDir::cleanPath(QString::fromStdString(b));
}

}  // namespace

LinkedMediaPlayer::LinkedMediaPlayer(std::function<GameViewModel*()> gameModel, QObject* parent)
    : QObject(parent), gameModel_(std::move(gameModel)), backend_(std::make_unique<Backend>()) {
    QMediaPlayer& p = backend_->player;
    connect(&p, &QMediaPlayer::positionChanged, this, &LinkedMediaPlayer::onPosition);
    connect(&p, &QMediaPlayer::durationChanged, this, &LinkedMediaPlayer::onDuration);
    connect(&p, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) onEnd();
        // Media that cannot seek plays from where it is, and the board follows that.
        else if (status == QMediaPlayer::BufferedMedia && !backend_->player.isSeekable()) pendingSeek_.reset();
    });
    connect(&p, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable) applyPendingSeek();
    });
    connect(&p, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError) onError(text.isEmpty() ? QStringLiteral("the media cannot be played") : text);
    });
}

LinkedMediaPlayer::~LinkedMediaPlayer() {
    // The player's last signals must not reach the board while the owner is being torn down.
    backend_->player.disconnect(this);
    backend_->player.stop();
}

void LinkedMediaPlayer::load(const std::string& mediaPath) {
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[Video] Load URL: ") + fileName(mediaPath));
    currentPath_ = mediaPath;
    startedByBoard_ = false;
    errorMessage_.reset();
    pendingSeek_.reset();
    loadManifest(mediaPath);
    backend_->player.setSource(QUrl::fromLocalFile(QString::fromStdString(mediaPath)));
    backend_->player.pause();
    setPlaying(false);
    mirrorIntoGame();
}

void LinkedMediaPlayer::loadManifest(const std::string& mediaPath) {
    timeline_ = MediaSyncTimeline::readBeside(mediaPath);
    lastSyncedPly_.reset();
    lastSyncedVariationId_.reset();
    if (!timeline_) return;
    prepareBoard();
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[Video] Loaded sync manifest for ") + fileName(mediaPath));
}

void LinkedMediaPlayer::prepareBoard() {
    GameViewModel* model = gameModel_ ? gameModel_() : nullptr;
    if (!model || !timeline_) return;
    const ChessGame& source = timeline_->manifest.sourceGame;
    const std::optional<ChessGame>& current = model->currentGame();
    if (!current || current->id != source.id || current->pgn != source.pgn) model->loadForPlayback(source);
    model->setActiveVariation(std::nullopt);
    model->jumpTo(0);
}

void LinkedMediaPlayer::playLinkedMedia(const std::string& mediaPath, int startAtPly, const std::optional<Uuid>& variationId) {
    if (!currentPath_ || !samePath(*currentPath_, mediaPath)) load(mediaPath);
    else if (!timeline_) loadManifest(mediaPath);
    startedByBoard_ = true;
    if (timeline_)
        if (const std::optional<MediaSyncCue> cue = timeline_->cueForPly(startAtPly, variationId)) {
            // Just past the start: at the start itself the cue ending there is still the one shown.
            seek(cue->startTimeSeconds + kPastCueStart);
            play();
            return;
        }
    syncBoardToCurrentTime();
    play();
}

void LinkedMediaPlayer::play() {
    if (!currentPath_) return;
    backend_->player.play();
    setPlaying(true);
    mirrorIntoGame();
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[Video] Play at rate 1.0"));
}

void LinkedMediaPlayer::pause() {
    backend_->player.pause();
    setPlaying(false);
    mirrorIntoGame();
    VLOG_DEBUGF(Log::Category::UI, "[Video] Pause at {}s", currentTime_);
}

void LinkedMediaPlayer::seek(double seconds) {
    if (!std::isfinite(seconds)) return;
    const double target = duration_ > 0 ? std::min(std::max(seconds, 0.0), duration_) : std::max(seconds, 0.0);
    if (!backend_->player.isSeekable()) {
        // The backend drops a seek before the media is ready for it: it is made once it is.
        pendingSeek_ = target;
    } else {
        backend_->player.setPosition(qint64(std::llround(target * 1000)));
    }
    setCurrentTime(target);
    syncBoardToCurrentTime();
}

void LinkedMediaPlayer::applyPendingSeek() {
    if (!pendingSeek_ || !backend_->player.isSeekable()) return;
    const double target = duration_ > 0 ? std::min(*pendingSeek_, duration_) : *pendingSeek_;
    pendingSeek_.reset();
    backend_->player.setPosition(qint64(std::llround(target * 1000)));
    setCurrentTime(target);
}

void LinkedMediaPlayer::onPosition(qint64 ms) {
    if (pendingSeek_) return;  // the backend still reports the start, not the requested time
    if (duration_ <= 0 && backend_->player.duration() > 0) onDuration(backend_->player.duration());
    setCurrentTime(double(ms) / 1000.0);
    syncBoardToCurrentTime();
}

void LinkedMediaPlayer::onDuration(qint64 ms) {
    const double seconds = ms > 0 ? double(ms) / 1000.0 : 0.0;
    if (seconds != duration_) {
        duration_ = seconds;
        emit durationChanged();
    }
    applyPendingSeek();
}

void LinkedMediaPlayer::onEnd() {
    // The position stays at the end and the board at the last cue; nothing rewinds.
    if (duration_ > 0) setCurrentTime(duration_);
    syncBoardToCurrentTime();
    setPlaying(false);
    mirrorIntoGame();
}

void LinkedMediaPlayer::onError(const QString& message) {
    VLOG_ERROR(Log::Category::UI, QStringLiteral("[Video] Cannot play ") + (currentPath_ ? fileName(*currentPath_) : QString()) +
                                        QStringLiteral(": ") + message);
    errorMessage_ = message;
    pendingSeek_.reset();
    backend_->player.stop();
    setPlaying(false);
    mirrorIntoGame();
    emit errorOccurred(message);
}

void LinkedMediaPlayer::syncBoardToCurrentTime() {
    if (!timeline_) return;
    const std::optional<MediaSyncCue> cue = timeline_->cueAt(currentTime_);
    if (!cue) return;
    GameViewModel* model = gameModel_ ? gameModel_() : nullptr;
    if (!model) return;
    // The board moves only when the cue changes, so a move the user makes while the media plays
    // stands until the next cue.
    if (lastSyncedPly_ == cue->ply && lastSyncedVariationId_ == cue->variationId) return;
    std::optional<GameViewModel::VariationLine> line;
    if (cue->variationId)
        for (const auto& candidate : model->variations())
            if (candidate.id == *cue->variationId) line = candidate;
    model->setActiveVariation(line);
    model->jumpTo(cue->ply);
    lastSyncedPly_ = cue->ply;
    lastSyncedVariationId_ = cue->variationId;
}

void LinkedMediaPlayer::mirrorIntoGame() {
    GameViewModel* model = gameModel_ ? gameModel_() : nullptr;
    if (!model) return;
    const std::optional<MediaSyncManifest> manifest = timeline_ ? std::optional(timeline_->manifest) : std::nullopt;
    // Media the board's play control started stays its playback even when the manifest's game,
    // loaded in its place, does not name the media.
    if (startedByBoard_ || model->playbackSource() == GameViewModel::PlaybackSource::linkedMedia ||
        model->associatedMediaMatchesCurrentGame(manifest, currentPath_))
        model->setLinkedMediaPlaying(isPlaying_);
}

void LinkedMediaPlayer::setPlaying(bool playing) {
    if (playing == isPlaying_) return;
    isPlaying_ = playing;
    emit isPlayingChanged();
}

void LinkedMediaPlayer::setCurrentTime(double seconds) {
    if (seconds == currentTime_) return;
    currentTime_ = seconds;
    emit currentTimeChanged();
}

}  // namespace velmora
