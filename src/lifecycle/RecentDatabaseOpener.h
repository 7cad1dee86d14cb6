#pragma once
// Turns an entry of the recent-databases list back into a file on this machine and opens it, as
// the working database or in a database pane. An entry whose file is gone leaves the list; a file
// that exists but does not load is still selected, as a record marked not loaded, so the user's
// choice takes effect without anything ever being written over that file.

#include "database/ChessDatabase.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmora {

class AppState;

namespace RecentDatabaseOpener {

inline constexpr char missingMessage[] = "That database could not be found and was removed from Recent Databases.";
inline constexpr char loadFailedMessage[] =
    "Velmora opened the recent database entry, but loading its canonical database metadata failed.";

using Reporter = std::function<void(const QString& sentence)>;

// The existing file for a stored entry: the re-rooted place first (a file moved between machines
// or folders), then the stored place itself. Folders are not database files.
std::optional<QString> resolvedPath(const QString& storedPath);

// The record selected for a file that could not be loaded: zero counts, "0 KB", marked not loaded.
ChessDatabase placeholderRecord(const QString& resolvedPath);

enum class Outcome { opened, placeholder, removed, abandoned };

// A missing entry is removed (and reported) before this returns; otherwise the database service
// opens the file and the result goes to the pane `paneId`, or becomes the working database.
QCoro::Task<Outcome> open(QString storedPath, AppState& appState, std::optional<QString> paneId, Reporter reportError = {});

} // namespace RecentDatabaseOpener
} // namespace velmora
