#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// Writes data to a new temporary file in the target's folder, flushes and fsyncs it, then renames
// it over the target. On any failure the old file is left exactly as it was and the temporary file
// is removed; the error text (if asked for) says what failed.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// A whole file read with a bound: only regular files (after following links) are read, never a
// FIFO, a device or a folder, and never more than the cap.
struct BoundedFileRead {
    enum class Status { ok, missing, notRegularFile, tooLarge, failed };
    Status status = Status::missing;
    QByteArray data;
    QString error; // what went wrong, for the log
};
BoundedFileRead readRegularFile(const QString& path, qint64 maxBytes);

// Renames an unreadable file aside as "<name>.corrupt-<stamp>" (stamp yyyyMMdd-HHmmss, UTC; a
// numeric suffix keeps earlier copies) so it is never silently overwritten. Returns the new path.
std::optional<QString> moveCorruptFileAside(const QString& path, QString* error = nullptr,
                                            const QDateTime& when = QDateTime::currentDateTimeUtc());

} // namespace velmora
