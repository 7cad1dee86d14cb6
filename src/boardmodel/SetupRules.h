#pragma once
// Position set-up: the palettes and the per-kind limits, the drag payload "VMR_PIECE|c|k" and the
// decoding of dropped data, the pieces each side has lost, and the icon grid of the side panel.
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chess/ChessBoard.h"
#include "chess/ChessTypes.h"

namespace velmora {

// king, queen, rook, bishop, knight, pawn.
const std::array<PieceType, 6>& setupPaletteOrder();
// pawn 8, rook 10, knight 10, bishop 10, queen 9, king 1.
int setupPieceLimit(PieceType type);
// The kinds of the order whose count of that colour on the board is below the limit.
std::vector<ChessPiece> availableSetupPalettePieces(const ChessBoard& board, ChessColor color,
                                                    const std::array<PieceType, 6>& order = setupPaletteOrder());
// Whether a placement keeps the kind's limit (an identical piece on the target is not counted).
bool setupPlacementAllowed(const ChessBoard& board, const ChessPiece& piece, ChessSquare square);

// "VMR_PIECE|w|q": three non-empty fields, the prefix exact, "w" White and anything else Black,
// the kind a lower-case letter.
std::optional<ChessPiece> decodePalettePayload(const QString& text);
QString encodePalettePayload(const ChessPiece& piece);

// Dropped data is read only up to this many bytes; a larger payload is refused unread.
inline constexpr qsizetype kMaxDropPayloadBytes = 4096;
// One representation of a dragged item: its MIME type and bytes.
struct DropRepresentation {
    QString mimeType;
    QByteArray data;
};
// The piece a dropped item names. Text (UTF-8 or UTF-16 with a byte-order mark) and RTF are read;
// the first representation that reads as text decides, later ones are not tried. An oversized or
// undecodable payload gives nothing.
std::optional<ChessPiece> decodeDroppedPiece(const std::vector<DropRepresentation>& representations);
// The plain text of a small RTF document (control words and groups dropped); none when the data
// is not RTF.
std::optional<QString> plainTextFromRTF(const QByteArray& rtf);

// Pieces missing from each side's starting army (queen, rooks, bishops, knights, pawns order);
// first White's, then Black's.
std::pair<std::vector<ChessPiece>, std::vector<ChessPiece>> capturedPiecesRelativeToStart(const ChessBoard& board);

// The icon column of one half of the side panel.
struct IconGridSpec {
    bool twoColumns = false;
    double size = 28;
    friend bool operator==(const IconGridSpec&, const IconGridSpec&) = default;
};
IconGridSpec gridSpec(int count, double panelWidth, double availableHeight);

}  // namespace velmora
