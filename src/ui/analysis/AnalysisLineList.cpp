#include "ui/analysis/AnalysisLineList.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

#include "ui/analysis/PVLineListModel.h"

namespace velmora::analysispane {

namespace {
constexpr int kPadX = 6;      // points, left and right of a row's content
constexpr int kPadY = 3;      // points, above and below
constexpr int kGap = 6;       // points between the evaluation column and the moves
constexpr int kRankGap = 4;   // points between rank and evaluation
constexpr int kRowSpacing = 1;
constexpr int kListMargin = 8;
} // namespace

PVLineDelegate::PVLineDelegate(QObject* parent) : QStyledItemDelegate(parent) { setStyle(LineListStyle{}); }

void PVLineDelegate::setStyle(const LineListStyle& style) {
    style_ = style;
    rankFont_ = paneFont(10, style.fontScale, QFont::Medium);
    evalFont_ = monospaceFont(10, style.fontScale, QFont::DemiBold);
    movesFont_ = monospaceFont(10, style.fontScale);
}

int PVLineDelegate::evaluationColumnWidth() const {
    const QFontMetrics rank(rankFont_), eval(evalFont_);
    const int rankWidth = std::max(px(12), rank.horizontalAdvance(QStringLiteral("10")));
    const int textWidth = std::max(px(analysispane::evaluationTextWidth(style_.fontScale, style_.columnScale)),
                                   eval.horizontalAdvance(QStringLiteral("+00.00")));
    return std::max(px(analysispane::evaluationColumnWidth(style_.fontScale, style_.columnScale)), rankWidth + px(kRankGap) + textWidth);
}

int PVLineDelegate::rowHeight() const {
    const int text = std::max({QFontMetrics(rankFont_).height(), QFontMetrics(evalFont_).height(),
                               QFontMetrics(movesFont_).height()});
    return text + 2 * px(kPadY);
}

QSize PVLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PVLineListModel*>(index.model());
    const int moves = model ? QFontMetrics(movesFont_).horizontalAdvance(model->movesText(index.row())) : 0;
    return {px(kPadX) * 2 + evaluationColumnWidth() + px(kGap) + moves + 1, rowHeight() + kRowSpacing};
}

void PVLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PVLineListModel*>(index.model());
    if (!model) return;
    const PanePalette& pal = style_.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -kRowSpacing);
    if (const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget))
        row.setRight(std::max(row.right(), static_cast<qreal>(view->viewport()->width() - 1 + view->horizontalScrollBar()->value())));
    QColor background = index.row() % 2 == 0 ? pal.rowOdd : pal.rowEven;
    if (option.state & QStyle::State_MouseOver) background = QColor::fromRgbF(
        background.redF() * 0.92f + pal.blue.redF() * 0.08f, background.greenF() * 0.92f + pal.blue.greenF() * 0.08f,
        background.blueF() * 0.92f + pal.blue.blueF() * 0.08f);
    QPainterPath shape;
    shape.addRoundedRect(row, 2 * kPoint, 2 * kPoint);
    painter->fillPath(shape, background);

    const int left = option.rect.left() + px(kPadX);
    const QRect content(left, option.rect.top(), option.rect.width() - 2 * px(kPadX), option.rect.height() - kRowSpacing);
    const QFontMetrics rankMetrics(rankFont_);
    const int rankWidth = std::max(px(12), rankMetrics.horizontalAdvance(QStringLiteral("10")));
    painter->setFont(rankFont_);
    painter->setPen(pal.secondaryText);
    painter->drawText(QRect(left, content.top(), rankWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(PVLineListModel::RankRole).toString());

    const auto tone = static_cast<ScoreTone>(index.data(PVLineListModel::ToneRole).toInt());
    const int evalLeft = left + rankWidth + px(kRankGap);
    const int columnRight = left + evaluationColumnWidth();
    painter->setFont(evalFont_);
    painter->setPen(tone == ScoreTone::white ? pal.green : tone == ScoreTone::black ? pal.red : pal.text);
    const QString eval = QFontMetrics(evalFont_).elidedText(index.data(PVLineListModel::EvaluationRole).toString(),
                                                           Qt::ElideRight, columnRight - evalLeft);
    painter->drawText(QRect(evalLeft, content.top(), columnRight - evalLeft, content.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, eval);

    painter->setFont(movesFont_);
    painter->setPen(pal.text);
    const int movesLeft = columnRight + px(kGap);
    painter->drawText(QRect(movesLeft, content.top(), std::max(0, int(row.right()) - movesLeft), content.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, model->movesText(index.row()));
    painter->restore();
}

AnalysisLineList::AnalysisLineList(QWidget* parent) : QListView(parent), delegate_(new PVLineDelegate(this)) {
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setUniformItemSizes(false);
    setSpacing(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setViewportMargins(px(kListMargin), 0, px(kListMargin), px(kListMargin));
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Engine lines"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!model_) return;
        if (const EnginePVLine* line = model_->lineAt(index.row())) emit lineClicked(*line);
    });
}

void AnalysisLineList::setLineModel(PVLineListModel* model) {
    model_ = model;
    setModel(model);
}

void AnalysisLineList::setStyle(const LineListStyle& style) {
    delegate_->setStyle(style);
    setSpacing(0);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, style.palette.tableBackground);
    pal.setColor(QPalette::Window, style.palette.tableBackground);
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    setAutoFillBackground(true);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int AnalysisLineList::contentHeight() const {
    const int rows = model_ ? model_->rowCount() : 0;
    return rows * (delegate_->rowHeight() + kRowSpacing) + px(kListMargin) +
           (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
}

} // namespace velmora::analysispane
