#pragma once
// The small painted buttons of the analysis pane's header: an optional leading symbol, a text, an
// optional trailing symbol, in a rounded shape that is filled (Go/Stop) or bordered and tinted.
#include <QAbstractButton>
#include <QColor>

#include <optional>

#include "ui/analysis/PaneSymbols.h"

namespace velmora::analysispane {

class HeaderButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor fill;               // transparent for a bordered button
        QColor border;
        QColor text;
        double radius = 6;         // points
        double fontPoints = 11;
        QFont::Weight weight = QFont::Medium;
        int minimumWidth = 0;      // points
        int padX = 8, padY = 4;    // points
    };

    explicit HeaderButton(const QString& text, QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setLeadingSymbol(std::optional<PaneSymbol> symbol);
    void setTrailingSymbol(std::optional<PaneSymbol> symbol);
    // A turning arc before the text (the search runs).
    void setSpinning(bool spinning);
    bool isSpinning() const { return spinning_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont buttonFont() const;
    int symbolSize() const;
    Look look_;
    std::optional<PaneSymbol> leading_, trailing_;
    bool spinning_ = false;
    int spinTimer_ = 0;
    int spinAngle_ = 0;
    bool hovered_ = false;
};

} // namespace velmora::analysispane
