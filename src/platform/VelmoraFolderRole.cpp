#include "platform/VelmoraFolderRole.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmora::FolderRoles {
namespace {

using R = VelmoraFolderRole;

bool existsAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool ensureDirectoryExists(const QString& path, FolderError* error) {
    return existsAt(path) || AppFolders::makeDirectories(path, error);
}

std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

} // namespace

const std::array<VelmoraFolderRole, 15>& allRoles() {
    static const std::array<VelmoraFolderRole, 15> roles{
        R::databases, R::twicOpeningSplits, R::twicWhitePlayerSplits, R::twicBlackPlayerSplits, R::openingRepertoire,
        R::blackRepertoire, R::whiteRepertoire, R::backups, R::motifs, R::videos, R::pdfs, R::prepare, R::puzzles,
        R::settings, R::engines};
    return roles;
}

const std::array<VelmoraFolderRole, 13>& workspaceRoles() {
    static const std::array<VelmoraFolderRole, 13> roles{
        R::databases, R::twicOpeningSplits, R::twicWhitePlayerSplits, R::twicBlackPlayerSplits, R::openingRepertoire,
        R::backups, R::motifs, R::videos, R::pdfs, R::prepare, R::puzzles, R::settings, R::engines};
    return roles;
}

const std::array<VelmoraFolderRole, 2>& repertoireOwnershipRoles() {
    static const std::array<VelmoraFolderRole, 2> roles{R::whiteRepertoire, R::blackRepertoire};
    return roles;
}

QString rawValue(VelmoraFolderRole role) {
    switch (role) {
    case R::databases: return QStringLiteral("databases");
    case R::twicOpeningSplits: return QStringLiteral("twicOpeningSplits");
    case R::twicWhitePlayerSplits: return QStringLiteral("twicWhitePlayerSplits");
    case R::twicBlackPlayerSplits: return QStringLiteral("twicBlackPlayerSplits");
    case R::openingRepertoire: return QStringLiteral("openingRepertoire");
    case R::blackRepertoire: return QStringLiteral("blackRepertoire");
    case R::whiteRepertoire: return QStringLiteral("whiteRepertoire");
    case R::backups: return QStringLiteral("backups");
    case R::motifs: return QStringLiteral("motifs");
    case R::videos: return QStringLiteral("videos");
    case R::pdfs: return QStringLiteral("pdfs");
    case R::prepare: return QStringLiteral("prepare");
    case R::puzzles: return QStringLiteral("puzzles");
    case R::settings: return QStringLiteral("settings");
    case R::engines: return QStringLiteral("engines");
    }
    return {};
}

std::optional<VelmoraFolderRole> fromRawValue(const QString& raw) {
    for (R role : allRoles())
        if (rawValue(role) == raw) return role;
    return std::nullopt;
}

QString title(VelmoraFolderRole role) {
    switch (role) {
    case R::databases: return QStringLiteral("Database Folder");
    case R::twicOpeningSplits: return QStringLiteral("TWIC Opening Split Folder");
    case R::twicWhitePlayerSplits: return QStringLiteral("TWIC White Player Split Folder");
    case R::twicBlackPlayerSplits: return QStringLiteral("TWIC Black Player Split Folder");
    case R::openingRepertoire: return QStringLiteral("Opening Repertoire Folder");
    case R::blackRepertoire: return QStringLiteral("Black Repertoire Folder");
    case R::whiteRepertoire: return QStringLiteral("White Repertoire Folder");
    case R::backups: return QStringLiteral("Backups Folder");
    case R::motifs: return QStringLiteral("Motifs Folder");
    case R::videos: return QStringLiteral("Videos Folder");
    case R::pdfs: return QStringLiteral("PDFs Folder");
    case R::prepare: return QStringLiteral("Prepare Folder");
    case R::puzzles: return QStringLiteral("Puzzles Folder");
    case R::settings: return QStringLiteral("Settings Folder");
    case R::engines: return QStringLiteral("Engines Folder");
    }
    return {};
}

