#include "database/VerbatimGames.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "database/DatabaseError.h"
#include "pgn/PGNExporter.h"

namespace velmora {

FileStamp FileStamp::of(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

VerbatimGame VerbatimGame::of(const ChessGame& record, const QString& path, const DroppedMovetext& dropped,
                              const FileStamp& stamp)
{
    return VerbatimGame{path, dropped.span, stamp, record.toJSON().dump(), dropped.reason};
}

bool VerbatimGame::matches(const ChessGame& current) const { return current.toJSON().dump() == record; }

std::string VerbatimGame::text() const
{
    const auto gone = [&] {
        return DatabaseError(DatabaseError::Kind::operationFailed,
                             QStringLiteral("Cannot save: the moves of a game too long to load in full (") +
                                 QString::fromStdString(reason) + QStringLiteral(") were to be copied from ") + path +
                                 QStringLiteral(", which has changed since it was read."));
    };
    if (FileStamp::of(path) != stamp) throw gone();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(span.offset)) throw gone();
    const QByteArray bytes = file.read(span.length);
    if (bytes.size() != span.length) throw gone();
    std::string_view text(bytes.constData(), size_t(bytes.size()));
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

QString VerbatimGame::cannotSaveMessage(const ChessGame& game, const QString& databaseName, const std::string& reason,
                                        bool changed)
{
    const QString who = QString::fromStdString(game.white + " - " + game.black);
    return QStringLiteral("Cannot save ") + databaseName + QStringLiteral(": the game ") + who +
           QStringLiteral(" is too long to load in full (") + QString::fromStdString(reason) + QStringLiteral("), so ") +
           (changed ? QStringLiteral("it cannot be saved once changed. Undo the change or delete the game first.")
                    : QStringLiteral("it cannot be stored in a binary database."));
}

std::string exportGamesKeepingMoves(const std::vector<ChessGame>& games,
                                    const std::unordered_map<Uuid, VerbatimGame>& verbatim, const QString& databaseName,
                                    std::unordered_map<Uuid, PGNGameSpan>* spans)
{
    std::string text;
    for (size_t i = 0; i < games.size(); ++i) {
        const ChessGame& g = games[i];
        if (i) text.append("\n\n");
        const auto it = verbatim.find(g.id);
        if (it == verbatim.end()) {
            text.append(PGNExporter::exportGame(g, true));
            continue;
        }
        if (!it->second.matches(g))
            throw DatabaseError(DatabaseError::Kind::operationFailed,
                                VerbatimGame::cannotSaveMessage(g, databaseName, it->second.reason, true));
        const std::string original = it->second.text();
        if (spans) (*spans)[g.id] = PGNGameSpan{int64_t(text.size()), int64_t(original.size())};
        text.append(original);
    }
    return text;
}

}  // namespace velmora
