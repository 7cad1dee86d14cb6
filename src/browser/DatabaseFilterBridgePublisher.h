#pragma once
// Writes a database window's filter into the application-wide filter registry: the set of filter
// ids of the shown games (hashed off the GUI thread) and a short description. Of overlapping
// requests only the last can write; an unchanged filter writes and announces nothing. Every
// size is published, so the registry never keeps an older filter of the database.
#include <QObject>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

#include "browser/GameListRow.h"
#include "database/ChessDatabase.h"

namespace velmora {

class OpeningDatabaseFilterBridge;

class DatabaseFilterBridgePublisher : public QObject {
    Q_OBJECT
public:
    explicit DatabaseFilterBridgePublisher(OpeningDatabaseFilterBridge* registry = nullptr, QObject* parent = nullptr);

    void publish(const GameListRows& rows, int64_t totalCount, const ChessDatabase& database,
                 const std::optional<QString>& paneId);
    int64_t generation() const;
    // Requests whose hashing still runs.
    int pending() const { return pending_; }

signals:
    // The registry took a new filter (after the announcement was posted).
    void published();

private:
    OpeningDatabaseFilterBridge* registry_;
    mutable std::mutex lock_;
    int64_t generation_ = 0;
    int pending_ = 0;
};

}  // namespace velmora
