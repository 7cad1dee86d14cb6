#include "app/AppStartup.h"

#include "annotations/NAGCatalog.h"
#include "database/DatabaseService.h"
#include "engine/EngineManager.h"
#include "platform/GameHolders.h"
#include "platform/InstanceCoordinator.h"
#include "platform/Log.h"
#include "platform/ServiceStandIns.h"

#include <QPointer>

#include <string>
#include <unordered_set>
#include <utility>

namespace velmora::AppStartup {
namespace {

// The store's games as the holders read them: every game the service holds in memory, once each.
class DatabaseServiceGameStore final : public GameStoreAccess {
public:
    explicit DatabaseServiceGameStore(std::function<DatabaseService&()> store) : store_(std::move(store)) {}

    std::vector<ChessGame> games() const override {
        DatabaseService& service = store_();
        const std::vector<ChessDatabase> databases = service.databases();
        std::vector<ChessGame> all;
        std::unordered_set<Uuid> seen;
        for (const ChessDatabase& database : databases)
            for (ChessGame& game : service.games(database))
                if (seen.insert(game.id).second) all.push_back(std::move(game));
        return all;
    }

private:
    std::function<DatabaseService&()> store_;
};

} // namespace

void connectEngineRegistry(std::function<EngineManager&()> registry) {
    if (!registry) registry = []() -> EngineManager& { return EngineManager::shared(); };
    EngineRegistryView::source() = [registry = std::move(registry)] {
        const EngineManager& manager = registry();
        EngineRegistryView view;
        for (const EngineConfig& e : manager.engines())
            view.engines.push_back({e.id.toString(QUuid::WithoutBraces), QString::fromStdString(e.displayName)});
        if (const auto id = manager.defaultEngineID()) view.defaultEngineID = id->toString(QUuid::WithoutBraces);
        return view;
    };
}

void connectGameStore(std::function<DatabaseService&()> store) {
    if (!store) store = []() -> DatabaseService& { return DatabaseService::shared(); };
    GameStoreAccess::setShared(std::make_shared<DatabaseServiceGameStore>(std::move(store)));
}

void connectForwardedFiles(InstanceCoordinator& coordinator, AppStateAccess* appState) {
    QObject::connect(&coordinator, &InstanceCoordinator::openFilesRequested, &coordinator,
                     [state = QPointer<AppStateAccess>(appState)](const QStringList& paths) {
                         for (const QString& path : paths) FileOpening::openItem(path, std::nullopt, state.data());
                     });
}

void connectAnnotationLog() {
    NAGCatalog::setDebugLogger([](std::string_view message) { VLOG_DEBUG(Log::Category::Service, std::string(message)); });
}

void connectServices(InstanceCoordinator* coordinator) {
    connectAnnotationLog();
    connectEngineRegistry();
    connectGameStore();
    if (coordinator) connectForwardedFiles(*coordinator);
}

} // namespace velmora::AppStartup
