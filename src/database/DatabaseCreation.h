#pragma once
// New databases: empty files in one of the three forms, the index placeholder of an indexed PGN,
// databases registered by name, and the New Database flow behind panel and alert seams.
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "database/ChessDatabase.h"

namespace velmora {

enum class DatabaseFormatChoice { pgnStandard, pgnIndexed, vmrdb };
QString caseName(DatabaseFormatChoice format);  // "pgnStandard", "pgnIndexed", "vmrdb"

// A creation failure with the application's error domain and a code (1: PGN file, 2: index file).
class DatabaseCreationError : public std::runtime_error {
public:
    DatabaseCreationError(int code, const QString& description)
        : std::runtime_error(description.toStdString()), code(code)
    {
    }
    static constexpr const char* domain = "Velmora";
    int code;
};

namespace DatabaseCreation {

// Creates the empty file (binary: the 64-byte header block), with its folder chain; replaces a
// file that is there. Throws DatabaseCreationError, std::system_error.
void createEmptyDatabase(const QString& path, DatabaseFormatChoice format);
// The index placeholder of a PGN file: an empty file where the indexer writes the index
// (the PGN path with ".vmri" appended); an existing file is left as it is.
void ensureIndexForPGN(const QString& pgnPath);
QString indexPlaceholderPath(const QString& pgnPath);

// The name as one safe file-name component, or nothing: no "/", "\", "..", control characters,
// leading dot, or more than 200 bytes.
std::optional<QString> safeDatabaseFileName(const QString& name);
// The record of a PGN database named `name` in the databases folder; nothing is written.
// Throws DatabaseError (invalidPath) for an unsafe name or a databases folder that cannot be had.
ChessDatabase makeNamedDatabaseRecord(const QString& name);

}  // namespace DatabaseCreation

// The New Database flow. Panels and alerts go through seams so the flow runs without windows.
namespace NewDatabaseCoordinator {

struct PanelRequest {
    QString title = QStringLiteral("New Database");
    QString message = QStringLiteral("Choose a location and format for your new chess database");
    QString initialName = QStringLiteral("New Database");
    QStringList allowedExtensions{QStringLiteral("pgn"), QStringLiteral("vmrdb")};
    QString checkboxTitle = QStringLiteral("Create index for PGN (.vmri)");
    QString checkboxToolTip = QStringLiteral("Indexed PGN databases load faster for large collections (recommended)");
    bool checkboxInitiallyChecked = true;
    std::optional<QString> startFolder;
};
struct PanelAnswer {
    QString path;
    bool indexChecked = true;
};

struct Seams {
    // Shows the save panel; nothing when the user cancels.
    std::function<std::optional<PanelAnswer>(const PanelRequest&)> panel;
    // A critical alert with one "OK" button.
    std::function<void(const QString& title, const QString& message)> alert;
    // What the application does with the opened database.
    std::function<void(const ChessDatabase&)> setWorkingDatabase;
    std::function<void(const ChessDatabase&)> rememberDatabase;
};
void setSeams(Seams seams);

// Shows the panel and creates, opens and adopts the database the user chose. The result is the
// opened database, or nothing when cancelled or failed (the failure was shown).
QCoro::Task<std::optional<ChessDatabase>> presentAndCreate();
// The answer of the panel, as presentAndCreate handles it.
QCoro::Task<std::optional<ChessDatabase>> handlePanelResponse(std::optional<PanelAnswer> answer);

}  // namespace NewDatabaseCoordinator

}  // namespace velmora
