#pragma once

#include "chess/ChessTypes.h"
#include "platform/VelmoraDirectory.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

class UserDefaults;

enum class VelmoraFolderRole {
    databases,
    twicOpeningSplits,
    twicWhitePlayerSplits,
    twicBlackPlayerSplits,
    openingRepertoire,
    blackRepertoire,
    whiteRepertoire,
    backups,
    motifs,
    videos,
    pdfs,
    prepare,
    puzzles,
    settings,
    engines,
};

namespace FolderRoles {

const std::array<VelmoraFolderRole, 15>& allRoles();
// Settings page groups.
const std::array<VelmoraFolderRole, 13>& workspaceRoles();
const std::array<VelmoraFolderRole, 2>& repertoireOwnershipRoles();

QString rawValue(VelmoraFolderRole role);
std::optional<VelmoraFolderRole> fromRawValue(const QString& raw);
QString title(VelmoraFolderRole role);
QString description(VelmoraFolderRole role);
std::optional<VelmoraDirectory> fallbackDirectory(VelmoraFolderRole role);
// "velmora.folder." + raw value + ".path".
QString defaultsKey(VelmoraFolderRole role);
// "No configured folder for " + title + "."
QString noConfiguredFolderMessage(VelmoraFolderRole role);

// Reads and writes the application's UserDefaults::standard().
std::optional<QString> configuredVelmoraFolderPath(VelmoraFolderRole role);
void setConfiguredVelmoraFolderPath(const std::optional<QString>& path, VelmoraFolderRole role);

// The folder used for the role, created when missing. Fails (none, error set) when it cannot be
// created (the file-system error), or for a side-specific repertoire role without a configured
// folder (domain "VelmoraFolderSettings", code 1, noConfiguredFolderMessage).
std::optional<QString> effectiveVelmoraFolderURL(VelmoraFolderRole role, FolderError* error = nullptr);
// The same with the error's text only.
std::optional<QString> effectiveVelmoraFolderURL(VelmoraFolderRole role, QString* error);

std::optional<QString> preferredRepertoireDirectory(std::optional<ChessColor> side);
// The side that owns a repertoire file: the default files of each side, the side folders, then
// (when allowed) "white" or "black" in the file name.
std::optional<ChessColor> associatedRepertoireSide(const QString& filePath, bool allowFilenameFallback);
QStringList openingBookSearchDirectories();

// Symbolic links resolved (also for paths that do not exist yet), "." and ".." removed.
QString normalizedPath(const QString& path);
bool isDescendant(const QString& path, const QString& folder);

// Backups of repertoire tree files: <backups>/OTB/<mirrored path>, "<name>.<yyyyMMdd-HHmmss>.bak".
QString otbBackupDirectory(const QString& treeFilePath);
QString otbBackupURL(const QString& treeFilePath, const QDateTime& date);

} // namespace FolderRoles

} // namespace velmora
