#pragma once

#include "chess/ChessGame.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

// The game store as the holders read it: a copy of the games held in memory, in the store's own
// order. The database service installs its own; until then the store is empty.
class GameStoreAccess {
public:
    virtual ~GameStoreAccess() = default;
    virtual std::vector<ChessGame> games() const = 0;

    static std::shared_ptr<GameStoreAccess> shared();
    static void setShared(std::shared_ptr<GameStoreAccess> store);
};

// The games offered by the game picker: copied once from the store, shortly after construction.
class GameManager : public QObject {
    Q_OBJECT
public:
    explicit GameManager(QObject* parent = nullptr);

    const std::vector<ChessGame>& gameHistory() const { return gameHistory_; }
    std::shared_ptr<GameStoreAccess> databaseService() const { return databaseService_; }

signals:
    void gameHistoryChanged();

private:
    void loadGameHistory();

    std::vector<ChessGame> gameHistory_;
    std::shared_ptr<GameStoreAccess> databaseService_;
};

// Holds the game store for the database window.
class DatabaseManager : public QObject {
    Q_OBJECT
public:
    explicit DatabaseManager(QObject* parent = nullptr) : QObject(parent), databaseService_(GameStoreAccess::shared()) {}
    std::shared_ptr<GameStoreAccess> databaseService() const { return databaseService_; }

private:
    std::shared_ptr<GameStoreAccess> databaseService_;
};

} // namespace velmora
