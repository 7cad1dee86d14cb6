#include "platform/GameHolders.h"

#include <QMetaObject>

#include <mutex>

namespace velmora {
namespace {

class EmptyGameStore final : public GameStoreAccess {
public:
    std::vector<ChessGame> games() const override { return {}; }
};

std::mutex g_storeMutex;
std::shared_ptr<GameStoreAccess>& storeSlot() {
    static auto* slot = new std::shared_ptr<GameStoreAccess>(std::make_shared<EmptyGameStore>());
    return *slot;
}

} // namespace

std::shared_ptr<GameStoreAccess> GameStoreAccess::shared() {
    std::lock_guard lock(g_storeMutex);
    return storeSlot();
}

void GameStoreAccess::setShared(std::shared_ptr<GameStoreAccess> store) {
    std::lock_guard lock(g_storeMutex);
    storeSlot() = store ? std::move(store) : std::make_shared<EmptyGameStore>();
}

GameManager::GameManager(QObject* parent) : QObject(parent), databaseService_(GameStoreAccess::shared()) {
    // Taken once, on the event loop after construction; later store changes do not reach it.
    QMetaObject::invokeMethod(this, [this] { loadGameHistory(); }, Qt::QueuedConnection);
}

void GameManager::loadGameHistory() {
    gameHistory_ = databaseService_->games();
    emit gameHistoryChanged();
}

} // namespace velmora
