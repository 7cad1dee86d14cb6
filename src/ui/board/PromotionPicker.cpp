#include "ui/board/PromotionPicker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>

#include "boardmodel/PieceImages.h"

namespace velmora {

PromotionPicker::PromotionPicker(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

const std::array<PieceType, 4>& PromotionPicker::choices() {
    static const std::array<PieceType, 4> c{PieceType::queen, PieceType::rook, PieceType::bishop, PieceType::knight};
    return c;
}

void PromotionPicker::setColor(ChessColor color) {
    color_ = color;
    update();
}

QRectF PromotionPicker::panelRect() const {
    // 20 px inside every edge; the pieces sit in one row.
    const QRectF area = QRectF(rect()).adjusted(20, 20, -20, -20);
    const double cell = std::clamp(std::min(area.width() / 4.6, area.height() / 2.2), 24.0, 96.0);
    const double w = cell * 4 + 24, h = cell + 24 + 34;
    return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
}

QRectF PromotionPicker::choiceRect(int index) const {
    const QRectF panel = panelRect();
    const double cell = (panel.width() - 24) / 4;
    return QRectF(panel.left() + 12 + index * cell, panel.top() + 12, cell, cell);
}

QRectF PromotionPicker::cancelRect() const {
    const QRectF panel = panelRect();
    return QRectF(panel.center().x() - 50, panel.bottom() - 32, 100, 24);
}

void PromotionPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, int(0.18 * 255)));
    const QRectF panel = panelRect();
    QPainterPath path;
    path.addRoundedRect(panel, 12, 12);
    p.fillPath(path, palette().color(QPalette::Window));
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawPath(path);
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < 4; ++i) {
        const QRectF r = choiceRect(i).adjusted(4, 4, -4, -4);
        const ChessPiece piece(choices()[size_t(i)], color_);
        const QImage img = PieceImageProvider::shared().image(piece, QStringLiteral("cuernavaca"), QStringLiteral("plain"),
                                                               int(r.width() * dpr));
        if (!img.isNull()) {
            p.drawImage(r, img);
        } else {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(int(r.height() * 0.85));
            p.setFont(f);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, QString::fromStdString(piece.unicodeSymbol()));
        }
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(cancelRect(), Qt::AlignCenter, tr("Cancel"));
}

void PromotionPicker::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PromotionPicker::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < 4; ++i)
        if (choiceRect(i).contains(event->position())) {
            if (onSelect) onSelect(choices()[size_t(i)]);
            return;
        }
    if (cancelRect().contains(event->position()) && onCancel) onCancel();
}

void PromotionPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && onCancel) {
        onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace velmora
