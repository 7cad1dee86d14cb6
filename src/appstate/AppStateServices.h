#pragma once
// What the application state needs from subsystems built later or elsewhere: the session view
// models it launches (play against the engine, engine against engine, Lichess), the analysis view
// model, the Lichess lobby, the media and browser view models, the AI services and the tool
// registry. Each is a narrow interface; the owning modules install factories into
// AppStateServices. A factory that is not installed means the feature is not available: the
// store says so in the log and changes nothing, it never pretends the feature ran.
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "chess/ChessGame.h"
#include "chess/ChessPosition.h"
#include "engine/AnalysisModels.h"
#include "game/GameHosts.h"

namespace velmora {

class AppState;
class GameViewModel;

// ---- play against the engine ----

enum class PlayerColorChoice { white, black, random };

struct PlayEngineGameSettings {
    QString playerName;
    PlayerColorChoice playerColorChoice = PlayerColorChoice::white;
    std::optional<QUuid> engineConfigId;
    friend bool operator==(const PlayEngineGameSettings&, const PlayEngineGameSettings&) = default;
};

enum class PlayEngineGameState { notStarted, playerTurn, engineThinking, paused, gameOver };

class PlayEngineSession {
public:
    virtual ~PlayEngineSession() = default;
    virtual PlayEngineGameState gameState() const = 0;
    virtual const PlayEngineGameSettings& settings() const = 0;
    // Starts the game (engine, strength, books, clock).
    virtual QCoro::Task<void> startGame() = 0;
    // Stops the clock and commentary, writes the game into the engine-games database (awaited
    // when asked), releases the engine.
    virtual QCoro::Task<void> endGame(bool waitForDatabaseSave) = 0;
    // Starts writing an unsaved game with moves into the engine-games database; false when there
    // was nothing to save.
    virtual bool saveCurrentGameToEngineDatabaseIfNeeded() = 0;
    // Stops without saving and without a result (the board is taken over by another game).
    virtual void stopForExternalBoardLoad(const QString& reason) = 0;
};

// ---- engine against engine ----

struct EngineVsEngineSettings {
    std::optional<QUuid> whiteEngineConfigId;
    std::optional<QUuid> blackEngineConfigId;
    std::optional<QString> startingPositionFEN;
};

enum class EngineVsEngineGameState { notStarted, whiteThinking, blackThinking, paused, gameOver };

class EngineVsEngineSession {
public:
    virtual ~EngineVsEngineSession() = default;
    virtual EngineVsEngineGameState gameState() const = 0;
    virtual QCoro::Task<void> startGame() = 0;
    // Stops the move loop and both engines; the game ends as stopped by the user.
    virtual QCoro::Task<void> stopGame() = 0;
};

// ---- Lichess ----

enum class LichessStartMode { ai, seek, challengeUser, openChallenge };
enum class LichessColorPreference { white, black, random };
QString rawValue(LichessStartMode mode);

struct LichessTimeControl {
    int minutes = 5;
    int incrementSeconds = 0;
    friend bool operator==(const LichessTimeControl&, const LichessTimeControl&) = default;
};

struct PlayLichessGameSettings {
    LichessStartMode mode = LichessStartMode::seek;
    LichessTimeControl timeControl;
    bool rated = false;
    LichessColorPreference color = LichessColorPreference::random;
    int aiLevel = 3;
    QString opponentUsername;
    friend bool operator==(const PlayLichessGameSettings&, const PlayLichessGameSettings&) = default;
};

struct LichessBoardOpponent {
    std::optional<QString> id;
    std::optional<QString> username;
    std::optional<int> rating;
};

struct LichessBoardGameStartInfo {
    std::optional<QString> gameId;
    std::optional<QString> fullId;
    std::optional<QString> color;
    std::optional<QString> fen;
    std::optional<QString> source;
    std::optional<QString> speed;
    std::optional<bool> rated;
    std::optional<LichessBoardOpponent> opponent;
};

class PlayLichessSession {
public:
    virtual ~PlayLichessSession() = default;
    virtual bool isGameInProgress() const = 0;
    // Creates the challenge or seek, or attaches to the existing game.
    virtual void start() = 0;
    // Closes the server stream; the store then writes the fair-play flag.
    virtual void end() = 0;
};

class LichessLobby {
public:
    virtual ~LichessLobby() = default;
    virtual bool isRunning() const = 0;
    virtual void start() = 0;
};

// ---- engine analysis ----

class AnalysisControl {
public:
    virtual ~AnalysisControl() = default;
    virtual void setUserRequestedStop(bool value) = 0;
    virtual void setAnalysisSessionRequested(bool value) = 0;
    virtual void setIsAnalyzing(bool value) = 0;
    virtual void setUiError(const std::optional<QString>& text) = 0;
    virtual std::optional<QString> uiError() const = 0;
    // The state of the engine driver the analysis is bound to; none when unbound.
    virtual std::optional<UCIEngineState> boundDriverState() const = 0;
    virtual QCoro::Task<void> stopEngine() = 0;
};

// ---- media, browser and PDF view models ----

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    virtual void attach(AppState* appState) = 0;
    virtual void load(const QUrl& url) = 0;
};

