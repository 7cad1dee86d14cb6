#pragma once
// Start-up wiring: the foundation's stand-ins read the real services once both exist.

#include <functional>

namespace velmora {

class AppStateAccess;
class DatabaseService;
class EngineManager;
class InstanceCoordinator;

namespace AppStartup {

// The About text's engine summary reads this engine registry (the shared one by default; it is
// only created when first read).
void connectEngineRegistry(std::function<EngineManager&()> registry = {});
// The game holders copy their games from this database service (the shared one by default).
void connectGameStore(std::function<DatabaseService&()> store = {});
// Files a second launch hands over go to the file opener, which logs what no window can show yet.
void connectForwardedFiles(InstanceCoordinator& coordinator, AppStateAccess* appState = nullptr);
// The NAG catalog's messages go to the application log ("Service", debug kind).
void connectAnnotationLog();

// All of the above with the process-wide services; the guard may be absent (unguarded start).
void connectServices(InstanceCoordinator* coordinator);

} // namespace AppStartup
} // namespace velmora
