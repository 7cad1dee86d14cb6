#pragma once
// Reading moves aloud: the segments handed to the speech output, the settings that shape them, the
// speech output itself (an interface: a desktop without a speech service has none), and the text
// rules that make notation speakable.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::notation {

struct SpeechSettings {
    bool speakMovesDuringPGNPlayback = true;  // "ui_pgnSpeakMoves"
    double ttsRateAnnotation = 0.5;           // normalised 0 … 1
    double ttsRateText = 0.5;
    bool ttsAutoFormatSAN = true;
    bool ttsSpellAllSquareFiles = false;
    bool ttsIgnoreCodeBlocks = true;
    std::optional<std::string> ttsVoiceIdentifier;
};

struct SpeechSegment {
    std::string text;
    std::optional<double> rate;  // none: the voice's default rate
    friend bool operator==(const SpeechSegment&, const SpeechSegment&) = default;
};

class SpeechService {
public:
    virtual ~SpeechService() = default;
    // Queues one utterance per segment with text, after any speech in progress.
    virtual void speak(const std::vector<SpeechSegment>& sequence, const std::optional<std::string>& preferredVoiceId) = 0;
};

// Notation as words: "Nxf3+" gives "Knight takes f 3 check"; move numbers, castling, promotions,
// mates and the move symbols likewise. Square files spelled ("f" as "F") when asked.
std::string formatAnnotationForSpeech(std::string_view text, bool spellAllSquareFiles);
// Links, "[%…]" commands and brace prefixes removed, fenced code skipped when asked, line breaks
// turned into sentence breaks.
std::string sanitizeForTTS(std::string_view text, bool ignoreCodeBlocks);
// The spoken part of a move's comment: empty unless it holds a verbal judgement ("blunder",
// "best move", …); otherwise the comment without evaluations, commands and engine details.
std::string extractVerbalAnnotation(std::string_view comment);

}  // namespace velmora::notation
