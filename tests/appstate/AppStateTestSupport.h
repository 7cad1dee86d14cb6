#pragma once
// A store under test: its own settings file in a temporary folder, a secret service in memory,
// its own modification tracker, and fake session view models that record what they were asked.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appstate/AppState.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseService.h"
#include "platform/KeychainService.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace velmora::testing {

// Runs the event loop until the predicate holds or the time is up.
template <typename Predicate>
bool pumpUntil(Predicate&& done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A secret service kept in memory that answers like a real one: it outlives the session (not
// "session only"), may answer slowly, or not at all.
class FakeSecretService final : public KeychainBackend {
public:
    std::atomic<int> latencyMs{0};
    std::atomic<bool> hang{false};
    std::atomic<bool> failWrites{false};
    std::atomic<int> operations{0};

    ReadResult read(const QString& service, const QString& account, bool) override {
        wait();
        std::lock_guard lock(mutex_);
        auto it = items_.find({service, account});
        if (it == items_.end()) return {ReadStatus::notFound, {}, 0, {}};
        return {ReadStatus::found, it->second, 0, {}};
    }
    WriteResult write(const QString& service, const QString& account, const QByteArray& data) override {
        wait();
        if (failWrites) return {false, false, -25300, QStringLiteral("refused")};
        std::lock_guard lock(mutex_);
        items_[{service, account}] = data;
        return {};
    }
    WriteResult remove(const QString& service, const QString& account) override {
        wait();
        std::lock_guard lock(mutex_);
        WriteResult r;
        r.notFound = items_.erase({service, account}) == 0;
        return r;
    }
    void put(const QString& service, const QString& account, const QString& value) {
        std::lock_guard lock(mutex_);
        items_[{service, account}] = value.toUtf8();
    }
    std::optional<QString> item(const QString& service, const QString& account) {
        std::lock_guard lock(mutex_);
        auto it = items_.find({service, account});
        if (it == items_.end()) return std::nullopt;
        return QString::fromUtf8(it->second);
    }

private:
    void wait() {
        ++operations;
        while (hang) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs.load()));
    }
    std::mutex mutex_;
    std::map<std::pair<QString, QString>, QByteArray> items_;
};

