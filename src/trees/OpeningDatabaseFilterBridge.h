#pragma once
// Carries the database window's current filter to everything that works on the filtered games of
// a database: per database (keyed by its standardised, link-resolved path) the set of filter ids
// of the shown games and a short description, with listeners told at once and on every update.
// Nothing is stored on disk; filter ids mean nothing in another run.
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "chess/ChessGame.h"
#include "database/ChessDatabase.h"

namespace velmora {

using FilterIdSet = std::unordered_set<int64_t>;

struct OpeningDatabaseFilterInfo {
    std::string label;
    std::optional<std::string> details;

    // "120/5000" and "Database pane filter active; using 120 of 5000 games".
    static OpeningDatabaseFilterInfo forCounts(int64_t shown, int64_t total);
    friend bool operator==(const OpeningDatabaseFilterInfo&, const OpeningDatabaseFilterInfo&) = default;
};

// Ends a listener's subscription when destroyed (or on cancel()).
class FilterSubscription {
public:
    FilterSubscription() = default;
    explicit FilterSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    FilterSubscription(FilterSubscription&&) noexcept = default;
    FilterSubscription& operator=(FilterSubscription&& other) noexcept {
        cancel();
        cancel_ = std::move(other.cancel_);
        return *this;
    }
    ~FilterSubscription() { cancel(); }
    void cancel() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }

private:
    std::function<void()> cancel_;
};

class OpeningDatabaseFilterProviding {
public:
    virtual ~OpeningDatabaseFilterProviding() = default;
    virtual std::optional<FilterIdSet> currentFilteredIds(const ChessDatabase& database) const = 0;
};

class OpeningDatabaseFilterBridge : public OpeningDatabaseFilterProviding {
public:
    using IdsListener = std::function<void(const std::optional<FilterIdSet>&)>;
    using InfoListener = std::function<void(const std::optional<OpeningDatabaseFilterInfo>&)>;

    static OpeningDatabaseFilterBridge& shared();

    std::optional<FilterIdSet> currentFilteredIds(const ChessDatabase& database) const override;
    // Stores the set (or removes it when absent), then tells the database's listeners.
    void updateFilteredIds(const ChessDatabase& database, std::optional<FilterIdSet> ids);
    // Calls the listener at once with what is stored, then on every update.
    [[nodiscard]] FilterSubscription addListener(const ChessDatabase& database, IdsListener listener);

    std::optional<OpeningDatabaseFilterInfo> currentFilterInfo(const ChessDatabase& database) const;
    void updateFilterInfo(const ChessDatabase& database, std::optional<OpeningDatabaseFilterInfo> info);
    [[nodiscard]] FilterSubscription addInfoListener(const ChessDatabase& database, InfoListener listener);

    // The filter id of a game: a hash of its identifier's text, the same for writer and readers.
    static int64_t filterId(const ChessGame& game);
    static QString databaseKey(const ChessDatabase& database);

    // Empties every store (tests).
    void resetForTesting();

private:
    // One value per database with its listeners; listeners run outside the lock.
    template <class Value>
    class Registry {
    public:
        using Listener = std::function<void(const std::optional<Value>&)>;

        std::optional<Value> current(const QString& key) const {
            std::lock_guard g(mutex_);
            const auto it = entries_.find(key);
            return it == entries_.end() ? std::nullopt : it->second.latest;
        }
        void update(const QString& key, std::optional<Value> value) {
            std::vector<std::shared_ptr<Listener>> listeners;
            {
                std::lock_guard g(mutex_);
                auto& entry = entries_[key];
                entry.latest = value;
                for (const auto& [id, l] : entry.listeners) listeners.push_back(l);
            }
            for (const auto& l : listeners) (*l)(value);
        }
        FilterSubscription add(const QString& key, Listener listener) {
            auto shared = std::make_shared<Listener>(std::move(listener));
            std::optional<Value> now;
            uint64_t id;
            {
                std::lock_guard g(mutex_);
                auto& entry = entries_[key];
                now = entry.latest;
                id = next_++;
                entry.listeners.emplace(id, shared);
            }
            (*shared)(now);
            return FilterSubscription([this, key, id] {
                std::lock_guard g(mutex_);
                if (auto it = entries_.find(key); it != entries_.end()) it->second.listeners.erase(id);
            });
        }
        void clear() {
            std::lock_guard g(mutex_);
            entries_.clear();
        }

    private:
        struct Entry {
            std::optional<Value> latest;
            std::map<uint64_t, std::shared_ptr<Listener>> listeners;
        };
        mutable std::mutex mutex_;
        std::map<QString, Entry> entries_;
        uint64_t next_ = 1;
    };

    Registry<FilterIdSet> ids_;
    Registry<OpeningDatabaseFilterInfo> infos_;
};

}  // namespace velmora