class BrowserWebStore {
public:
    virtual ~BrowserWebStore() = default;
    virtual void load(const QUrl& url) = 0;
};

class PdfReader {
public:
    virtual ~PdfReader() = default;
    virtual void load(const QUrl& url, std::optional<int> pageIndex) = 0;
    // The error text the reader shows; none shows none.
    virtual void setErrorMessage(const std::optional<QString>& message) { (void)message; }
};

// ---- AI comments on PDF diagrams ----

// A request for an AI comment on a chess diagram of a PDF book.
struct DiagramCommentRequest {
    enum class Target { introComment, currentPositionComment };
    enum class Style { teaching, summary, practical };
    QString diagramLabel;
    Target target = Target::currentPositionComment;
    Style style = Style::teaching;
    bool includeEngineAndFeatureContext = false;
    std::optional<QString> pdfContext;
    friend bool operator==(const DiagramCommentRequest&, const DiagramCommentRequest&) = default;
};

// ---- the engine registry as the store reads it ----

struct EngineSummary {
    QString displayName;
    QString repertoireTag;
    std::optional<std::int64_t> elo;
    QString executablePath;
    QStringList optionNames;
};

struct EngineRegistryAccess {
    std::function<std::optional<EngineSummary>(const QUuid& id)> engine;
    std::function<std::optional<QUuid>()> defaultEngineID;
    // EngineManager::shared().
    static EngineRegistryAccess standard();
};

// ---- alerts ----

// A modal alert the store shows the user (the window shows it; tests answer it).
struct AppStateAlert {
    enum class Style { informational, warning, critical };
    Style style = Style::informational;
    QString message;
    QString informativeText;
    // In order, the first the default; empty: one "OK".
    QStringList buttons;
    // A one-line text field under the text, with this placeholder.
    std::optional<QString> textFieldPlaceholder;
};
struct AppStateAlertAnswer {
    int button = -1;  // the chosen button's index; -1: closed otherwise (or nobody to show it)
    QString text;     // the text field's contents
};

// ---- the factories ----

struct AppStateServices {
    std::function<std::shared_ptr<PlayEngineSession>(const PlayEngineGameSettings&, GameViewModel&)> makePlayEngineSession;
    std::function<std::shared_ptr<EngineVsEngineSession>(const EngineVsEngineSettings&, GameViewModel&,
                                                         const std::optional<ChessPosition>& startingPosition)>
        makeEngineVsEngineSession;
    std::function<std::shared_ptr<PlayLichessSession>(const PlayLichessGameSettings&, GameViewModel&, AppState&,
                                                      const std::optional<QString>& existingGameId,
                                                      const std::optional<LichessBoardGameStartInfo>& startInfo)>
        makePlayLichessSession;
    std::function<std::unique_ptr<LichessLobby>(AppState&)> makeLichessLobby;
    std::function<std::unique_ptr<AnalysisControl>()> makeAnalysisViewModel;
    std::function<std::unique_ptr<VideoPlayer>()> makeVideoPlayer;
    // The player of media linked to games, which moves the store's board along it; made when the
    // game model first asks for it.
    std::function<std::unique_ptr<GameMediaPlayer>(AppState&)> makeGameMediaPlayer;
    std::function<std::unique_ptr<BrowserWebStore>()> makeBrowserWebStore;
    // Stops the shared engine's search, whoever owns it.
    std::function<QCoro::Task<void>()> stopSharedEngineSearch;
    // The AI services read the store's settings through it; the tool registry registers its tools.
    std::function<void(AppState&)> configureOpenAIService;
    std::function<void(AppState&)> configureLLMService;
    std::function<void()> initializeToolRegistry;
    // The game-load rules (orientation, repertoire auto-load, analysis preferences) for a game just
    // loaded as the active game; the work checks the flag and drops its result once it is set.
    std::function<void(const ChessGame&, std::shared_ptr<std::atomic<bool>> cancelled)> applyGameLoadRules;
    // Generates the comment text for a diagram request (throws with the reason on failure).
    std::function<QCoro::Task<QString>(AppState&, DiagramCommentRequest)> generateDiagramComment;
    // Shows an alert modally and returns the answer. Not installed: the alert is logged and
    // answered as closed.
    std::function<AppStateAlertAnswer(const AppStateAlert&)> presentAlert;
    // Subscribes to the chat state's coming changes.
    std::function<void(std::function<void()> onWillChange)> subscribeToChatState;

    // SharedEngineService::shared() for the search stop and the Qt player of linked media.
    static AppStateServices standard();
};

}  // namespace velmora
