#include "app/AppStartup.h"
#include "app/MainWindowStartup.h"
#include "platform/InstanceCoordinator.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "ui/AppShellActions.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

using namespace velmora;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setOrganizationName("Velmora");
    Log::setSubsystem("com.velmora.velmora");

    // Files named on the command line go to the running instance when there is one.
    QStringList files;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg.startsWith("--")) continue;
        QFileInfo info(arg);
        if (info.exists()) files << info.absoluteFilePath();
    }
    auto guard = InstanceCoordinator::bootstrapOrExit(files);

    installCrashHooks();
    applyDebugLoggingSetting(UserDefaults::standard().boolValue("training_debug_logging"));
    AppStartup::connectServices(guard.get());
    if (guard) {
        connectInstanceActivation(*guard);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&guard] { guard->cleanupOnTerminate(); });
    }

    // The main window installs the file opener, so files forwarded by a second launch and files
    // named on this one open in it.
    auto window = createMainWindowApplication();
    window->window->resize(1600, 1000);
    window->window->show();
    QTimer::singleShot(0, [files] {
        for (const QString& path : files) FileOpening::openItem(path, std::nullopt, nullptr);
    });
    const int status = app.exec();
    window.reset();
    if (guard) guard->cleanupOnTerminate();
    return status;
}
