#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <optional>

namespace velmora {

// The persistent key-value settings store: one JSON file, rewritten atomically on every change.
// Values keep their types (bool, integer, double, string, data, array, dictionary); a typed read
// of a value stored with another type gives the default. Any thread may call it.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // A store kept in filePath (created on the first write). A damaged file, and anything that is
    // not a regular file of at most kMaxFileBytes (links followed), is moved aside as
    // "<name>.corrupt-<stamp>" and the store starts empty.
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);

    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    // The application's store: <XDG config>/Velmora/defaults.json, opened on first use.
    static UserDefaults& standard();
    // Replaces the application's store (tests); nullptr returns to the default file.
    static void setStandard(UserDefaults* defaults);
    static QString defaultFilePath();

    QString filePath() const { return filePath_; }

    bool contains(const QString& key) const;
    // The stored value as it is (bool, qint64, double, QString, QByteArray, QVariantList,
    // QVariantMap), or an invalid QVariant.
    QVariant object(const QString& key) const;
    QStringList keys() const;

    std::optional<bool> optBool(const QString& key) const;
    std::optional<qint64> optInteger(const QString& key) const;
    // Integers read as doubles too (widening loses nothing).
    std::optional<double> optDouble(const QString& key) const;
    std::optional<QString> optString(const QString& key) const;
    std::optional<QByteArray> optData(const QString& key) const;
    std::optional<QVariantList> optArray(const QString& key) const;
    std::optional<QVariantMap> optDictionary(const QString& key) const;

    bool boolValue(const QString& key, bool fallback = false) const { return optBool(key).value_or(fallback); }
    qint64 integer(const QString& key, qint64 fallback = 0) const { return optInteger(key).value_or(fallback); }
    double doubleValue(const QString& key, double fallback = 0) const { return optDouble(key).value_or(fallback); }
    QString string(const QString& key, const QString& fallback = {}) const { return optString(key).value_or(fallback); }
    QByteArray data(const QString& key) const { return optData(key).value_or(QByteArray()); }
    // An array whose every element is a string; anything else gives none.
    std::optional<QStringList> optStringArray(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setArray(const QString& key, const QVariantList& value);
    void setStringArray(const QString& key, const QStringList& value);
    void setDictionary(const QString& key, const QVariantMap& value);
    // Stores a QVariant of one of the supported types (nested lists and maps included); returns
    // false and stores nothing for unsupported types.
    bool setObject(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // The error of the last failed write, empty after a good one.
    QString lastWriteError() const;
    // The path a damaged file was moved to when the store opened, if any.
    QString corruptFileMovedTo() const;

signals:
    // Emitted on the calling thread after a value changed (also on removal).
    void changed(const QString& key);

private:
    void load();
    void setAside(const QString& why);
    bool store(const QString& key, const QVariant& value);
    bool persistLocked();

    QString filePath_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    QString lastWriteError_;
    QString corruptMovedTo_;
    bool keepExistingFile_ = false; // unreadable and not moved aside: changes stay in memory
};

} // namespace velmora
