#pragma once
// The main window's first-appearance task: the database window on request of the environment,
// a short wait for the engine registry, and the engine onboarding (first time) or the Engines page
// of Settings when no usable default engine exists.

#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

class AppState;
class UserDefaults;

class StartupTask final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> registryIsLoading;
        std::function<bool()> hasUsableDefaultEngine;
        std::function<QString(const char*)> environment; // a variable's value (empty when unset)
        std::function<void(const QString& windowId)> openWindow;
        std::function<void()> showSettingsWindow;
    };
    static constexpr const char* kOnboardingShownKey = "onboarding_stockfish_prompt_shown_v1";
    static constexpr int kPollMs = 200;
    static constexpr int kMaxPolls = 10;

    StartupTask(AppState& appState, UserDefaults& defaults, Hooks hooks, QObject* parent = nullptr);
    // Starts the task; finished() follows when it has run to its end.
    void start();
    int pollsMade() const { return polls_; }

signals:
    void finished();

private:
    void waitForRegistry();
    void checkEngine();

    AppState& app_;
    UserDefaults& defaults_;
    Hooks hooks_;
    int polls_ = 0;
};

} // namespace velmora
