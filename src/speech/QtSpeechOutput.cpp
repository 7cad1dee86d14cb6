#include "speech/QtSpeechOutput.h"

#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

#include "platform/Log.h"

namespace velmora {

QtSpeechOutput::QtSpeechOutput(const std::optional<QString>& engine, QObject* parent) : QObject(parent) {
    tts_ = engine ? std::make_unique<QTextToSpeech>(*engine) : std::make_unique<QTextToSpeech>();
    connect(tts_.get(), &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) { onState(int(state)); });
    if (!isAvailable())
        VLOG_INFO(Log::Category::UI, QStringLiteral("[Speech] No speech engine available: ") + tts_->errorString());
}

QtSpeechOutput::~QtSpeechOutput() {
    tts_->disconnect(this);
    tts_->stop();
}

bool QtSpeechOutput::isAvailable() const { return !tts_->engine().isEmpty() && tts_->state() != QTextToSpeech::Error; }

void QtSpeechOutput::speak(const std::vector<notation::SpeechSegment>& sequence, const std::optional<std::string>& preferredVoiceId) {
    if (!isAvailable()) return;
    if (preferredVoiceId) {
        const QString wanted = QString::fromStdString(*preferredVoiceId);
        const QList<QVoice> voices = tts_->availableVoices();
        auto it = std::find_if(voices.begin(), voices.end(), [&](const QVoice& v) { return v.name() == wanted; });
        if (it != voices.end()) tts_->setVoice(*it);
    }
    for (const notation::SpeechSegment& segment : sequence)
        if (!QString::fromStdString(segment.text).trimmed().isEmpty()) queue_.push_back(segment);
    if (!speaking_) sayNext();
}

void QtSpeechOutput::sayNext() {
    if (queue_.empty()) {
        setSpeaking(false);
        return;
    }
    const notation::SpeechSegment segment = queue_.front();
    queue_.pop_front();
    // Segment rates run from 0 to 1 around the voice's own rate at 0.5; the engine's from -1 to 1.
    tts_->setRate(segment.rate ? std::clamp(*segment.rate * 2.0 - 1.0, -1.0, 1.0) : 0.0);
    utteranceStarted_ = false;
    setSpeaking(true);
    tts_->say(QString::fromStdString(segment.text));
}

void QtSpeechOutput::onState(int state) {
    switch (QTextToSpeech::State(state)) {
    case QTextToSpeech::Speaking: utteranceStarted_ = true; break;
    case QTextToSpeech::Ready:
        // A Ready before the segment began belongs to the segment the engine dropped for it.
        if (speaking_ && utteranceStarted_) sayNext();
        break;
    case QTextToSpeech::Error:
        VLOG_ERROR(Log::Category::UI, QStringLiteral("[Speech] ") + tts_->errorString());
        queue_.clear();
        setSpeaking(false);
        break;
    case QTextToSpeech::Paused: break;
    }
}

void QtSpeechOutput::stop() {
    queue_.clear();
    setSpeaking(false);
    tts_->stop();
}

void QtSpeechOutput::setSpeaking(bool speaking) {
    if (speaking == speaking_) return;
    speaking_ = speaking;
    emit speakingChanged();
}

}  // namespace velmora
