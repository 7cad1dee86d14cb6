#include "app/AppLifecycle.h"
#include "app/AppStartup.h"
#include "app/MainWindowStartup.h"
#include "lifecycle/DeveloperBootstrap.h"
#include "app/StartupProbe.h"
#include "platform/InstanceCoordinator.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "ui/AppShellActions.h"

#include <QApplication>
#include <QDir>

using namespace velmora;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setOrganizationName("Velmora");
    QGuiApplication::setDesktopFileName("velmora");
    Log::setSubsystem("com.velmora.velmora");

    // Files and links named on the command line; files go to the running instance when there is one.
    const LaunchArguments::Documents launch = LaunchArguments::documents(QApplication::arguments().mid(1), QDir::currentPath());
    for (const QString& rejected : launch.rejected) VLOG_ERROR(Log::Category::App, QStringLiteral("[AppDelegate] ") + rejected);
    auto guard = InstanceCoordinator::bootstrapOrExit(LaunchArguments::localFiles(launch.urls));

    installCrashHooks();
    applyDebugLoggingSetting(UserDefaults::standard().boolValue("training_debug_logging"));
    AppStartup::connectServices(nullptr);
    AppLifecycle::Session session(guard.get());
    if (guard) connectInstanceActivation(*guard);
    // Documents wait until the main window has appeared, then open in arrival order.
    session.documents().receive(launch.urls);

    auto window = createMainWindowApplication();
    DeveloperBootstrap::run();
    // The self-verification run is not part of this build: say so rather than pass silently.
    if (QApplication::arguments().contains(QString::fromLatin1(LaunchArguments::verify)))
        VLOG_ERROR(Log::Category::App, "[AppDelegate] --verify: no self-verification in this build; starting normally");
    session.attachMainWindow(*window);
    StartupProbe::attachFromEnvironment(*window->window); // start-up benchmark only
    window->window->resize(1600, 1000);
    window->window->show();
    const int status = app.exec();
    session.applicationWillTerminate();
    window.reset();
    return status;
}
