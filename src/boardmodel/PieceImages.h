#pragma once
// Piece art and square textures. Piece images are SVG files rendered once per (set, style, piece,
// device pixels) and kept; square textures are image files (or five flat smooth-finish colours)
// kept by name, and scaled copies kept per tile size.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

#include "chess/ChessTypes.h"

namespace velmora {

class PieceImageProvider {
public:
    // The application's provider; its folder is the shipped piece sets.
    static PieceImageProvider& shared();

    // The folder holding one sub-folder per artwork set.
    void setPiecesFolder(const QString& folder);
    QString piecesFolder() const { return folder_; }
    // The artwork set a piece set is drawn with (one ships: every set uses it).
    static QString artworkFolder(const QString& pieceSet);
    // The SVG file of a piece, if the artwork has one.
    std::optional<QString> pieceFile(const ChessPiece& piece, const QString& pieceSet) const;

    // The piece rendered into a square image of `pixels` device pixels; a null image when the set
    // has no art for it (the board then draws the Unicode symbol).
    QImage image(const ChessPiece& piece, const QString& pieceSet, const QString& style, int pixels);
    // The share of its image that the drawing fills (largest side of the opaque area).
    std::optional<double> contentMaxFraction(const ChessPiece& piece, const QString& pieceSet, const QString& style);

    // Scale factor by piece kind for a set.
    static double renderScaleMultiplier(const QString& pieceSet, PieceType type);
    // Vertical nudge (fraction of the cell) of the brownWood set.
    static double verticalNudge(const QString& pieceSet, PieceType type);

    struct Stats {
        int hits = 0;
        int misses = 0;
    };
    const Stats& stats() const { return stats_; }
    void clearCache();

private:
    QString folder_;
    QHash<QString, QImage> cache_;
    QHash<QString, std::optional<double>> fractions_;
    Stats stats_;
};

class BoardTextureProvider {
public:
    static BoardTextureProvider& shared();

    // name -> image file; the default looks in the shipped textures folder.
    using Resolver = std::function<std::optional<QString>(const QString& name)>;
    void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }
    static std::optional<QString> shippedTexturePath(const QString& name);

    static std::optional<QColor> smoothFinishColor(const QString& name);
    // The texture image; null when the name resolves to nothing (tried again next time).
    QImage image(const QString& name);
    // The texture stretched to a square of `pixels` device pixels.
    QImage tile(const QString& name, int pixels);
    void clearCache();

private:
    Resolver resolver_;
    QHash<QString, QImage> cache_;
    QHash<QString, QImage> tiles_;
};

}  // namespace velmora
