#pragma once
// Study square overlays: the selected motif of the shown game, the motif selections of the
// current position, the comment's corresponding squares and the selected strategic signal, each
// turned into per-square records, merged, with numbered badges laid out per square.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chess/ChessTypes.h"
#include "chess/Uuid.h"
#include "model/MotifInstance.h"
#include "model/PositionFeatures.h"

namespace velmora {

using KeySquare = MotifInstance::KeySquare;
using Side = PositionFeatures::Side;

// A piece a motif is about; kind and role by their case names ("knight", "attacker"). A kind
// given as its letter ("n") is read as well.
struct BoardMotifKeyPiece {
    std::string kind;
    std::string square;
    std::string role;
    friend bool operator==(const BoardMotifKeyPiece&, const BoardMotifKeyPiece&) = default;
};

// The motif occurrence fields the board reads.
struct BoardMotifInstance {
    Uuid id;
    int startPly = 0;
    int endPly = 0;
    std::string motif;  // the stored case name ("pin", "knightFork", ...)
    std::vector<std::string> keySquares;
    std::vector<KeySquare> keySquaresRich;
    std::vector<BoardMotifKeyPiece> keyPieces;
    std::optional<Side> benefitingSide;
    std::optional<Side> sufferingSide;
};

struct BoardMotifSelection {
    std::string motif;
    std::string title;
    std::vector<std::string> keySquares;
    std::vector<KeySquare> keySquaresRich;
    std::vector<BoardMotifKeyPiece> keyPieces;
    std::optional<Side> benefitingSide;
    std::optional<Side> sufferingSide;
};

struct BoardStrategicSelection {
    Uuid gameID;
    int positionPly = 0;
    std::string positionFEN;
    std::string signalID;
    std::vector<std::string> keySquares;
};

struct BoardMotifSquareOverlay {
    std::string id;
    ChessSquare square;
    QColor fill;
    QColor stroke;
    QColor badgeColor;
    bool drawsRegionDecoration = false;
    bool drawsRegionOutline = false;
    double lineWidth = 1.5;
    bool drawsInnerMarker = false;
    std::optional<std::string> annotationLabel;
    KeySquare::AnnotationStyle annotationStyle = KeySquare::AnnotationStyle::plain;
    KeySquare::AnnotationRegion annotationRegion = KeySquare::AnnotationRegion::full;
    int numberedBadgeIndex = 0;
    int numberedBadgeCount = 1;
    bool hidesDuplicateBadge = false;
};

struct MotifSquareColors {
    QColor fill;
    QColor stroke;
    QColor badge;
    bool drawsRegionDecoration = false;
    bool drawsRegionOutline = false;
};
MotifSquareColors motifSquareColors(const KeySquare& square, std::optional<Side> benefitingSide);
// (fill, stroke) by role.
std::pair<QColor, QColor> motifPieceColors(const BoardMotifKeyPiece& piece);

// max(m x 0.06, 1.5).
double motifOverlayLineWidth(double cellW, double cellH);

std::vector<BoardMotifSquareOverlay> makeMotifSquareOverlays(const std::vector<KeySquare>& keySquaresRich,
                                                             const std::vector<std::string>& keySquares,
                                                             const std::vector<BoardMotifKeyPiece>& keyPieces,
                                                             std::optional<Side> benefitingSide,
                                                             std::optional<Side> sufferingSide,
                                                             const std::string& overlayIDPrefix, double cellW,
                                                             double cellH);

// The inputs of the four producers, read from the application state and the game model.
struct MotifOverlayInputs {
    double cellW = 0;
    double cellH = 0;
    bool showSelectedMotifOverlay = true;
    bool showCommentCorrespondingSquares = false;
    int currentPly = 0;
    std::string fen;
    std::optional<Uuid> currentGameKey;
    // The instance with the selected id among the shown game's stored motifs.
    std::optional<BoardMotifInstance> selectedMotif;
    // In the order the application state gives them.
    std::vector<BoardMotifSelection> currentPositionSelections;
    std::vector<KeySquare> correspondingSquares;
    std::optional<BoardStrategicSelection> strategic;
    // (fill, stroke) of a strategic signal.
    std::function<std::pair<QColor, QColor>(const std::string& signalID)> strategicColors;
};

std::vector<BoardMotifSquareOverlay> currentMotifSquareOverlays(const MotifOverlayInputs& in);
std::vector<BoardMotifSquareOverlay> currentPositionMotifSquareOverlays(const MotifOverlayInputs& in);
std::vector<BoardMotifSquareOverlay> currentCommentCorrespondingSquareOverlays(const MotifOverlayInputs& in);
std::vector<BoardMotifSquareOverlay> currentStrategicSquareOverlays(const MotifOverlayInputs& in);
// The four merged, with the numbered badges of each square numbered and repeats hidden.
std::vector<BoardMotifSquareOverlay> currentAnalysisSquareOverlays(const MotifOverlayInputs& in);
void numberMotifBadges(std::vector<BoardMotifSquareOverlay>& overlays);
// Numbers inside texts compare by value ("2" before "10"), the rest case-insensitively.
int naturalCompare(const QString& a, const QString& b);

// True when both FENs agree on placement, side to move, castling and en passant.
bool fensMatchIgnoringCounters(const std::string& a, const std::string& b);
// The teal pair for every signal until the signal palette exists.
std::pair<QColor, QColor> strategicSignalColors(const std::string& signalID);

// ---- badge geometry ----

enum class BadgeAlignment { center, topLeading, topTrailing, bottomLeading, bottomTrailing };
BadgeAlignment motifOverlayBadgeAlignment(const BoardMotifSquareOverlay& overlay, bool hasPiece);

namespace MotifNumberBadgeLayout {
QRectF frame(int index, int count, QSizeF size, bool hasPiece);
}

struct NumberedBadgeGeometry {
    QPointF center;
    double diameter = 0;
    double fontSize = 0;
};
// Where a numbered badge is drawn inside its cell; none when it is not drawn.
std::optional<NumberedBadgeGeometry> numberedBadgeGeometry(const BoardMotifSquareOverlay& overlay, double cellW,
                                                           double cellH, bool hasPiece);

// The important squares by rank, then file.
std::vector<ChessSquare> sortedImportantSquares(std::vector<ChessSquare> squares);

}  // namespace velmora
