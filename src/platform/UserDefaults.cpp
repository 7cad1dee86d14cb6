#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>

namespace velmora {
namespace {

using json = nlohmann::json;
constexpr const char* kDataKey = "$data";

std::atomic<UserDefaults*> g_standard{nullptr};

std::optional<json> toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return json(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: return json(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return json(static_cast<std::int64_t>(u));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return std::nullopt; // JSON has no NaN or infinity
        return json(d);
    }
    case QMetaType::QString: return json(value.toString().toStdString());
    case QMetaType::QByteArray: {
        json o = json::object();
        o[kDataKey] = value.toByteArray().toBase64().toStdString();
        return o;
    }
    case QMetaType::QStringList: {
        json a = json::array();
        for (const QString& s : value.toStringList()) a.push_back(s.toStdString());
        return a;
    }
    case QMetaType::QVariantList: {
        json a = json::array();
        for (const QVariant& v : value.toList()) {
            auto element = toJson(v);
            if (!element) return std::nullopt;
            a.push_back(std::move(*element));
        }
        return a;
    }
    case QMetaType::QVariantMap: {
        json o = json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto element = toJson(it.value());
            if (!element) return std::nullopt;
            o[it.key().toStdString()] = std::move(*element);
        }
        return o;
    }
    default: return std::nullopt;
    }
}

QVariant fromJson(const json& j) {
    switch (j.type()) {
    case json::value_t::boolean: return QVariant(j.get<bool>());
    case json::value_t::number_integer: return QVariant(static_cast<qint64>(j.get<std::int64_t>()));
    case json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return QVariant(static_cast<qint64>(u));
        return QVariant(static_cast<double>(u));
    }
    case json::value_t::number_float: return QVariant(j.get<double>());
    case json::value_t::string: return QVariant(QString::fromStdString(j.get<std::string>()));
    case json::value_t::array: {
        QVariantList list;
        for (const auto& e : j) list.push_back(fromJson(e));
        return list;
    }
    case json::value_t::object: {
        if (j.size() == 1 && j.contains(kDataKey) && j[kDataKey].is_string())
            return QVariant(QByteArray::fromBase64(QByteArray::fromStdString(j[kDataKey].get<std::string>())));
        QVariantMap map;
        for (auto it = j.begin(); it != j.end(); ++it) map.insert(QString::fromStdString(it.key()), fromJson(it.value()));
        return map;
    }
    default: return {};
    }
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent) : QObject(parent), filePath_(std::move(filePath)) { load(); }

QString UserDefaults::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmora/defaults.json");
}

UserDefaults& UserDefaults::standard() {
    if (UserDefaults* d = g_standard.load(std::memory_order_acquire)) return *d;
    static auto* fallback = new UserDefaults(defaultFilePath());
    return *fallback;
}

void UserDefaults::setStandard(UserDefaults* defaults) { g_standard.store(defaults, std::memory_order_release); }

void UserDefaults::load() {
    const BoundedFileRead read = readRegularFile(filePath_, kMaxFileBytes);
    if (read.status == BoundedFileRead::Status::missing) return;
    if (read.status == BoundedFileRead::Status::failed) {
        // Present but unreadable (permissions, I/O): keep it and never overwrite it blindly.
        keepExistingFile_ = true;
        lastWriteError_ = read.error;
        VLOG_ERROR(Log::Category::App, QStringLiteral("[UserDefaults] Could not read %1: %2").arg(filePath_, read.error));
        return;
    }
    if (read.status != BoundedFileRead::Status::ok) {
        // A FIFO, a device, a folder or an oversized file: set aside like a damaged one, so the
        // next save writes a fresh file instead of going through whatever is there.
        setAside(QStringLiteral("could not be read (%1)").arg(read.error));
        return;
    }
    const QByteArray& bytes = read.data;
    json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        setAside(QStringLiteral("was damaged"));
        return;
    }
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        QVariant v = fromJson(it.value());
        if (v.isValid()) values_.insert(QString::fromStdString(it.key()), v);
    }
}

