#pragma once
// What a drop on the main window opens: the first file of the drop (a file wins over text), else
// its text as PGN; anything else is refused.

#include <QString>

#include <optional>

class QMimeData;

namespace velmora::MainWindowDrops {

struct DropAction {
    enum class Kind { openFile, openPGNText };
    Kind kind;
    QString payload; // the file's path, or the text
};

// None: the drop is refused.
std::optional<DropAction> decide(const QMimeData* data);
bool acceptsDrag(const QMimeData* data);

} // namespace velmora::MainWindowDrops
