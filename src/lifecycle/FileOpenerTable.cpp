#include "lifecycle/FileOpenerTable.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::FileOpenerTable {

namespace {
QString extensionOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }
} // namespace

Row rowFor(const QString& path) {
    using P = FileDialogPurpose;
    const QString ext = extensionOf(path);
    auto is = [&ext](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (ext == QLatin1String(n)) return true;
        return false;
    };
    if (is({"bin", "ctg"})) return {Operation::openingBook, QStringLiteral("openingBook"), P::openingBook};
    if (is({"otb"})) return {Operation::repertoireTree, QStringLiteral("openingTree"), P::openingTree};
    if (is({"vmrdb", "pgn"})) return {Operation::database, std::nullopt, P::database};
    if (is({"htm", "html"})) return {Operation::webPage, QStringLiteral("browser"), P::webDocument};
    if (is({"pdf"})) return {Operation::pdf, QStringLiteral("pdfChessbook"), P::pdfBook};
    if (is({"mov", "mp4", "m4v", "avi", "mkv"})) return {Operation::video, QStringLiteral("video"), P::video};
    if (is({"m4a"})) return {Operation::video, QStringLiteral("video"), std::nullopt};
    return {};
}

std::optional<FileDialogPurpose> dialogPurpose(const QString& path) { return rowFor(path).purpose; }

bool isLargePGN(std::int64_t bytes) { return bytes > kLargePGNBytes; }

QString largePGNMessage(std::int64_t bytes) {
    return QStringLiteral("Large PGN (%1 MB)").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
}

QString conversionTarget(const QString& pgnPath) {
    const QFileInfo info(pgnPath);
    return QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".vmrdb"));
}

} // namespace velmora::FileOpenerTable