void UserDefaults::setAside(const QString& why) {
    QString error;
    if (auto moved = moveCorruptFileAside(filePath_, &error)) {
        corruptMovedTo_ = *moved;
        VLOG_ERROR(Log::Category::App, QStringLiteral("[UserDefaults] Settings file %1; moved it to %2").arg(why, *moved));
    } else {
        keepExistingFile_ = true;
        lastWriteError_ = error;
        VLOG_ERROR(Log::Category::App, QStringLiteral("[UserDefaults] Settings file %1: %2").arg(why, error));
    }
}

bool UserDefaults::persistLocked() {
    if (keepExistingFile_) {
        lastWriteError_ = QStringLiteral("%1 could not be read when the settings were opened; it is left as it is.").arg(filePath_);
        return false;
    }
    json root = json::object();
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (auto j = toJson(it.value())) root[it.key().toStdString()] = std::move(*j);
    }
    const QString folder = QFileInfo(filePath_).absolutePath();
    QDir().mkpath(folder);
    QString error;
    const std::string text = root.dump(2);
    if (!writeFileAtomically(filePath_, QByteArray::fromStdString(text), &error)) {
        lastWriteError_ = error;
        VLOG_ERROR(Log::Category::App, QStringLiteral("[UserDefaults] Could not save settings: %1").arg(error));
        return false;
    }
    lastWriteError_.clear();
    return true;
}

bool UserDefaults::store(const QString& key, const QVariant& value) {
    if (!toJson(value)) return false;
    {
        std::lock_guard lock(mutex_);
        const auto it = values_.constFind(key);
        if (it != values_.constEnd() && it.value() == value && it.value().typeId() == value.typeId()) return true;
        values_.insert(key, value);
        persistLocked();
    }
    emit changed(key);
    return true;
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

QVariant UserDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.value(key);
}

QStringList UserDefaults::keys() const {
    std::lock_guard lock(mutex_);
    return values_.keys();
}

std::optional<bool> UserDefaults::optBool(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> UserDefaults::optInteger(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::LongLong) return std::nullopt;
    return v.toLongLong();
}

std::optional<double> UserDefaults::optDouble(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    if (v.typeId() == QMetaType::LongLong) return static_cast<double>(v.toLongLong());
    return std::nullopt;
}

std::optional<QString> UserDefaults::optString(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> UserDefaults::optData(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<QVariantList> UserDefaults::optArray(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    return v.toList();
}

std::optional<QStringList> UserDefaults::optStringArray(const QString& key) const {
    const auto list = optArray(key);
    if (!list) return std::nullopt;
    QStringList out;
    for (const QVariant& v : *list) {
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        out.push_back(v.toString());
    }
    return out;
}

std::optional<QVariantMap> UserDefaults::optDictionary(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

void UserDefaults::setBool(const QString& key, bool value) { store(key, QVariant(value)); }
void UserDefaults::setInteger(const QString& key, qint64 value) { store(key, QVariant(value)); }
void UserDefaults::setDouble(const QString& key, double value) { store(key, QVariant(value)); }
void UserDefaults::setString(const QString& key, const QString& value) { store(key, QVariant(value)); }
void UserDefaults::setData(const QString& key, const QByteArray& value) { store(key, QVariant(value)); }
void UserDefaults::setArray(const QString& key, const QVariantList& value) { setObject(key, QVariant(value)); }
void UserDefaults::setDictionary(const QString& key, const QVariantMap& value) { setObject(key, QVariant(value)); }

void UserDefaults::setStringArray(const QString& key, const QStringList& value) {
    QVariantList list;
    for (const QString& s : value) list.push_back(s);
    store(key, list);
}

bool UserDefaults::setObject(const QString& key, const QVariant& value) {
    // Normalise to the stored types so that a round trip through the file changes nothing.
    auto j = toJson(value);
    if (!j) return false;
    return store(key, fromJson(*j));
}

void UserDefaults::remove(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        if (!values_.contains(key)) return;
        values_.remove(key);
        persistLocked();
    }
    emit changed(key);
}

QString UserDefaults::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return lastWriteError_;
}

QString UserDefaults::corruptFileMovedTo() const {
    std::lock_guard lock(mutex_);
    return corruptMovedTo_;
}

} // namespace velmora
