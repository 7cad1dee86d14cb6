#include "ui/analysis/HeaderButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include "ui/analysis/AnalysisPanePalette.h"

namespace velmora::analysispane {

namespace {
constexpr int kSpacing = 4;  // points between symbol and text
}

HeaderButton::HeaderButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void HeaderButton::setLook(const Look& look) {
    look_ = look;
    updateGeometry();
    update();
}

void HeaderButton::setLeadingSymbol(std::optional<PaneSymbol> symbol) {
    leading_ = symbol;
    updateGeometry();
    update();
}

void HeaderButton::setTrailingSymbol(std::optional<PaneSymbol> symbol) {
    trailing_ = symbol;
    updateGeometry();
    update();
}

void HeaderButton::setSpinning(bool spinning) {
    if (spinning_ == spinning) return;
    spinning_ = spinning;
    if (spinning_ && !spinTimer_) spinTimer_ = startTimer(50);
    if (!spinning_ && spinTimer_) {
        killTimer(spinTimer_);
        spinTimer_ = 0;
    }
    updateGeometry();
    update();
}

QFont HeaderButton::buttonFont() const { return paneFont(look_.fontPoints, 1.0, look_.weight); }

int HeaderButton::symbolSize() const { return QFontMetrics(buttonFont()).ascent(); }

QSize HeaderButton::sizeHint() const {
    const QFontMetrics metrics(buttonFont());
    int width = metrics.horizontalAdvance(text());
    const int symbol = symbolSize();
    const int extras = (leading_ || spinning_ ? 1 : 0) + (trailing_ ? 1 : 0);
    width += extras * (symbol + px(kSpacing));
    width = std::max(width + 2 * px(look_.padX), px(look_.minimumWidth));
    return {width, metrics.height() + 2 * px(look_.padY)};
}

void HeaderButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, look_.radius * kPoint, look_.radius * kPoint);
    QColor fill = look_.fill;
    if (fill.alpha() == 0 && (hovered_ || isDown())) {
        fill = look_.text;
        fill.setAlphaF(isDown() ? 0.16f : 0.08f);
    } else if (isDown()) {
        fill = fill.darker(115);
    } else if (hovered_ && fill.alpha() > 0) {
        fill = fill.lighter(108);
    }
    p.fillPath(shape, fill);
    if (look_.border.alpha() > 0) {
        p.setPen(QPen(look_.border, 1));
        p.drawPath(shape);
    }
    const QFontMetrics metrics(buttonFont());
    const int symbol = symbolSize();
    int contentWidth = metrics.horizontalAdvance(text());
    if (leading_ || spinning_) contentWidth += symbol + px(kSpacing);
    if (trailing_) contentWidth += symbol + px(kSpacing);
    double x = (width() - contentWidth) / 2.0;
    const double symbolTop = (height() - symbol) / 2.0;
    QColor ink = look_.text;
    if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.45f);
    if (spinning_) {
        // A spinner at 0.7 of the symbol size.
        const double d = symbol * 0.7;
        const QRectF arc(x + (symbol - d) / 2, symbolTop + (symbol - d) / 2, d, d);
        p.setPen(QPen(ink, std::max(1.5, d * 0.16), Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arc, -spinAngle_ * 16, 270 * 16);
        x += symbol + px(kSpacing);
    } else if (leading_) {
        drawSymbol(p, *leading_, QRectF(x, symbolTop, symbol, symbol), ink);
        x += symbol + px(kSpacing);
    }
    p.setFont(buttonFont());
    p.setPen(ink);
    const int textWidth = metrics.horizontalAdvance(text());
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth + px(kSpacing);
    if (trailing_) drawSymbol(p, *trailing_, QRectF(x, symbolTop + symbol * 0.15, symbol * 0.7, symbol * 0.7), ink);
}

void HeaderButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() != spinTimer_) return QAbstractButton::timerEvent(event);
    spinAngle_ = (spinAngle_ + 30) % 360;
    update();
}

void HeaderButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HeaderButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace velmora::analysispane
