#pragma once
// The file opener's rules by extension (compared lower-cased): which service opens a file, which
// pane comes forward and under which dialog purpose its folder is remembered; and the large-PGN
// question asked before a PGN is opened from the open panel.

#include "platform/FileDialogDirectoryManager.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora::FileOpenerTable {

enum class Operation { openingBook, repertoireTree, database, webPage, pdf, video, none };

struct Row {
    Operation operation = Operation::none;
    std::optional<QString> paneId;             // "workspaceShowPane" target; databases post none
    std::optional<FileDialogPurpose> purpose;  // folder remembered for the next dialog of the kind
};

Row rowFor(const QString& path);
std::optional<FileDialogPurpose> dialogPurpose(const QString& path);

// A PGN above 20 MiB (exactly 20 MiB is not large) asks whether to convert it first.
inline constexpr std::int64_t kLargePGNBytes = 20 * 1024 * 1024;
bool isLargePGN(std::int64_t bytes);
// "Large PGN (20.0 MB)"
QString largePGNMessage(std::int64_t bytes);
// The binary database written beside the PGN: same folder, name without extension + ".vmrdb".
QString conversionTarget(const QString& pgnPath);

} // namespace velmora::FileOpenerTable
