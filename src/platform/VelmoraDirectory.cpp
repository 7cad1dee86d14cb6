#include "platform/VelmoraDirectory.h"

#include "platform/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace velmora {

QString velmoraDirectoryName(VelmoraDirectory directory) {
    switch (directory) {
    case VelmoraDirectory::engineLogs: return QStringLiteral("EngineLogs");
    case VelmoraDirectory::engines: return QStringLiteral("Engines");
    case VelmoraDirectory::backups: return QStringLiteral("Backups");
    case VelmoraDirectory::databases: return QStringLiteral("Databases");
    case VelmoraDirectory::motifs: return QStringLiteral("Motifs");
    case VelmoraDirectory::openingBooks: return QStringLiteral("OpeningBooks");
    case VelmoraDirectory::pdfBooks: return QStringLiteral("PdfBooks");
    case VelmoraDirectory::prepare: return QStringLiteral("Prepare");
    case VelmoraDirectory::puzzles: return QStringLiteral("Puzzles");
    case VelmoraDirectory::settings: return QStringLiteral("Settings");
    case VelmoraDirectory::videos: return QStringLiteral("Videos");
    }
    return {};
}

FolderError FolderError::posix(int code, const QString& what, const QString& path) {
    const QString reason = QString::fromLocal8Bit(std::strerror(code));
    return {QString::fromLatin1(posixDomain), code, path.isEmpty() ? what + QStringLiteral(": ") + reason
                                                                   : QStringLiteral("%1 %2: %3").arg(what, path, reason)};
}

namespace AppFolders {
namespace {

// "Exists" follows symbolic links, like the rest of the folder code; a dangling link still blocks
// creation, so it counts too.
bool existsAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool copyRecursively(const QString& from, const QString& to, QString* error) {
    const QFileInfo info(from);
    if (info.isDir() && !info.isSymLink()) {
        FolderError failure;
        if (!makeDirectories(to, &failure)) {
            if (error) *error = failure.description;
            return false;
        }
        const QDir dir(from);
        const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries)
            if (!copyRecursively(e.filePath(), to + QLatin1Char('/') + e.fileName(), error)) return false;
        return true;
    }
    if (info.isSymLink()) {
        if (!QFile::link(info.symLinkTarget(), to)) {
            if (error) *error = QStringLiteral("Could not copy the link %1.").arg(from);
            return false;
        }
        return true;
    }
    QFile source(from);
    if (!source.copy(to)) {
        if (error) *error = source.errorString();
        return false;
    }
    return true;
}

bool ensureCoreVelmoraDirectories(const QString& root, FolderError* error) {
    for (VelmoraDirectory d : allVelmoraDirectories) {
        const QString path = root + QLatin1Char('/') + velmoraDirectoryName(d);
        if (!existsAt(path) && !makeDirectories(path, error)) return false;
    }
    return true;
}

bool migrateFromApplicationSupportIfNeeded(const QString& root, FolderError* error) {
    const QString old = applicationSupportVelmoraDirectory();
    if (!existsAt(old)) {
        VLOG_DEBUG(Log::Category::App, "[MIGRATION] No Application Support directory to migrate");
        return true;
    }
    VLOG_DEBUG(Log::Category::App, "[MIGRATION] Starting migration from Application Support to Documents");
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] Old location: ") + old);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] New location: ") + root);
    const QDir oldDir(old);
    if (!oldDir.isReadable()) {
        const int code = ::access(QFile::encodeName(old).constData(), R_OK | X_OK) == 0 ? EIO : errno;
        if (error) *error = FolderError::posix(code, QStringLiteral("Could not list the folder"), old);
        return false;
    }
    const auto items = oldDir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    int migrated = 0, skipped = 0, errors = 0;
    for (const QFileInfo& item : items) {
        const QString name = item.fileName();
        const QString destination = root + QLatin1Char('/') + name;
        if (existsAt(destination)) {
            VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] Skipping %1 - already exists in destination").arg(name));
            ++skipped;
            continue;
        }
        // The single-instance socket (and any other FIFO or socket) belongs to the running process
        // and cannot be copied: reporting it as a failed copy on every first start would be noise.
        if (!item.isSymLink() && !item.isDir() && !item.isFile()) {
            VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] Skipping %1 - not a file or folder").arg(name));
            ++skipped;
            continue;
        }
        QString copyError;
        if (copyRecursively(item.filePath(), destination, &copyError)) {
            VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] ✓ Copied ") + name);
            ++migrated;
        } else {
            VLOG_ERROR(Log::Category::App, QStringLiteral("[MIGRATION] ✗ Failed to copy %1: %2").arg(name, copyError));
            ++errors;
        }
    }
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] Complete: %1 items migrated, %2 skipped, %3 errors")
                                       .arg(migrated).arg(skipped).arg(errors));
    if (migrated > 0 && errors == 0) {
        VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] Migration successful! Old directory can be safely deleted: ") + old);
        VLOG_DEBUG(Log::Category::App, QStringLiteral("[MIGRATION] To clean up, run: rm -rf '") + old + QLatin1Char('\''));
    }
    return true;
}

