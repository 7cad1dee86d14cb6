#pragma once
// Reading moves aloud through the desktop's speech service (Qt Text-to-Speech). The segments of a
// request are spoken one after another, after anything still being spoken: the service itself
// drops what it is saying when given new text.
#include <QObject>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/GameHosts.h"
#include "notation/SpeechText.h"

class QTextToSpeech;

namespace velmora {

class QtSpeechOutput : public QObject, public notation::SpeechService, public GameSpeechState {
    Q_OBJECT

public:
    // The desktop's default speech engine; `engine` names another one.
    explicit QtSpeechOutput(const std::optional<QString>& engine = std::nullopt, QObject* parent = nullptr);
    ~QtSpeechOutput() override;

    // A voice that the engine does not offer leaves the current voice. Without a working engine
    // nothing is said and nothing waits.
    void speak(const std::vector<notation::SpeechSegment>& sequence, const std::optional<std::string>& preferredVoiceId) override;
    // True from a request until its last segment has been spoken (or the engine failed).
    bool isSpeaking() const override { return speaking_; }
    // Drops what is queued and stops the current segment.
    void stop();
    // An engine is loaded and not in error.
    bool isAvailable() const;

signals:
    void speakingChanged();

private:
    void sayNext();
    void setSpeaking(bool speaking);
    void onState(int state);

    std::unique_ptr<QTextToSpeech> tts_;
    std::deque<notation::SpeechSegment> queue_;
    bool speaking_ = false;
    bool utteranceStarted_ = false;  // the engine has begun the segment last handed over
};

}  // namespace velmora
