#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace velmora {

// The eleven subfolders of the application folder, in creation order.
enum class VelmoraDirectory { engineLogs, engines, backups, databases, motifs, openingBooks, pdfBooks, prepare, puzzles, settings, videos };

inline constexpr std::array<VelmoraDirectory, 11> allVelmoraDirectories{
    VelmoraDirectory::engineLogs, VelmoraDirectory::engines,      VelmoraDirectory::backups,
    VelmoraDirectory::databases,  VelmoraDirectory::motifs,       VelmoraDirectory::openingBooks,
    VelmoraDirectory::pdfBooks,   VelmoraDirectory::prepare,      VelmoraDirectory::puzzles,
    VelmoraDirectory::settings,   VelmoraDirectory::videos};

// "EngineLogs", "Engines", ... "Videos".
QString velmoraDirectoryName(VelmoraDirectory directory);

// A failed folder operation, told the way the platform tells errors: a domain, a code within it
// and a text for the user.
struct FolderError {
    // File-system failures; the code is the errno value.
    static constexpr const char* posixDomain = "POSIX";
    // A role that has neither a configured nor a default folder (code 1).
    static constexpr const char* settingsDomain = "VelmoraFolderSettings";

    QString domain;
    int code = 0;
    QString description;

    // "<what> <path>: <the system's text for code>".
    static FolderError posix(int code, const QString& what, const QString& path);
};

// The application folder tree: Documents/Velmora with its subfolders, and the per-user
// application-support folder (the XDG data folder). Stateless; any thread.
namespace AppFolders {

// The user's documents folder (XDG, usually ~/Documents).
QString documentsDirectory();
QString desktopDirectory();
QString downloadsDirectory();
QString homeDirectory();
// The per-user application-support folder (XDG data home, usually ~/.local/share).
QString applicationSupportDirectory();
// applicationSupportDirectory() + "/Velmora": caches, checkpoints, layouts, the instance lock.
QString applicationSupportVelmoraDirectory();

// Documents/Velmora, created with its subfolders on demand; the first creation copies the old
// application-support folder's contents in. The error describes a failed creation.
std::optional<QString> velmoraAppSupportDirectory(FolderError* error = nullptr);
std::optional<QString> velmoraDirectory(VelmoraDirectory directory, FolderError* error = nullptr);
// The same with the error's text only.
std::optional<QString> velmoraAppSupportDirectory(QString* error);
std::optional<QString> velmoraDirectory(VelmoraDirectory directory, QString* error);

// Creates the folder and its missing parents; an existing folder (or anything else already at
// the path) is accepted. The error carries the system's reason.
bool makeDirectories(const QString& path, FolderError* error);

// Display name -> executable path of engines in the usual places and on PATH.
std::map<QString, QString> findStandardEngines();
// The same with the folders and the PATH lookup given (tests).
std::map<QString, QString> findStandardEngines(const QStringList& folders,
                                               const std::function<std::optional<QString>(const QString&)>& lookup);
QStringList standardEngineFolders();
QStringList standardEngineNames();

// "<name with non-alphanumerics as _>_yyyy-MM-dd_HH-mm-ss.log" in local time.
QString engineLogFileName(const QString& engineName, const QDateTime& when = QDateTime::currentDateTime());

} // namespace AppFolders

} // namespace velmora
