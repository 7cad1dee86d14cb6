#pragma once
// Dated copies of the My Games file in a "Backups" folder beside it, the newest few kept. File
// work only: called from a background thread.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::MyGamesBackups {

// A file of this many bytes or fewer is not worth a copy (empty or only a header).
inline constexpr qint64 kSmallestFileSize = 100;

struct Outcome {
    bool skipped = false;      // too small, or not there
    std::optional<QString> created;  // the copy's path
    std::optional<QString> error;    // why the copy failed (nothing is rotated then)
    QStringList removed;             // old copies deleted, oldest first
};

// Copies `path` to Backups/<base>_backup_<yyyy-MM-dd_HHmmss>.<ext> beside it (local time of `now`),
// never over an existing file, then keeps the newest `keepCount` (1 to 20) copies of it.
Outcome backupIfNeeded(const QString& path, int keepCount, const QDateTime& now);

// A copy as the rotation sees it.
struct Copy {
    QString fileName;
    QDateTime created;   // invalid where the file system keeps no creation time
    QDateTime modified;
};
// Oldest first (a stable order): by creation time where known, else by the time stamp in the name
// (after `prefix`), else by modification time.
std::vector<Copy> oldestFirst(std::vector<Copy> copies, const QString& prefix);

// Deletes the oldest copies of <base>.<ext> in the folder beyond `keepCount`, never `justMade`.
// Age: the file's creation time where the file system keeps one, else the time stamp in its name,
// else its modification time. Other files are never touched.
QStringList rotate(const QString& folder, const QString& baseName, const QString& extension, int keepCount,
                   const QString& justMade);

}  // namespace velmora::MyGamesBackups
