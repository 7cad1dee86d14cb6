#include "panes/PaneContentKinds.h"

#include <utility>

namespace velmora::PaneContentRegistry {

const QStringList& knownKinds() {
    static const QStringList kinds{
        QStringLiteral("board"),        QStringLiteral("pgn"),
        QStringLiteral("database"),     QStringLiteral("dbFavorites"),
        QStringLiteral("dbList"),       QStringLiteral("analysis"),
        QStringLiteral("chat"),         QStringLiteral("motifDetail"),
        QStringLiteral("motifCatalog"), QStringLiteral("pdfChessbook"),
        QStringLiteral("players"),      QStringLiteral("events"),
        QStringLiteral("features"),     QStringLiteral("openingBook"),
        QStringLiteral("openingTree"),  QStringLiteral("openingBookWhite"),
        QStringLiteral("openingBookBlack"), QStringLiteral("training"),
        QStringLiteral("help"),         QStringLiteral("browser"),
        QStringLiteral("browserSites"), QStringLiteral("video"),
        QStringLiteral("videoList"),    QStringLiteral("videoMoments"),
        QStringLiteral("playEngine"),   QStringLiteral("playLichess"),
        QStringLiteral("engineVsEngine"), QStringLiteral("positionRecognition"),
        QStringLiteral("scoresheet"),   QStringLiteral("repertoireScanResults"),
        QStringLiteral("splitTreeStats"),
    };
    return kinds;
}

QString normalizedKind(const QString& kind) {
    // QString::trimmed() trims Unicode white space, line breaks included.
    return kind.trimmed();
}

QSizeF detachedDefaultSize(const QString& kind) {
    static const std::pair<const char*, QSizeF> sizes[] = {
        {"board", {600, 650}},
        {"analysis", {500, 400}},
        {"pgn", {450, 500}},
        {"database", {700, 500}},
        {"dbList", {700, 500}},
        {"openingBook", {600, 450}},
        {"players", {500, 400}},
        {"events", {520, 430}},
        {"chat", {450, 500}},
        {"pdfChessbook", {700, 800}},
        {"repertoireScanResults", {980, 620}},
        {"splitTreeStats", {1180, 720}},
        {"videoMoments", {760, 640}},
        {"positionRecognition", {520, 720}},
        {"scoresheet", {940, 680}},
    };
    const QString k = normalizedKind(kind);
    for (const auto& [name, size] : sizes)
        if (k == QLatin1String(name)) return size;
    return {500, 400};
}

} // namespace velmora::PaneContentRegistry
