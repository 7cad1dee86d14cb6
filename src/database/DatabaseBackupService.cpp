#include "database/DatabaseBackupService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <algorithm>

#include "database/DatabaseError.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/VelmoraFolderRole.h"

namespace velmora {

namespace {

bool eligible(const QString& extension)
{
    const QString ext = extension.toLower();
    return ext == QLatin1String("pgn") || ext == QLatin1String("vmrdb");
}

QString backupsFolder(QString* error)
{
    const auto folder = FolderRoles::effectiveVelmoraFolderURL(VelmoraFolderRole::backups, error);
    return folder.value_or(QString());
}

}  // namespace

DatabaseBackupService& DatabaseBackupService::shared()
{
    static DatabaseBackupService instance;
    return instance;
}

bool DatabaseBackupService::isEnabled() const
{
    return UserDefaults::standard().optBool(QString::fromLatin1(enabledKey)).value_or(true);
}

QString DatabaseBackupService::dateText()
{
    return Clock::instance().now().toLocalTime().toString(QStringLiteral("ddMMyyyy"));
}

std::optional<QString> DatabaseBackupService::createBackupIfNeeded(const QString& filePath)
{
    const QFileInfo source(filePath);
    const QString fileName = source.fileName();
    if (!isEnabled()) {
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("Automatic backup disabled, skipping backup for: ") + fileName);
        return std::nullopt;
    }
    if (!eligible(source.suffix())) {
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("Not a PGN/VMRDB file, skipping backup: ") + fileName);
        return std::nullopt;
    }
    if (!source.isFile()) {
        VLOG_ERROR(Log::Category::Database, QStringLiteral("Source file does not exist, cannot backup: ") + filePath);
        return std::nullopt;
    }
    auto fail = [&](const QString& why) {
        VLOG_ERROR(Log::Category::Database, QStringLiteral("Failed to create backup for ") + fileName +
                                                QStringLiteral(": ") + why);
        return std::nullopt;
    };
    QString error;
    const QString folder = backupsFolder(&error);
    if (folder.isEmpty()) return fail(error);

    const QString base = source.completeBaseName();
    const QString date = dateText();
    const int64_t n = incrementDailyCount(base, date);
    const QString backupName = base + QLatin1Char('-') + date + QLatin1Char('-') + QString::number(n) +
                               QLatin1Char('.') + source.suffix().toLower();
    const QString target = QDir(folder).filePath(backupName);
    if (QFileInfo::exists(target)) {
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("Backup already exists: ") + backupName);
        return target;
    }
    // QFile::copy writes a temporary file and renames it, and never replaces an existing file.
    QFile in(filePath);
    if (!in.copy(target)) return fail(in.errorString());
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("Created backup: ") + backupName);
    return target;
}

void DatabaseBackupService::createBackupInBackground(const QString& filePath)
{
    {
        std::lock_guard g(pendingLock_);
        ++pending_;
    }
    QThreadPool::globalInstance()->start([this, filePath] {
        createBackupIfNeeded(filePath);
        std::lock_guard g(pendingLock_);
        if (--pending_ == 0) pendingDone_.notify_all();
    });
}

void DatabaseBackupService::waitForBackgroundBackups()
{
    std::unique_lock g(pendingLock_);
    pendingDone_.wait(g, [this] { return pending_ == 0; });
}

int64_t DatabaseBackupService::incrementDailyCount(const QString& baseName, const QString& date)
{
    std::lock_guard guard(countLock_);
    CountMap counts = loadDailyCounts();
    auto& inner = counts[baseName];
    const int64_t n = (inner.count(date) ? inner[date] : 0) + 1;
    inner.clear();  // only the current day's count is kept
    inner[date] = n;
    saveDailyCounts(counts);
    return n;
}

DatabaseBackupService::CountMap DatabaseBackupService::loadDailyCounts() const
{
    CountMap out;
    const QByteArray data = UserDefaults::standard().data(QString::fromLatin1(dailyCountKey));
    if (data.isEmpty()) return out;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (!doc.isObject()) return out;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it.value().isObject()) return {};
        const QJsonObject inner = it.value().toObject();
        for (auto d = inner.begin(); d != inner.end(); ++d) {
            if (!d.value().isDouble()) return {};
            out[it.key()][d.key()] = int64_t(d.value().toDouble());
        }
    }
    return out;
}

void DatabaseBackupService::saveDailyCounts(const CountMap& counts) const
{
    QJsonObject root;
    for (const auto& [base, inner] : counts) {
        QJsonObject days;
        for (const auto& [date, n] : inner) days.insert(date, double(n));
        root.insert(base, days);
    }
    UserDefaults::standard().setData(QString::fromLatin1(dailyCountKey),
                                     QJsonDocument(root).toJson(QJsonDocument::Compact));
}

QStringList DatabaseBackupService::listBackups() const
{
    QString error;
    const QString folder = backupsFolder(&error);
    if (folder.isEmpty()) throw DatabaseError(DatabaseError::Kind::notFound, error);
    const QDir dir(folder);
    if (!dir.exists()) throw DatabaseError(DatabaseError::Kind::notFound, folder);
    struct Entry {
        QString path;
        QDateTime created;
    };
    std::vector<Entry> entries;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (!eligible(info.suffix())) continue;
        QDateTime created = info.birthTime();
        if (!created.isValid()) created = info.metadataChangeTime();
        entries.push_back({info.absoluteFilePath(), created});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (!a.created.isValid()) return false;
        if (!b.created.isValid()) return true;
        return a.created > b.created;
    });
    QStringList out;
    for (const auto& e : entries) out << e.path;
    return out;
}

int64_t DatabaseBackupService::totalBackupSize() const
{
    int64_t total = 0;
    for (const QString& path : listBackups()) {
        const QFileInfo info(path);
        if (info.exists()) total += info.size();
    }
    return total;
}

}  // namespace velmora
