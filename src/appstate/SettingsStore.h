#pragma once
// The application state's view of the user defaults: every assignment is visible at once to the
// readers of this store, and the writes reach the settings file from a background thread, a
// burst of assignments (a splitter drag) coalesced into one write per key.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

class UserDefaults;

class SettingsStore {
public:
    // Writes wait `coalesce` after the first pending change, so that a burst ends up as one write.
    explicit SettingsStore(UserDefaults& defaults, std::chrono::milliseconds coalesce = std::chrono::milliseconds(40));
    // Flushes what is pending.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    UserDefaults& defaults() const { return defaults_; }

    // Reads see the latest assignment, written or not. Typed reads of a value stored with another
    // type give none (integers widen to doubles), as in the user defaults.
    bool contains(const QString& key) const;
    QVariant object(const QString& key) const;
    std::optional<bool> optBool(const QString& key) const;
    std::optional<qint64> optInteger(const QString& key) const;
    std::optional<double> optDouble(const QString& key) const;
    std::optional<QString> optString(const QString& key) const;
    std::optional<QByteArray> optData(const QString& key) const;
    std::optional<QVariantList> optArray(const QString& key) const;
    std::optional<QStringList> optStringArray(const QString& key) const;
    std::optional<QVariantMap> optDictionary(const QString& key) const;

    void setBool(const QString& key, bool value) { set(key, QVariant(value)); }
    void setInteger(const QString& key, qint64 value) { set(key, QVariant(value)); }
    void setDouble(const QString& key, double value) { set(key, QVariant(value)); }
    void setString(const QString& key, const QString& value) { set(key, QVariant(value)); }
    void setData(const QString& key, const QByteArray& value) { set(key, QVariant(value)); }
    void setStringArray(const QString& key, const QStringList& value);
    void setDictionary(const QString& key, const QVariantMap& value) { set(key, QVariant(value)); }
    // Any value the user defaults can hold (bool, integers, double, string, data, lists, maps).
    void set(const QString& key, QVariant value);
    void remove(const QString& key);

    // Blocks until every change made before the call is in the user defaults (and their file).
    void flush();

    struct Stats {
        std::uint64_t assignments = 0;  // set and remove calls
        std::uint64_t storeWrites = 0;  // values handed to the user defaults by the writer thread
        std::uint64_t batches = 0;      // writer passes
    };
    Stats stats() const;

private:
    using Pending = QHash<QString, std::optional<QVariant>>;  // none: remove the key
    std::optional<std::optional<QVariant>> pendingValue(const QString& key) const;
    void run(std::stop_token stop);

    UserDefaults& defaults_;
    const std::chrono::milliseconds coalesce_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable_any idle_;
    Pending pending_;
    Pending inflight_;
    int flushWaiters_ = 0;
    Stats stats_;
    std::jthread writer_;
};

}  // namespace velmora