QString description(VelmoraFolderRole role) {
    switch (role) {
    case R::databases: return QStringLiteral("Default location for databases and database file pickers.");
    case R::twicOpeningSplits:
        return QStringLiteral("Maintained folder for TWIC opening PGNs created by Database > Import TWIC Files Into Split Folders.");
    case R::twicWhitePlayerSplits: return QStringLiteral("Maintained folder for TWIC PGNs split by the White player name.");
    case R::twicBlackPlayerSplits: return QStringLiteral("Maintained folder for TWIC PGNs split by the Black player name.");
    case R::openingRepertoire:
        return QStringLiteral("Primary library root for opening books and repertoire trees. Scanned recursively.");
    case R::blackRepertoire:
        return QStringLiteral("Optional side-specific repertoire root. Any .otb inside this folder or its subfolders is treated as Black-owned.");
    case R::whiteRepertoire:
        return QStringLiteral("Optional side-specific repertoire root. Any .otb inside this folder or its subfolders is treated as White-owned.");
    case R::backups: return QStringLiteral("Default destination for generated backups, including centralized OTB backups.");
    case R::motifs: return QStringLiteral("Default location for motif study resources such as PDFs, PGNs, videos, and OTB files.");
    case R::videos: return QStringLiteral("Default destination for exported videos and video pickers.");
    case R::pdfs: return QStringLiteral("Default location for imported PDF books and PDF pickers.");
    case R::prepare:
        return QStringLiteral("Default location for opponent preparation folders, repertoires, intersections, puzzles, and preparation history.");
    case R::puzzles: return QStringLiteral("Default location for generated and imported puzzle files.");
    case R::settings: return QStringLiteral("Folder for JSON settings, scan records, and other app-managed configuration files.");
    case R::engines: return QStringLiteral("Default location for engine executables and engine-related pickers.");
    }
    return {};
}

std::optional<VelmoraDirectory> fallbackDirectory(VelmoraFolderRole role) {
    switch (role) {
    case R::databases: return VelmoraDirectory::databases;
    case R::openingRepertoire: return VelmoraDirectory::openingBooks;
    case R::backups: return VelmoraDirectory::backups;
    case R::motifs: return VelmoraDirectory::motifs;
    case R::videos: return VelmoraDirectory::videos;
    case R::pdfs: return VelmoraDirectory::pdfBooks;
    case R::prepare: return VelmoraDirectory::prepare;
    case R::puzzles: return VelmoraDirectory::puzzles;
    case R::settings: return VelmoraDirectory::settings;
    case R::engines: return VelmoraDirectory::engines;
    default: return std::nullopt;
    }
}

QString defaultsKey(VelmoraFolderRole role) {
    return QStringLiteral("velmora.folder.") + rawValue(role) + QStringLiteral(".path");
}

QString noConfiguredFolderMessage(VelmoraFolderRole role) {
    return QStringLiteral("No configured folder for ") + title(role) + QLatin1Char('.');
}

std::optional<QString> configuredVelmoraFolderPath(VelmoraFolderRole role) {
    return trimmedNonEmpty(UserDefaults::standard().optString(defaultsKey(role)));
}

void setConfiguredVelmoraFolderPath(const std::optional<QString>& path, VelmoraFolderRole role) {
    auto& defaults = UserDefaults::standard();
    const auto trimmed = trimmedNonEmpty(path);
    if (!trimmed) defaults.remove(defaultsKey(role));
    else defaults.setString(defaultsKey(role), *trimmed);
}

std::optional<QString> effectiveVelmoraFolderURL(VelmoraFolderRole role, QString* error) {
    FolderError failure;
    auto folder = effectiveVelmoraFolderURL(role, &failure);
    if (!folder && error) *error = failure.description;
    return folder;
}

std::optional<QString> effectiveVelmoraFolderURL(VelmoraFolderRole role, FolderError* error) {
    if (const auto configured = configuredVelmoraFolderPath(role)) {
        const QString path = QDir::cleanPath(*configured);
        if (!ensureDirectoryExists(path, error)) return std::nullopt;
        return path;
    }
    const char* twicName = nullptr;
    if (role == R::twicOpeningSplits) twicName = "TWIC Openings";
    if (role == R::twicWhitePlayerSplits) twicName = "TWIC White Players";
    if (role == R::twicBlackPlayerSplits) twicName = "TWIC Black Players";
    if (twicName) {
        const auto databases = effectiveVelmoraFolderURL(R::databases, error);
        if (!databases) return std::nullopt;
        const QString path = *databases + QLatin1Char('/') + QLatin1String(twicName);
        if (!ensureDirectoryExists(path, error)) return std::nullopt;
        return path;
    }
    const auto fallback = fallbackDirectory(role);
    if (!fallback) {
        if (error) *error = {QString::fromLatin1(FolderError::settingsDomain), 1, noConfiguredFolderMessage(role)};
        return std::nullopt;
    }
    return AppFolders::velmoraDirectory(*fallback, error);
}

