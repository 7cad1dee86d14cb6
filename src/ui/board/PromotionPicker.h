#pragma once
// The promotion picker shown over the board while a pawn move waits for its piece: a dim layer
// that keeps clicks away from the board, and a panel with the four pieces and a cancel button.
#include <QWidget>

#include <functional>

#include "chess/ChessTypes.h"

namespace velmora {

class PromotionPicker : public QWidget {
    Q_OBJECT
public:
    explicit PromotionPicker(QWidget* parent = nullptr);

    void setColor(ChessColor color);
    ChessColor color() const { return color_; }
    std::function<void(PieceType)> onSelect;
    std::function<void()> onCancel;

    // queen, rook, bishop, knight, then the cancel button, in widget coordinates.
    QRectF choiceRect(int index) const;
    QRectF cancelRect() const;
    static const std::array<PieceType, 4>& choices();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF panelRect() const;
    ChessColor color_ = ChessColor::white;
};

}  // namespace velmora
