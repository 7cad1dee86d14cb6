#pragma once
// Opening files and PGN text in the main window: databases (".pgn", ".vmrdb") become the working
// database and show their first game; PGN text becomes a "Clipboard-" database; file kinds whose
// panes this build does not have yet are named in a message. Failures are shown, never swallowed.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace velmora {

class AppState;

namespace FileController {

enum class Kind { database, pdf, openingBook, repertoireTree, webPage, video, folder, unknown };
Kind kindOf(const QString& path);

// Opens a file by its lower-cased extension; returns at once, the work runs in a task.
void openItem(const QString& path, std::optional<int> pdfPage, AppState& appState);
QCoro::Task<bool> openDatabase(QString path, AppState& appState);
// Trims, parses and opens the games of PGN text as a new "Clipboard-<date>" database; returns
// whether games were opened (an empty text does nothing, text without games is reported).
bool openPGNText(const QString& text, AppState& appState);
// The open panel for every supported kind; the chosen file is opened by its kind.
void openFileDialog(AppState& appState);
// A file chosen in the open panel: a PGN over 20 MiB asks first whether to convert it to a binary
// database beside it ("Convert and Open", "Open As PGN", "Cancel").
void openChosenFile(const QString& path, AppState& appState);
// Converts a PGN to the binary database beside it (asking before replacing one) and opens that.
QCoro::Task<bool> convertAndOpen(QString pgnPath, QPointer<AppState> app);
// The extensions the open panel offers.
const QStringList& supportedExtensions();

} // namespace FileController
} // namespace velmora