std::optional<QString> preferredRepertoireDirectory(std::optional<ChessColor> side) {
    if (side) {
        const auto configured = configuredVelmoraFolderPath(*side == ChessColor::white ? R::whiteRepertoire : R::blackRepertoire);
        if (configured) return configured;
    }
    if (const auto configured = configuredVelmoraFolderPath(R::openingRepertoire)) return configured;
    return effectiveVelmoraFolderURL(R::openingRepertoire);
}

QString normalizedPath(const QString& path) {
    if (path.isEmpty()) return path;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Resolve links in the longest existing prefix; the missing rest is kept as written.
    QString existing = absolute;
    QStringList rest;
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing)) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty()) resolved = existing;
    for (const QString& part : rest) resolved += (resolved.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return QDir::cleanPath(resolved);
}

bool isDescendant(const QString& path, const QString& folder) {
    const QString p = normalizedPath(path);
    const QString f = normalizedPath(folder);
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

std::optional<ChessColor> associatedRepertoireSide(const QString& filePath, bool allowFilenameFallback) {
    const QString file = normalizedPath(filePath);
    auto& defaults = UserDefaults::standard();
    if (const auto white = trimmedNonEmpty(defaults.optString(QStringLiteral("openings_default_white_path"))))
        if (normalizedPath(*white) == file) return ChessColor::white;
    if (const auto black = trimmedNonEmpty(defaults.optString(QStringLiteral("openings_default_black_path"))))
        if (normalizedPath(*black) == file) return ChessColor::black;
    if (const auto root = configuredVelmoraFolderPath(R::whiteRepertoire))
        if (isDescendant(filePath, *root)) return ChessColor::white;
    if (const auto root = configuredVelmoraFolderPath(R::blackRepertoire))
        if (isDescendant(filePath, *root)) return ChessColor::black;
    if (!allowFilenameFallback) return std::nullopt;
    const QString name = QFileInfo(filePath).completeBaseName().toLower();
    const bool hasWhite = name.contains(QLatin1String("white"));
    const bool hasBlack = name.contains(QLatin1String("black"));
    if (hasWhite && !hasBlack) return ChessColor::white;
    if (hasBlack && !hasWhite) return ChessColor::black;
    return std::nullopt;
}

QStringList openingBookSearchDirectories() {
    QStringList candidates;
    if (const auto library = effectiveVelmoraFolderURL(R::openingRepertoire)) candidates << *library;
    if (const auto white = configuredVelmoraFolderPath(R::whiteRepertoire)) candidates << *white;
    if (const auto black = configuredVelmoraFolderPath(R::blackRepertoire)) candidates << *black;
    for (QString& c : candidates) c = normalizedPath(c);
    std::stable_sort(candidates.begin(), candidates.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
    QStringList kept;
    for (const QString& c : candidates) {
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](const QString& k) {
            return c == k || c.startsWith(k + QLatin1Char('/'));
        });
        if (!covered) kept << c;
    }
    return kept;
}

QString otbBackupDirectory(const QString& treeFilePath) {
    const QString source = normalizedPath(QFileInfo(treeFilePath).absolutePath());
    QString backupsRoot;
    if (const auto backups = effectiveVelmoraFolderURL(R::backups)) backupsRoot = *backups;
    else backupsRoot = source + QStringLiteral("/Backups");
    const QString otbRoot = backupsRoot + QStringLiteral("/OTB");

    auto external = [&] {
        QString d = otbRoot + QStringLiteral("/External");
        for (const QString& part : source.split(QLatin1Char('/'), Qt::SkipEmptyParts)) d += QLatin1Char('/') + part;
        return d;
    };
    QString destination;
    if (const auto app = AppFolders::velmoraAppSupportDirectory()) {
        const QString appPath = normalizedPath(*app);
        if (source == appPath) {
            destination = otbRoot;
        } else if (source.startsWith(appPath + QLatin1Char('/'))) {
            destination = otbRoot;
            for (const QString& part : source.mid(appPath.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts))
                destination += QLatin1Char('/') + part;
        } else {
            destination = external();
        }
    } else {
        destination = external();
    }
    FolderError failure;
    if (ensureDirectoryExists(destination, &failure)) return destination;
    VLOG_ERROR(Log::Category::App, QStringLiteral("[BACKUP] Failed to create OTB backup directory %1: %2")
                                       .arg(destination, failure.description));
    return backupsRoot;
}

QString otbBackupURL(const QString& treeFilePath, const QDateTime& date) {
    const QString stamp = date.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return otbBackupDirectory(treeFilePath) + QLatin1Char('/') + QFileInfo(treeFilePath).fileName() + QLatin1Char('.') + stamp +
           QStringLiteral(".bak");
}

} // namespace velmora::FolderRoles
