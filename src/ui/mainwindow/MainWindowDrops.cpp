#include "ui/mainwindow/MainWindowDrops.h"

#include <QMimeData>
#include <QUrl>

namespace velmora::MainWindowDrops {

std::optional<DropAction> decide(const QMimeData* data) {
    if (!data) return std::nullopt;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return DropAction{DropAction::Kind::openFile, url.toLocalFile()};
    if (data->hasText() && !data->text().isEmpty()) return DropAction{DropAction::Kind::openPGNText, data->text()};
    return std::nullopt;
}

bool acceptsDrag(const QMimeData* data) {
    return data && (data->hasUrls() || data->hasText() || data->hasFormat(QStringLiteral("application/x-chess-pgn")));
}

} // namespace velmora::MainWindowDrops
