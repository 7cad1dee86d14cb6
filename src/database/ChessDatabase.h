#pragma once
// A known database as the registry holds it, its storage forms and one row of a game table.
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cstdint>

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

    // Records are told apart by identity, name and file only.
    friend bool operator==(const ChessDatabase& a, const ChessDatabase& b)
    {
        return a.id == b.id && a.name == b.name && a.filePath == b.filePath;
    }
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

Q_DECLARE_METATYPE(velmora::ChessDatabase)
Q_DECLARE_METATYPE(velmora::ChessGame)
Q_DECLARE_METATYPE(velmora::Uuid)