// What the fake sessions were asked, in order, across all of them.
struct CallLog {
    std::vector<std::string> calls;
    void add(std::string c) { calls.push_back(std::move(c)); }
    bool contains(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
    std::ptrdiff_t indexOf(const std::string& c) const {
        auto it = std::find(calls.begin(), calls.end(), c);
        return it == calls.end() ? -1 : it - calls.begin();
    }
};

class FakePlayEngineSession final : public PlayEngineSession {
public:
    FakePlayEngineSession(std::string name, PlayEngineGameSettings settings, CallLog& log)
        : name_(std::move(name)), settings_(std::move(settings)), log_(log) {}
    PlayEngineGameState state = PlayEngineGameState::notStarted;
    PlayEngineGameState gameState() const override { return state; }
    const PlayEngineGameSettings& settings() const override { return settings_; }
    QCoro::Task<void> startGame() override {
        log_.add(name_ + ":start");
        state = PlayEngineGameState::playerTurn;
        co_return;
    }
    QCoro::Task<void> endGame(bool waitForDatabaseSave) override {
        log_.add(name_ + ":end:" + (waitForDatabaseSave ? "wait" : "nowait"));
        state = PlayEngineGameState::gameOver;
        co_return;
    }
    bool saveCurrentGameToEngineDatabaseIfNeeded() override {
        log_.add(name_ + ":save");
        return true;
    }
    void stopForExternalBoardLoad(const QString& reason) override {
        log_.add(name_ + ":stop:" + reason.toStdString());
        state = PlayEngineGameState::notStarted;
    }

private:
    std::string name_;
    PlayEngineGameSettings settings_;
    CallLog& log_;
};

class FakeEngineVsEngineSession final : public EngineVsEngineSession {
public:
    FakeEngineVsEngineSession(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {}
    EngineVsEngineGameState state = EngineVsEngineGameState::notStarted;
    std::optional<ChessPosition> start;
    EngineVsEngineGameState gameState() const override { return state; }
    QCoro::Task<void> startGame() override {
        log_.add(name_ + ":start");
        state = EngineVsEngineGameState::whiteThinking;
        co_return;
    }
    QCoro::Task<void> stopGame() override {
        log_.add(name_ + ":stop");
        state = EngineVsEngineGameState::gameOver;
        co_return;
    }

private:
    std::string name_;
    CallLog& log_;
};

class FakeLichessSession final : public PlayLichessSession {
public:
    FakeLichessSession(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {}
    bool inProgress = false;
    bool isGameInProgress() const override { return inProgress; }
    void start() override { log_.add(name_ + ":start"); }
    void end() override {
        log_.add(name_ + ":end");
        inProgress = false;
    }

private:
    std::string name_;
    CallLog& log_;
};

class FakeAnalysis final : public AnalysisControl {
public:
    explicit FakeAnalysis(CallLog& log) : log_(log) {}
    std::optional<UCIEngineState> driverState;
    std::optional<QString> error;
    void setUserRequestedStop(bool v) override { log_.add(std::string("analysis:userRequestedStop=") + (v ? "1" : "0")); }
    void setAnalysisSessionRequested(bool v) override {
        log_.add(std::string("analysis:sessionRequested=") + (v ? "1" : "0"));
    }
    void setIsAnalyzing(bool v) override { log_.add(std::string("analysis:isAnalyzing=") + (v ? "1" : "0")); }
    void setUiError(const std::optional<QString>& text) override { error = text; }
    std::optional<QString> uiError() const override { return error; }
    std::optional<UCIEngineState> boundDriverState() const override { return driverState; }
    QCoro::Task<void> stopEngine() override {
        log_.add("analysis:stopEngine");
        co_return;
    }

private:
    CallLog& log_;
};

class FakeMedia final : public VideoPlayer, public BrowserWebStore, public PdfReader {
public:
    explicit FakeMedia(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void attach(AppState*) override { log_.add(name_ + ":attach"); }
    void load(const QUrl& url) override { log_.add(name_ + ":load:" + url.toString().toStdString()); }
    void load(const QUrl& url, std::optional<int>) override { log_.add(name_ + ":load:" + url.toString().toStdString()); }

private:
    CallLog& log_;
    std::string name_;
};

// One store under test with everything it touches.
class StoreHarness {
public:
    StoreHarness() {
        home_ = dir_.path();
        settingsPath_ = home_ + QStringLiteral("/defaults.json");
        secretService = std::make_shared<FakeSecretService>();
        KeychainService::setBackend(secretService);
        DatabaseService::shared().resetForTesting();
        // My Games, Empty PGN and the backups live in the process's one private home: every store
        // under test starts from a first run, whatever the tests before it left there.
        const QFileInfo myGames(AppState::defaultDiVivovPath());
        QFile::remove(myGames.absoluteFilePath());
        QFile::remove(AppState::defaultEmptyPGNPath());
        QDir(myGames.absolutePath() + QStringLiteral("/Backups")).removeRecursively();
    }
    ~StoreHarness() {
        state.reset();
        defaults_.reset();
        KeychainService::setBackend(nullptr);
    }
    StoreHarness(const StoreHarness&) = delete;

    const QString& home() const { return home_; }
    const QString& settingsPath() const { return settingsPath_; }

