#pragma once
// Recording what the user does on the board and in the workspace as a plain-text script (one
// action per line, saved as a ".playback" file), and the records of a script replay.
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "chess/ChessTypes.h"
#include "platform/NotificationCenter.h"

namespace velmora {

class GameAppState;
class GameViewModel;

// ----- board actions -----

enum class FlipOrientation { white, black, toggle };
// "white", "black", "toggle".
const char* rawValue(FlipOrientation orientation);
// Exactly "white", "black" or "toggle" (letter case included); anything else gives none.
std::optional<FlipOrientation> flipOrientationFromRaw(std::string_view raw);

// One of the application's board actions.
struct ChessAction {
    enum class Kind { gotoPly, move, flip, togglePane, pasteFEN, note, first, previous, next, last, analysisStart, analysisStop, copyFEN };
    Kind kind = Kind::first;
    int ply = 0;                                        // gotoPly
    ChessSquare from, to;                               // move
    FlipOrientation orientation = FlipOrientation::toggle;  // flip
    std::string text;                                   // togglePane (pane id), pasteFEN (FEN), note

    static ChessAction gotoPly(int ply) { return {Kind::gotoPly, ply, {}, {}, FlipOrientation::toggle, {}}; }
    static ChessAction move(ChessSquare from, ChessSquare to) { return {Kind::move, 0, from, to, FlipOrientation::toggle, {}}; }
    static ChessAction flip(FlipOrientation o) { return {Kind::flip, 0, {}, {}, o, {}}; }
    static ChessAction togglePane(std::string id) { return {Kind::togglePane, 0, {}, {}, FlipOrientation::toggle, std::move(id)}; }
    static ChessAction pasteFEN(std::string fen) { return {Kind::pasteFEN, 0, {}, {}, FlipOrientation::toggle, std::move(fen)}; }
    static ChessAction note(std::string t) { return {Kind::note, 0, {}, {}, FlipOrientation::toggle, std::move(t)}; }
    static ChessAction simple(Kind kind) { return {kind, 0, {}, {}, FlipOrientation::toggle, {}}; }
    friend bool operator==(const ChessAction&, const ChessAction&) = default;
};

// The objects an action works on.
struct ActionContext {
    GameAppState* appState = nullptr;
    GameViewModel* gameViewModel = nullptr;
};

// ----- replay records -----

struct PlaybackCommand {
    enum class Kind { wait, startTime, waitAfter, say, note, action };
    Kind kind = Kind::wait;
    double seconds = 0;                 // wait, waitAfter
    std::optional<std::string> label;   // startTime, waitAfter
    std::string text;                   // say, note
    std::optional<ChessAction> action;  // action
    friend bool operator==(const PlaybackCommand&, const PlaybackCommand&) = default;
};

// Labelled instants of the monotonic clock (milliseconds).
struct TimingClock {
    std::map<std::string, std::int64_t> labels;
};

struct PlaybackRunner {
    ActionContext context;
    std::vector<PlaybackCommand> commands;
    bool continueOnError = false;
    bool isPaused = false;
    bool isStopped = false;
    TimingClock clock;
};

struct PlaybackService {
    bool isRunning = false;
    bool isPaused = false;
    int currentLine = 0;
    std::optional<std::string> lastError;
    std::optional<PlaybackRunner> runner;
};

// ----- the recorder -----

// Listens to the notifications the board, the game model and the workspace post anyway and keeps
// one script line per action; changes nothing in the game.
class PlaybackRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    static PlaybackRecorder& shared();
    explicit PlaybackRecorder(NotificationCenter& center = NotificationCenter::defaultCenter(), QObject* parent = nullptr);
    ~PlaybackRecorder() override;

    bool isRecording() const { return isRecording_; }
    const QStringList& recordedLines() const { return recordedLines_; }

    // Begins a recording with the line "STARTTIME" (nothing when one runs).
    void start();
    // Ends it; the lines stay until the next start.
    void stop();
    // Writes the lines (each ended by a line feed, UTF-8) atomically; false, logged, on failure.
    bool saveRecording(const QString& path);
    // Asks for a file through the save panel the caller supplies ("session.playback" suggested)
    // and writes the lines there; a cancelled panel does nothing.
    using SaveLocationChooser = std::function<std::optional<QString>(const QString& suggestedName)>;
    void saveRecordingDialog(const QString& suggestedName, const SaveLocationChooser& choose);

signals:
    void isRecordingChanged();
    void recordedLinesChanged();

private:
    void append(const QString& line);
    void handle(const Notification& notification);

    NotificationCenter& center_;
    bool isRecording_ = false;
    QStringList recordedLines_;
    std::vector<NotificationCenter::ObserverId> observers_;
};

}  // namespace velmora
