#pragma once
// Games of a PGN database whose moves only the file holds: the reader dropped their movetext
// (over its size limits), so their records have none. A save writes such a game's original
// bytes from the file it was read from, as long as neither the record nor that file has changed;
// otherwise the save is refused rather than writing the game without its moves.
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "chess/ChessGame.h"
#include "database/PGNRecordReader.h"

namespace velmora {

// What identifies a file's contents cheaply: its size and modification time.
struct FileStamp {
    int64_t size = -1;
    int64_t modifiedMs = 0;
    static FileStamp of(const QString& path);
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct VerbatimGame {
    QString path;
    PGNGameSpan span;
    FileStamp stamp;
    std::string record;  // the record as it was read, to tell an edited one
    std::string reason;  // why the reader dropped the movetext

    static VerbatimGame of(const ChessGame& record, const QString& path, const DroppedMovetext& dropped,
                           const FileStamp& stamp);
    bool matches(const ChessGame& current) const;
    // The game's text from its file, without the white space around it. Throws DatabaseError when
    // the file changed since it was read or cannot be read.
    std::string text() const;
    // The refusal for a save that would write `game` without its moves.
    static QString cannotSaveMessage(const ChessGame& game, const QString& databaseName, const std::string& reason,
                                     bool changed);
};

// The games as PGN text, as PGNExporter::exportGames writes them, except that the games of
// `verbatim` are copied from their files. Throws DatabaseError for one that was changed or whose
// file changed. `spans` receives where each copied game lies in the text.
std::string exportGamesKeepingMoves(const std::vector<ChessGame>& games,
                                    const std::unordered_map<Uuid, VerbatimGame>& verbatim, const QString& databaseName,
                                    std::unordered_map<Uuid, PGNGameSpan>* spans = nullptr);

}  // namespace velmora
