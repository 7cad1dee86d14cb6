#pragma once
// Dated copies of every database file that is opened, in the backups folder:
// "<base>-<ddMMyyyy>-<n>.<ext>", numbered per base name and day. Copies are never removed here.
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace velmora {

class DatabaseBackupService {
public:
    static DatabaseBackupService& shared();

    static constexpr const char* enabledKey = "backup_automaticBackupEnabled";
    static constexpr const char* dailyCountKey = "backup_dailyCountByFile";

    // On unless the setting says otherwise.
    bool isEnabled() const;
    // The copy made now (or already there under the day's next name), or nothing when the file
    // does not qualify or the copy failed. Any thread.
    std::optional<QString> createBackupIfNeeded(const QString& filePath);
    // Runs createBackupIfNeeded on the thread pool without waiting for it.
    void createBackupInBackground(const QString& filePath);
    // Waits until the copies started in the background are done (shutdown, tests).
    void waitForBackgroundBackups();
    // Eligible backup files, newest first. Throws DatabaseError when the folder cannot be had.
    QStringList listBackups() const;
    int64_t totalBackupSize() const;

    // The day's text in local time, "ddMMyyyy", from the shared clock.
    static QString dateText();

private:
    using CountMap = std::map<QString, std::map<QString, int64_t>>;
    int64_t incrementDailyCount(const QString& baseName, const QString& date);
    CountMap loadDailyCounts() const;
    void saveDailyCounts(const CountMap& counts) const;

    std::mutex countLock_;
    std::mutex pendingLock_;
    std::condition_variable pendingDone_;
    int pending_ = 0;
};

}  // namespace velmora
