#include "boardmodel/PieceImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <map>

namespace velmora {

namespace {

QString defaultDataFolder(const QString& sub) {
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velmora/") + sub;
    if (QFileInfo(installed).isDir()) return installed;
    return QStringLiteral(VELMORA_BOARD_DATA_DIR "/") + sub;
}

}  // namespace

// ---- pieces ----

PieceImageProvider& PieceImageProvider::shared() {
    static PieceImageProvider provider;
    if (provider.folder_.isEmpty()) provider.folder_ = defaultDataFolder(QStringLiteral("pieces"));
    return provider;
}

void PieceImageProvider::setPiecesFolder(const QString& folder) {
    folder_ = folder;
    clearCache();
}

QString PieceImageProvider::artworkFolder(const QString&) { return QStringLiteral("chessnut"); }

std::optional<QString> PieceImageProvider::pieceFile(const ChessPiece& piece, const QString& pieceSet) const {
    const QString name = QStringLiteral("%1%2.svg")
                             .arg(piece.color == ChessColor::white ? QLatin1Char('w') : QLatin1Char('b'))
                             .arg(QLatin1Char(upperPieceLetter(piece.type)));
    const QString path = QDir(folder_).filePath(artworkFolder(pieceSet) + QLatin1Char('/') + name);
    if (!QFileInfo::exists(path)) return std::nullopt;
    return path;
}

QImage PieceImageProvider::image(const ChessPiece& piece, const QString& pieceSet, const QString& style, int pixels) {
    if (pixels <= 0) return {};
    const QString key = QStringLiteral("%1|%2|%3%4|%5")
                            .arg(pieceSet, style)
                            .arg(int(piece.color))
                            .arg(int(piece.type))
                            .arg(pixels);
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) {
        ++stats_.hits;
        return *it;
    }
    ++stats_.misses;
    const auto file = pieceFile(piece, pieceSet);
    if (!file) return {};
    QSvgRenderer renderer(*file);
    if (!renderer.isValid()) return {};
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool styled = pieceSet == QLatin1String("brownWood") || pieceSet == QLatin1String("ivoryOnyx");
        if (styled && style == QLatin1String("shadow")) {
            // A soft offset silhouette under the piece.
            QImage shadow(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            shadow.fill(Qt::transparent);
            {
                QPainter sp(&shadow);
                sp.setRenderHint(QPainter::Antialiasing);
                renderer.render(&sp, QRectF(0, 0, pixels, pixels));
                sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                sp.fillRect(shadow.rect(), QColor(0, 0, 0, 70));
            }
            p.drawImage(QPointF(pixels * 0.02, pixels * 0.03), shadow);
        }
        renderer.render(&p, QRectF(0, 0, pixels, pixels));
    }
    cache_.insert(key, img);
    return img;
}

std::optional<double> PieceImageProvider::contentMaxFraction(const ChessPiece& piece, const QString& pieceSet,
                                                             const QString& style) {
    const QString key = QStringLiteral("%1|%2|%3%4").arg(pieceSet, style).arg(int(piece.color)).arg(int(piece.type));
    if (auto it = fractions_.constFind(key); it != fractions_.constEnd()) return *it;
    const int n = 128;
    const QImage img = image(piece, pieceSet, style, n);
    std::optional<double> fraction;
    if (!img.isNull()) {
        int minX = n, minY = n, maxX = -1, maxY = -1;
        for (int y = 0; y < n; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < n; ++x)
                if (qAlpha(line[x]) > 8) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        }
        if (maxX >= 0) fraction = double(std::max(maxX - minX + 1, maxY - minY + 1)) / n;
    }
    fractions_.insert(key, fraction);
    return fraction;
}

double PieceImageProvider::renderScaleMultiplier(const QString& set, PieceType t) {
    if (set == QLatin1String("carvedWood") || set == QLatin1String("carvedBlackWhite")) {
        if (t == PieceType::pawn) return 0.98;
        if (t == PieceType::rook) return 0.95;
        return 1;
    }
    if (set == QLatin1String("brownWood")) {
        switch (t) {
        case PieceType::pawn: return 1.325;
        case PieceType::rook: return 1.22;
        case PieceType::knight: return 1.22;
        case PieceType::bishop: return 1.15;
        case PieceType::queen: return 1.12;
        case PieceType::king: return 1.02;
        }
    }
    if (set == QLatin1String("ivoryOnyx")) return t == PieceType::pawn ? 1.25 : 1.15;
    return 1;
}

double PieceImageProvider::verticalNudge(const QString& set, PieceType t) {
    if (set != QLatin1String("brownWood")) return 0;
    switch (t) {
    case PieceType::pawn: return -0.12;
    case PieceType::rook: return -0.06;
    case PieceType::knight: return -0.06;
    case PieceType::bishop: return -0.04;
    case PieceType::queen: return -0.04;
    case PieceType::king: return 0.02;
    }
    return 0;
}

void PieceImageProvider::clearCache() {
    cache_.clear();
    fractions_.clear();
    stats_ = {};
}

// ---- textures ----

BoardTextureProvider& BoardTextureProvider::shared() {
    static BoardTextureProvider provider;
    return provider;
}

std::optional<QString> BoardTextureProvider::shippedTexturePath(const QString& name) {
    const QDir dir(defaultDataFolder(QStringLiteral("textures")));
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        const QString path = dir.filePath(name + QLatin1String(ext));
        if (QFileInfo::exists(path)) return path;
    }
    return std::nullopt;
}

std::optional<QColor> BoardTextureProvider::smoothFinishColor(const QString& name) {
    static const std::map<QString, QColor> colors{
        {QStringLiteral("light_Cream_Maple"), QColor(244, 234, 221)},
        {QStringLiteral("light_Natural_Birch"), QColor(248, 240, 228)},
        {QStringLiteral("light_Pale_Bamboo"), QColor(247, 238, 225)},
        {QStringLiteral("light_Warm_Parchment"), QColor(242, 233, 217)},
        {QStringLiteral("light_White_Beech"), QColor(247, 238, 226)},
    };
    auto it = colors.find(name);
    if (it == colors.end()) return std::nullopt;
    return it->second;
}

QImage BoardTextureProvider::image(const QString& name) {
    if (auto it = cache_.constFind(name); it != cache_.constEnd()) return *it;
    if (auto color = smoothFinishColor(name)) {
        QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
        img.fill(*color);
        cache_.insert(name, img);
        return img;
    }
    const auto path = resolver_ ? resolver_(name) : shippedTexturePath(name);
    if (!path) return {};
    QImage img(*path);
    if (img.isNull()) return {};
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cache_.insert(name, img);
    return img;
}

QImage BoardTextureProvider::tile(const QString& name, int pixels) {
    if (pixels <= 0) return {};
    const QString key = name + QLatin1Char('|') + QString::number(pixels);
    if (auto it = tiles_.constFind(key); it != tiles_.constEnd()) return *it;
    const QImage source = image(name);
    if (source.isNull()) return {};
    // Stretched, never tiled or cropped.
    const QImage scaled = source.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    tiles_.insert(key, scaled);
    return scaled;
}

void BoardTextureProvider::clearCache() {
    cache_.clear();
    tiles_.clear();
}

}  // namespace velmora
