#pragma once
// What the workspace does to the main board's position: engine analysis started and stopped on
// it, position set-up from it, its FEN copied and a FEN pasted onto the scratch board (only a
// position the set-up validator accepts), and the board-video export request.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace velmora {

class AnalysisViewModel;
class AppState;
class ChessPosition;
class GameViewModel;
class PaneManager;
class SharedEngineService;

// What the board actions ask of the engine analysis (kept apart: the analysis and the application
// state headers do not go into one translation unit).
struct AnalysisHooks {
    std::function<void(const ChessPosition&)> analyze; // set the position and start infinite analysis
    std::function<void()> stop;                         // flags of a user stop, then the shared engine's stop
    bool available() const { return bool(analyze); }
    // From the analysis model and the shared engine service (either may be null).
    static AnalysisHooks from(AnalysisViewModel* analysis, SharedEngineService* engines);
    // An analysis model of the main board on the shared engine, owned by `owner` (handed out
    // through `created` for the analysis pane and the board).
    static AnalysisHooks forMainBoard(GameViewModel& game, PaneManager& panes, QObject* owner,
                                      AnalysisViewModel** created = nullptr);
};

// The least board-video export model: the two choices a request can preset. The export itself is
// not part of this build; its sheet says so.
struct BoardVideoExportConfig {
    QString mode = QStringLiteral("Batch Export");           // or "Record Live"
    QString liveCaptureTarget = QStringLiteral("Board Only"); // or "Velmora Window"
};

class BoardActions final : public QObject {
    Q_OBJECT
public:
    // Without analysis hooks, starting analysis says it is not available.
    BoardActions(AppState& appState, GameViewModel& game, AnalysisHooks analysis, QObject* parent = nullptr);

    void startEngineAnalysisFromCurrentBoard();
    void stopEngineAnalysis();
    void startPositionSetupFromCurrentBoard();
    void copyCurrentFENToPasteboard();
    // False when the clipboard held no position the board can be set to (the user was told).
    bool pasteFENFromPasteboard();

    const BoardVideoExportConfig& videoExportConfig() const { return videoConfig_; }
    void applyBoardVideoExportRequest(const QVariantMap& request);
    void handleBoardVideoExportRequest(const QVariant& object);
    void handleBoardVideoStartAppWindowRecording(const QVariant& object);
    bool showBoardVideoExport() const { return showVideoExport_; }
    void setShowBoardVideoExport(bool show);

    // What starts a window recording (the recorder is not part of this build: the default says so).
    using Recorder = std::function<void(const QUrl& output)>;
    void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

signals:
    void showBoardVideoExportChanged(bool shown);

private:
    AppState& app_;
    GameViewModel& game_;
    AnalysisHooks analysis_;
    BoardVideoExportConfig videoConfig_;
    bool showVideoExport_ = false;
    Recorder recorder_;
};

} // namespace velmora
