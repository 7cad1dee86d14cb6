#include "platform/FileDialogDirectoryManager.h"

#include "platform/UserDefaults.h"
#include "platform/VelmoraFolderRole.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace velmora {
namespace {

// The standardised path: "." and ".." and doubled separators resolved, no trailing separator.
QString standardized(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

std::optional<QString> firstStandardLocation(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

} // namespace

QString fileDialogPurposeRawValue(FileDialogPurpose purpose) {
    switch (purpose) {
    case FileDialogPurpose::generalOpen: return QStringLiteral("generalOpen");
    case FileDialogPurpose::database: return QStringLiteral("database");
    case FileDialogPurpose::openingBook: return QStringLiteral("openingBook");
    case FileDialogPurpose::openingTree: return QStringLiteral("openingTree");
    case FileDialogPurpose::pdfBook: return QStringLiteral("pdfBook");
    case FileDialogPurpose::webDocument: return QStringLiteral("webDocument");
    case FileDialogPurpose::settings: return QStringLiteral("settings");
    case FileDialogPurpose::video: return QStringLiteral("video");
    case FileDialogPurpose::backup: return QStringLiteral("backup");
    case FileDialogPurpose::engineExecutable: return QStringLiteral("engineExecutable");
    }
    return {};
}

const std::array<FileDialogPurpose, 10>& allFileDialogPurposes() {
    using P = FileDialogPurpose;
    static const std::array<P, 10> all{P::generalOpen, P::database, P::openingBook, P::openingTree, P::pdfBook,
                                       P::webDocument, P::settings, P::video, P::backup, P::engineExecutable};
    return all;
}

FileContentType FileContentType::fromExtension(const QString& extension) { return {QString(), extension}; }
FileContentType FileContentType::fromMimeType(const QString& mimeType) { return {mimeType, QString()}; }

QString FileContentType::effectiveMimeType() const {
    if (!mimeType.isEmpty()) return mimeType;
    if (extension.isEmpty()) return {};
    const auto types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + extension);
    return types.isEmpty() ? QString() : types.first().name();
}

QString FileContentType::preferredExtension() const {
    if (!extension.isEmpty()) return extension.toLower();
    if (mimeType.isEmpty()) return {};
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    return type.isValid() ? type.preferredSuffix().toLower() : QString();
}

bool FileContentType::conformsToMovie() const {
    const QString mime = effectiveMimeType();
    if (mime.startsWith(QLatin1String("video/"))) return true;
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    if (!type.isValid()) return false;
    for (const QString& parent : type.allAncestors())
        if (parent.startsWith(QLatin1String("video/"))) return true;
    return false;
}

FileDialogDirectoryManager& FileDialogDirectoryManager::shared() {
    static auto* instance = new FileDialogDirectoryManager;
    return *instance;
}

std::optional<QString> FileDialogDirectoryManager::standardDirectory(FileDialogPurpose purpose) const {
    using P = FileDialogPurpose;
    std::optional<VelmoraFolderRole> role;
    switch (purpose) {
    case P::generalOpen:
    case P::webDocument: return firstStandardLocation(QStandardPaths::DocumentsLocation);
    case P::database: role = VelmoraFolderRole::databases; break;
    case P::openingBook:
    case P::openingTree: role = VelmoraFolderRole::openingRepertoire; break;
    case P::pdfBook: role = VelmoraFolderRole::pdfs; break;
    case P::settings: role = VelmoraFolderRole::settings; break;
    case P::video: role = VelmoraFolderRole::videos; break;
    case P::backup: role = VelmoraFolderRole::backups; break;
    case P::engineExecutable: role = VelmoraFolderRole::engines; break;
    }
    if (const auto folder = FolderRoles::effectiveVelmoraFolderURL(*role)) return folder;
    return firstStandardLocation(purpose == P::engineExecutable ? QStandardPaths::DownloadLocation
                                                                : QStandardPaths::DocumentsLocation);
}

QString FileDialogDirectoryManager::selectedDirectory(const QString& selectedPath, bool selectedIsDirectory) {
    if (selectedIsDirectory || selectedPath.endsWith(QLatin1Char('/'))) return selectedPath;
    if (QFileInfo(selectedPath).isDir()) return selectedPath;
    return QFileInfo(QDir::cleanPath(selectedPath)).path();
}

void FileDialogDirectoryManager::recordSelection(const QString& selectedPath, FileDialogPurpose purpose, bool selectedIsDirectory) {
    auto& defaults = UserDefaults::standard();
    const QString raw = fileDialogPurposeRawValue(purpose);
    const QString lastKey = QLatin1String(lastDirectoryPrefix) + raw;
    const QString countKey = QLatin1String(repeatCountPrefix) + raw;
    const QString overrideKey = QLatin1String(overridePrefix) + raw;

    const QString folder = standardized(selectedDirectory(selectedPath, selectedIsDirectory));
    const auto standard = standardDirectory(purpose);

    const auto last = defaults.optString(lastKey);
    const qint64 count = (last && *last == folder) ? defaults.integer(countKey, 0) + 1 : 1;
    defaults.setString(lastKey, folder);
    defaults.setInteger(countKey, count);

    if (standard && standardized(*standard) == folder) {
        defaults.remove(overrideKey);
        return;
    }
    if (count >= repeatThreshold) defaults.setString(overrideKey, folder);
}

std::optional<QString> FileDialogDirectoryManager::preferredDirectory(FileDialogPurpose purpose) const {
    auto& defaults = UserDefaults::standard();
    const QString overrideKey = QLatin1String(overridePrefix) + fileDialogPurposeRawValue(purpose);
    if (const auto preferred = defaults.optString(overrideKey)) {
        const QFileInfo info(*preferred);
        if (info.exists() || info.isSymLink()) return *preferred;
        defaults.remove(overrideKey);
    }
    return standardDirectory(purpose);
}

std::optional<FileDialogPurpose> FileDialogDirectoryManager::inferPurpose(const QList<FileContentType>& types,
                                                                          bool canChooseDirectories, bool canChooseFiles,
                                                                          const std::optional<QString>& message) {
    using P = FileDialogPurpose;
    auto hasMime = [&](const char* mime) {
        return std::any_of(types.begin(), types.end(), [&](const FileContentType& t) { return t.effectiveMimeType() == QLatin1String(mime); });
    };
    if (std::any_of(types.begin(), types.end(), [](const FileContentType& t) { return t.conformsToMovie(); })) return P::video;
    if (hasMime("application/pdf")) return P::pdfBook;
    if (hasMime("text/html") || hasMime("application/x-webarchive")) return P::webDocument;
    if (hasMime("application/json")) return P::settings;

    QStringList extensions;
    for (const auto& t : types) {
        const QString e = t.preferredExtension();
        if (!e.isEmpty()) extensions << e;
    }
    if (extensions.contains(QLatin1String("pgn")) || extensions.contains(QLatin1String("vmrdb"))) return P::database;
    if (extensions.contains(QLatin1String("bin")) || extensions.contains(QLatin1String("ctg"))) return P::openingBook;
    if (extensions.contains(QLatin1String("otb"))) return P::openingTree;

    const QString text = message.value_or(QString()).toLower();
    auto has = [&](const char* word) { return text.contains(QLatin1String(word)); };
    if (has("autofill.json") || has("sites.json")) return P::settings;
    if (has("database")) return P::database;
    if (has("zuvezozira diroriz") || has("opening tree")) return P::openingTree;
    if (has("opening book") || has("book")) return P::openingBook;
    if (has("video")) return P::video;
    if (has("pdf")) return P::pdfBook;
    if (has("html") || has("web") || has("browser")) return P::webDocument;
    if (has("backup")) return P::backup;
    if (has("stockfish") || has("executable")) return P::engineExecutable;

    if (canChooseDirectories && !canChooseFiles) return P::database;
    return std::nullopt;
}

} // namespace velmora
