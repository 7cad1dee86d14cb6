#include "ui/mainwindow/StartupTask.h"

#include "appstate/AppState.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <chrono>

namespace velmora {

using Cat = Log::Category;

StartupTask::StartupTask(AppState& appState, UserDefaults& defaults, Hooks hooks, QObject* parent)
    : QObject(parent), app_(appState), defaults_(defaults), hooks_(std::move(hooks)) {}

void StartupTask::start() {
    if (hooks_.environment && hooks_.environment("VELMORA_OPEN_DATABASE") == QLatin1String("1")) {
        VLOG_DEBUG(Cat::UI, QStringLiteral("Programmatic open request: database window"));
        if (hooks_.openWindow) hooks_.openWindow(QStringLiteral("database"));
    }
    waitForRegistry();
}

void StartupTask::waitForRegistry() {
    if (polls_ >= kMaxPolls || !hooks_.registryIsLoading || !hooks_.registryIsLoading()) {
        checkEngine();
        return;
    }
    ++polls_;
    Clock::instance().singleShot(std::chrono::milliseconds(kPollMs), this, [this] { waitForRegistry(); });
}

void StartupTask::checkEngine() {
    if (hooks_.hasUsableDefaultEngine && hooks_.hasUsableDefaultEngine()) {
        emit finished();
        return;
    }
    if (defaults_.boolValue(QString::fromLatin1(kOnboardingShownKey))) {
        VLOG_DEBUG(Cat::UI, QStringLiteral("Engine setup still needed; focusing Settings -> Engines tab"));
        app_.setSettingsSelectedTab(SettingsTab::engines);
        if (hooks_.showSettingsWindow) hooks_.showSettingsWindow();
    } else {
        VLOG_DEBUG(Cat::UI, QStringLiteral("No usable default engine on first startup; presenting Stockfish onboarding"));
        defaults_.setBool(QString::fromLatin1(kOnboardingShownKey), true);
        app_.setShowingStockfishOnboarding(true);
    }
    emit finished();
}

} // namespace velmora
