#include "appstate/SettingsStore.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace velmora {
namespace {

// The stored forms of the user defaults, so that a value read back before and after its write
// has the same type.
QVariant normalized(QVariant value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong: return QVariant(static_cast<qint64>(value.toLongLong()));
    case QMetaType::Float: return QVariant(static_cast<double>(value.toFloat()));
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList()) list.push_back(s);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& v : value.toList()) list.push_back(normalized(v));
        return QVariant(list);
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) it.value() = normalized(it.value());
        return QVariant(map);
    }
    default: return value;
    }
}

}  // namespace

SettingsStore::SettingsStore(UserDefaults& defaults, std::chrono::milliseconds coalesce)
    : defaults_(defaults), coalesce_(coalesce), writer_([this](std::stop_token stop) { run(stop); }) {}

SettingsStore::~SettingsStore() {
    flush();
    writer_.request_stop();
    wake_.notify_all();
}

std::optional<std::optional<QVariant>> SettingsStore::pendingValue(const QString& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.constFind(key); it != pending_.constEnd()) return it.value();
    if (auto it = inflight_.constFind(key); it != inflight_.constEnd()) return it.value();
    return std::nullopt;
}

bool SettingsStore::contains(const QString& key) const {
    if (auto p = pendingValue(key)) return p->has_value();
    return defaults_.contains(key);
}

QVariant SettingsStore::object(const QString& key) const {
    if (auto p = pendingValue(key)) return p->value_or(QVariant());
    return defaults_.object(key);
}

std::optional<bool> SettingsStore::optBool(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> SettingsStore::optInteger(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::LongLong) return std::nullopt;
    return v.toLongLong();
}

std::optional<double> SettingsStore::optDouble(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    if (v.typeId() == QMetaType::LongLong) return static_cast<double>(v.toLongLong());
    return std::nullopt;
}

std::optional<QString> SettingsStore::optString(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> SettingsStore::optData(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<QVariantList> SettingsStore::optArray(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    return v.toList();
}

std::optional<QStringList> SettingsStore::optStringArray(const QString& key) const {
    const auto list = optArray(key);
    if (!list) return std::nullopt;
    QStringList out;
    out.reserve(list->size());
    for (const QVariant& v : *list) {
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        out.push_back(v.toString());
    }
    return out;
}

std::optional<QVariantMap> SettingsStore::optDictionary(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

void SettingsStore::setStringArray(const QString& key, const QStringList& value) { set(key, QVariant(value)); }

void SettingsStore::set(const QString& key, QVariant value) {
    value = normalized(std::move(value));
    {
        std::lock_guard lock(mutex_);
        pending_.insert(key, std::optional<QVariant>(std::move(value)));
        ++stats_.assignments;
    }
    wake_.notify_one();
}

void SettingsStore::remove(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        pending_.insert(key, std::nullopt);
        ++stats_.assignments;
    }
    wake_.notify_one();
}

void SettingsStore::flush() {
    std::unique_lock lock(mutex_);
    ++flushWaiters_;
    wake_.notify_all();
    idle_.wait(lock, [this] { return pending_.isEmpty() && inflight_.isEmpty(); });
    --flushWaiters_;
}

SettingsStore::Stats SettingsStore::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void SettingsStore::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, stop, [this] { return !pending_.isEmpty(); });
        if (pending_.isEmpty()) {
            if (stop.stop_requested()) return;
            continue;
        }
        // Let a burst settle unless someone waits for the file.
        if (flushWaiters_ == 0 && !stop.stop_requested())
            wake_.wait_for(lock, stop, coalesce_, [this] { return flushWaiters_ > 0; });
        inflight_ = std::move(pending_);
        pending_.clear();
        lock.unlock();
        std::uint64_t written = 0;
        for (auto it = inflight_.cbegin(); it != inflight_.cend(); ++it) {
            if (!it.value()) {
                defaults_.remove(it.key());
                ++written;
                continue;
            }
            const QVariant& v = *it.value();
            if (v.typeId() == QMetaType::Double && !std::isfinite(v.toDouble())) {
                // Files never hold NaN or infinity; the value lives in memory only.
                VLOG_DEBUG(Log::Category::App, QStringLiteral("[Settings] %1 not written: not a finite number").arg(it.key()));
                continue;
            }
            if (!defaults_.setObject(it.key(), v))
                VLOG_ERROR(Log::Category::App, QStringLiteral("[Settings] %1 could not be stored").arg(it.key()));
            ++written;
        }
        lock.lock();
        inflight_.clear();
        stats_.storeWrites += written;
        ++stats_.batches;
        if (pending_.isEmpty()) idle_.notify_all();
    }
}

}  // namespace velmora