QString capitalizedWords(const QString& name) {
    QString out = name;
    bool startOfWord = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (startOfWord) c = c.toUpper();
            else c = c.toLower();
            startOfWord = false;
        } else {
            startOfWord = true;
        }
    }
    return out;
}

} // namespace

bool makeDirectories(const QString& path, FolderError* error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (!ec) return true;
    if (error) *error = FolderError::posix(ec.value(), QStringLiteral("Could not create the folder"), path);
    return false;
}

QString documentsDirectory() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
QString desktopDirectory() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }
QString downloadsDirectory() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
QString homeDirectory() {
    QString home = QDir::homePath();
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
    return home;
}
QString applicationSupportDirectory() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
QString applicationSupportVelmoraDirectory() { return applicationSupportDirectory() + QStringLiteral("/Velmora"); }

std::optional<QString> velmoraAppSupportDirectory(FolderError* error) {
    const QString documents = documentsDirectory();
    if (documents.isEmpty()) {
        if (error) *error = FolderError::posix(ENOENT, QStringLiteral("Could not locate the documents folder"), QString());
        return std::nullopt;
    }
    if (!existsAt(documents) && !makeDirectories(documents, error)) return std::nullopt;
    const QString root = documents + QStringLiteral("/Velmora");
    if (existsAt(root)) {
        if (!ensureCoreVelmoraDirectories(root, error)) return std::nullopt;
        return root;
    }
    if (!makeDirectories(root, error)) return std::nullopt;
    if (!migrateFromApplicationSupportIfNeeded(root, error)) return std::nullopt;
    if (!ensureCoreVelmoraDirectories(root, error)) return std::nullopt;
    return root;
}

std::optional<QString> velmoraDirectory(VelmoraDirectory directory, FolderError* error) {
    const auto root = velmoraAppSupportDirectory(error);
    if (!root) return std::nullopt;
    const QString path = *root + QLatin1Char('/') + velmoraDirectoryName(directory);
    if (!existsAt(path) && !makeDirectories(path, error)) return std::nullopt;
    return path;
}

std::optional<QString> velmoraAppSupportDirectory(QString* error) {
    FolderError failure;
    auto folder = velmoraAppSupportDirectory(&failure);
    if (!folder && error) *error = failure.description;
    return folder;
}

std::optional<QString> velmoraDirectory(VelmoraDirectory directory, QString* error) {
    FolderError failure;
    auto folder = velmoraDirectory(directory, &failure);
    if (!folder && error) *error = failure.description;
    return folder;
}

QStringList standardEngineFolders() {
    return {QStringLiteral("/usr/games"), QStringLiteral("/usr/local/games"), QStringLiteral("/usr/local/bin"),
            QStringLiteral("/usr/bin"), homeDirectory() + QStringLiteral("/.local/bin")};
}

QStringList standardEngineNames() {
    return {QStringLiteral("stockfish"), QStringLiteral("leela"), QStringLiteral("lc0"), QStringLiteral("komodo"),
            QStringLiteral("crafty"), QStringLiteral("fruit"), QStringLiteral("rybka"), QStringLiteral("houdini")};
}

std::map<QString, QString> findStandardEngines(const QStringList& folders,
                                               const std::function<std::optional<QString>(const QString&)>& lookup) {
    std::map<QString, QString> found;
    const QStringList names = standardEngineNames();
    for (const QString& folder : folders) {
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (!QFileInfo::exists(path)) continue;
            found.try_emplace(capitalizedWords(name), path);
        }
    }
    for (const QString& name : names) {
        const bool known = std::any_of(found.begin(), found.end(), [&](const auto& e) { return e.second.contains(name); });
        if (known || !lookup) continue;
        const auto path = lookup(name);
        if (!path) continue;
        const QString trimmed = path->trimmed();
        if (!trimmed.isEmpty() && QFileInfo::exists(trimmed)) found[capitalizedWords(name)] = trimmed;
    }
    return found;
}

std::map<QString, QString> findStandardEngines() {
    return findStandardEngines(standardEngineFolders(), [](const QString& name) -> std::optional<QString> {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty()) return std::nullopt;
        return path;
    });
}

QString engineLogFileName(const QString& engineName, const QDateTime& when) {
    // One "_" per code point, as a pattern over characters would give.
    QString safe;
    for (char32_t u : engineName.toUcs4()) {
        const bool ascii = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        safe += ascii ? QChar(static_cast<char16_t>(u)) : QLatin1Char('_');
    }
    return safe + QLatin1Char('_') + when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".log");
}

} // namespace AppFolders
} // namespace velmora