    // The settings file the store starts from (the store's file is read once, at its first use).
    void writeSettings(const QByteArray& json) {
        QFile f(settingsPath_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    void copySettingsFixture(const QString& name) {
        QFile::remove(settingsPath_);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/tests/appstate/fixtures/") + name, settingsPath_)) << name.toStdString();
        QFile(settingsPath_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    UserDefaults& defaults() {
        if (!defaults_) defaults_ = std::make_unique<UserDefaults>(settingsPath_);
        return *defaults_;
    }

    AppState::Dependencies dependencies() {
        AppState::Dependencies d;
        d.defaults = &defaults();
        d.databaseService = &DatabaseService::shared();
        d.modificationTracker = &tracker;
        d.engines.engine = [this](const QUuid& id) -> std::optional<EngineSummary> {
            auto it = engines.find(id);
            if (it == engines.end()) return std::nullopt;
            return it->second;
        };
        d.engines.defaultEngineID = [this] { return defaultEngine; };
        d.keychainTimeout = std::chrono::milliseconds(keychainTimeoutMs);
        d.settingsCoalesce = std::chrono::milliseconds(5);
        CallLog* log = &this->log;
        int* counter = &sessionCounter;
        d.services.makePlayEngineSession = [this, log, counter](const PlayEngineGameSettings& s, GameViewModel&) {
            auto session = std::make_shared<FakePlayEngineSession>("play" + std::to_string(++*counter), s, *log);
            playSessions.push_back(session);
            return session;
        };
        d.services.makeEngineVsEngineSession = [this, log, counter](const EngineVsEngineSettings&, GameViewModel&,
                                                                    const std::optional<ChessPosition>& start) {
            auto session = std::make_shared<FakeEngineVsEngineSession>("eve" + std::to_string(++*counter), *log);
            session->start = start;
            eveSessions.push_back(session);
            return session;
        };
        d.services.makePlayLichessSession = [this, log, counter](const PlayLichessGameSettings& s, GameViewModel&, AppState&,
                                                                 const std::optional<QString>& gameId,
                                                                 const std::optional<LichessBoardGameStartInfo>&) {
            auto session = std::make_shared<FakeLichessSession>("lichess" + std::to_string(++*counter), *log);
            lichessSettings.push_back(s);
            lichessGameIds.push_back(gameId);
            lichessSessions.push_back(session);
            return session;
        };
        d.services.makeAnalysisViewModel = [this, log]() -> std::unique_ptr<AnalysisControl> {
            auto a = std::make_unique<FakeAnalysis>(*log);
            analysis = a.get();
            return a;
        };
        d.services.makeVideoPlayer = [log] { return std::make_unique<FakeMedia>(*log, "video"); };
        d.services.makeBrowserWebStore = [log] { return std::make_unique<FakeMedia>(*log, "browser"); };
        d.services.presentAlert = [this](const AppStateAlert& alert) {
            alerts.push_back(alert);
            return alertAnswer ? alertAnswer(alert) : AppStateAlertAnswer{};
        };
        d.services.stopSharedEngineSearch = [log]() -> QCoro::Task<void> {
            log->add("shared:stopCurrentSearch");
            co_return;
        };
        return d;
    }

    AppState& make() {
        state = std::make_unique<AppState>(dependencies());
        return *state;
    }
    // Finishes the store's pending keychain calls and settings writes.
    void settle() {
        if (!state) return;
        state->waitForKeychain();
        state->flushSettings();
    }
    // The settings file as a fresh reader sees it.
    UserDefaults reread() {
        settle();
        return UserDefaults(settingsPath_);
    }

    std::shared_ptr<FakeSecretService> secretService;
    DatabaseModificationTracker tracker;
    std::map<QUuid, EngineSummary> engines;
    std::optional<QUuid> defaultEngine;
    int keychainTimeoutMs = 3000;
    CallLog log;
    int sessionCounter = 0;
    std::vector<std::shared_ptr<FakePlayEngineSession>> playSessions;
    std::vector<std::shared_ptr<FakeEngineVsEngineSession>> eveSessions;
    std::vector<std::shared_ptr<FakeLichessSession>> lichessSessions;
    std::vector<PlayLichessGameSettings> lichessSettings;
    std::vector<std::optional<QString>> lichessGameIds;
    FakeAnalysis* analysis = nullptr;
    // The alerts the store showed, and how they are answered (unset: closed).
    std::vector<AppStateAlert> alerts;
    std::function<AppStateAlertAnswer(const AppStateAlert&)> alertAnswer;
    std::unique_ptr<AppState> state;

private:
    QTemporaryDir dir_;
    QString home_;
    QString settingsPath_;
    std::unique_ptr<UserDefaults> defaults_;
};

template <typename T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

// Collects the notifications of one name posted while it lives.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const char* name) : name_(QString::fromLatin1(name)) {
        id_ = NotificationCenter::defaultCenter().addObserver(name_, nullptr, [this](const Notification& n) { posted.push_back(n); });
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(id_); }
    std::vector<Notification> posted;

private:
    QString name_;
    NotificationCenter::ObserverId id_;
};

// Captures the log records that reach the back end while it lives (debug level on).
class LogCapture {
public:
    LogCapture() : previous_(currentLogLevel.load()) {
        currentLogLevel = 1;
        Log::setObserver([this](Log::Category, LogKind, const std::string& m) {
            std::lock_guard lock(mutex_);
            lines_.push_back(m);
        });
    }
    ~LogCapture() {
        Log::setObserver({});
        currentLogLevel = previous_;
    }
    bool contains(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    LogLevel previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace velmora::testing
