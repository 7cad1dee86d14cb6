#include "appstate/MyGamesBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "platform/Log.h"

namespace velmora::MyGamesBackups {
namespace {

const QString kStampPattern = QStringLiteral("yyyy-MM-dd_HHmmss");

QDateTime ageOf(const Copy& copy, const QString& prefix) {
    if (copy.created.isValid()) return copy.created;
    const QString stamp = QFileInfo(copy.fileName).completeBaseName().mid(prefix.size());
    if (const QDateTime named = QDateTime::fromString(stamp, kStampPattern); named.isValid()) return named;
    return copy.modified;
}

}  // namespace

std::vector<Copy> oldestFirst(std::vector<Copy> copies, const QString& prefix) {
    std::stable_sort(copies.begin(), copies.end(),
                     [&](const Copy& a, const Copy& b) { return ageOf(a, prefix) < ageOf(b, prefix); });
    return copies;
}

QStringList rotate(const QString& folder, const QString& baseName, const QString& extension, int keepCount,
                   const QString& justMade) {
    keepCount = std::clamp(keepCount, 1, 20);
    const QDir dir(folder);
    if (!dir.exists()) {
        VLOG_ERROR(Log::Category::Database, QStringLiteral("[DiVivov Backup] Failed to rotate backups: ") + folder +
                                                QStringLiteral(" cannot be listed"));
        return {};
    }
    const QString prefix = baseName + QStringLiteral("_backup_");
    std::vector<Copy> copies;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // The extension is compared exactly: "DiVivov_backup_x.PGN" is not a copy of "DiVivov.pgn".
        if (!info.fileName().startsWith(prefix) || info.suffix() != extension) continue;
        copies.push_back({info.fileName(), info.birthTime(), info.lastModified()});
    }
    if (int(copies.size()) <= keepCount) return {};
    copies = oldestFirst(std::move(copies), prefix);
    // The copy just made always stays; the oldest of the others go.
    const QString made = QFileInfo(justMade).fileName();
    std::erase_if(copies, [&](const Copy& c) { return c.fileName == made; });
    const int removeCount = int(copies.size()) - (keepCount - 1);
    QStringList removed;
    for (int i = 0; i < removeCount; ++i) {
        if (!QFile::remove(dir.filePath(copies[std::size_t(i)].fileName))) continue;
        removed.push_back(copies[std::size_t(i)].fileName);
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DiVivov Backup] Removed old backup: ") + removed.back());
    }
    return removed;
}

Outcome backupIfNeeded(const QString& path, int keepCount, const QDateTime& now) {
    Outcome outcome;
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= kSmallestFileSize) {
        VLOG_DEBUG(Log::Category::Database, "[DiVivov Backup] Skipping backup - file too small or empty");
        outcome.skipped = true;
        return outcome;
    }
    const QString folder = info.absolutePath() + QStringLiteral("/Backups");
    QDir().mkpath(folder);
    const QString name = info.completeBaseName() + QStringLiteral("_backup_") + now.toLocalTime().toString(kStampPattern) +
                         QLatin1Char('.') + info.suffix();
    const QString target = QDir(folder).filePath(name);
    QFile source(path);
    // QFile::copy never replaces an existing file: a second copy within the same second fails.
    if (QFileInfo::exists(target) || !source.copy(target)) {
        outcome.error = QFileInfo::exists(target) ? QStringLiteral("a backup named %1 already exists").arg(name)
                                                  : source.errorString();
        VLOG_ERROR(Log::Category::Database, QStringLiteral("[DiVivov Backup] Failed to create backup: ") + *outcome.error);
        return outcome;
    }
    outcome.created = target;
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DiVivov Backup] Created backup: ") + name);
    outcome.removed = rotate(folder, info.completeBaseName(), info.suffix(), keepCount, target);
    return outcome;
}

}  // namespace velmora::MyGamesBackups
