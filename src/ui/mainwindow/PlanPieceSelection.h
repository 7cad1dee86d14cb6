#pragma once
// The pieces the game-flow tracks can be chosen for, and the sheet that selects and deselects
// them one by one or by colour and type (each press posts one "planModeSelection").

#include "chess/ChessTypes.h"

#include <QDialog>
#include <QString>

#include <vector>

namespace velmora {

class AppState;
class ChessBoard;

struct PlanSelectablePiece {
    ChessSquare square;
    ChessPiece piece;
    QString id() const;    // the square's name ("e4")
    QString label() const; // "White Knight (g1)"
};

// The board's pieces, or the start squares of the repertoire-flow tracks when that flow is on and
// has tracks; white first, then by rank and file.
std::vector<PlanSelectablePiece> planSelectablePieces(const ChessBoard& board, const AppState& appState);

void postPlanPieceSelection(const QString& mode, const QString& color, const std::optional<QString>& pieceType);
void postPlanIndividualSelection(const QString& mode, const ChessSquare& square);

class PlanPieceSelectionSheet final : public QDialog {
    Q_OBJECT
public:
    PlanPieceSelectionSheet(std::vector<PlanSelectablePiece> pieces, QWidget* parent = nullptr);
};

} // namespace velmora
