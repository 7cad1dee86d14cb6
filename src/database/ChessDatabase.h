#pragma once
// A known database as the registry holds it, its storage forms and one row of a game table.
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <functional>

#include "chess/ChessGame.h"
#include "chess/Uuid.h"

namespace velmora {

enum class DatabaseFormat { standardPGN, indexedPGN, compactBinary };

struct ChessDatabase {
    Uuid id = Uuid::random();
    QString name;
    QString filePath;  // absolute path of the database file, as it was given
    QDateTime createdDate = QDateTime::currentDateTimeUtc();
    QDateTime modifiedDate = QDateTime::currentDateTimeUtc();
    int64_t gameCount = 0;
    int64_t playerCount = 0;
    int64_t tournamentCount = 0;
    QString fileSize = QStringLiteral("0 KB");
    // A stand-in for a file that exists but could not be loaded (its counts are not the file's):
    // it may be selected, but nothing is ever written to its file through it.
    bool notLoaded = false;

    ChessDatabase() = default;
    // A record of a file; its path is standardised and its links resolved now, once.
    ChessDatabase(QString name, QString filePath);

    // The path this record is compared and hashed by: standardised (dot segments removed) with
    // symbolic links resolved. The links are resolved when the record is made with its path or
    // by refreshCanonicalPath(); a path assigned to `filePath` afterwards is only standardised
    // until then. Reading it never touches the file system.
    QString canonicalPath() const;
    void refreshCanonicalPath();

    // Two records name the same database when their canonical paths are equal; names, ids, dates
    // and counts do not take part.
    friend bool operator==(const ChessDatabase& a, const ChessDatabase& b)
    {
        return a.canonicalPath() == b.canonicalPath();
    }

private:
    QString resolvedFor_;  // the filePath the resolved form belongs to
    QString resolved_;
};

struct DatabaseGameRow {
    int64_t id = 0;  // the game's stable id
    ChessGame game;
    int64_t sequenceNumber = 0;  // position in the table, from 1
};

// True for a path whose extension, lower-cased, is "vmrdb".
bool isBinaryDatabasePath(const QString& path);
inline bool isBinaryDatabase(const ChessDatabase& db) { return isBinaryDatabasePath(db.filePath); }

}  // namespace velmora

template <>
struct std::hash<velmora::ChessDatabase> {
    size_t operator()(const velmora::ChessDatabase& db) const noexcept { return qHash(db.canonicalPath()); }
};

Q_DECLARE_METATYPE(velmora::ChessDatabase)
Q_DECLARE_METATYPE(velmora::ChessGame)
Q_DECLARE_METATYPE(velmora::Uuid)
