#include "ui/analysis/TablebaseViews.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/UserDefaults.h"
#include "ui/analysis/AnalysisPaneText.h"
#include "ui/analysis/PaneSymbols.h"

namespace velmora::analysispane {

namespace {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

PaneSymbol outcomeSymbol(TablebaseOutcome outcome) {
    switch (outcome) {
    case TablebaseOutcome::win: return PaneSymbol::trophy;
    case TablebaseOutcome::draw: return PaneSymbol::equalCircle;
    case TablebaseOutcome::loss: return PaneSymbol::xmarkCircle;
    }
    return PaneSymbol::equalCircle;
}

// One tablebase row: the move (medium weight) at the left, its label at the right.
class TablebaseRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setStyle(const PanePalette& palette, double fontScale) {
        palette_ = palette;
        moveFont_ = paneFont(12, fontScale, QFont::Medium);
        labelFont_ = monospaceFont(12, fontScale);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {px(120), std::max(px(24), QFontMetrics(moveFont_).height() + px(3))};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        const QRect r = option.rect.adjusted(px(2), 0, -px(6), -px(3));
        p->setPen(palette_.text);
        p->setFont(moveFont_);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        p->setFont(labelFont_);
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, index.data(TablebaseMovesModel::LabelRole).toString());
        p->restore();
    }

private:
    PanePalette palette_ = PanePalette::light();
    QFont moveFont_ = paneFont(12, 1, QFont::Medium);
    QFont labelFont_ = monospaceFont(12, 1);
};

} // namespace

// ----- status line ------------------------------------------------------------------------------

TablebaseStatusView::TablebaseStatusView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setResult(TablebaseResult{}, ChessColor::white);
}

void TablebaseStatusView::setResult(const TablebaseResult& result, ChessColor sideToMove) {
    result_ = result;
    text_ = tablebaseStatusText(result, sideToMove);
    setAccessibleName(text_);
    update();
}

void TablebaseStatusView::setStyle(const PanePalette& palette, double fontScale) {
    palette_ = palette;
    fontScale_ = fontScale;
    updateGeometry();
    update();
}

QColor TablebaseStatusView::outcomeColor() const {
    switch (result_.outcome) {
    case TablebaseOutcome::win: return palette_.green;
    case TablebaseOutcome::draw: return palette_.gray;
    case TablebaseOutcome::loss: return palette_.red;
    }
    return palette_.gray;
}

QSize TablebaseStatusView::sizeHint() const {
    const QFontMetrics metrics(paneFont(12, fontScale_, QFont::Medium));
    return {px(200), std::max(metrics.height(), px(14)) + 2 * px(8)};
}

void TablebaseStatusView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = outcomeColor();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6 * kPoint, 6 * kPoint);
    p.fillPath(shape, withOpacity(palette_.controlBackground, 0.5));
    p.setPen(QPen(withOpacity(color, 0.3), 1));
    p.drawPath(shape);
    const QFont font = paneFont(12, fontScale_, QFont::Medium);
    const int iconSize = QFontMetrics(font).height();
    const QRectF icon(px(8), (height() - iconSize) / 2.0, iconSize, iconSize);
    drawSymbol(p, outcomeSymbol(result_.outcome), icon, color);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(icon.right() + px(8), 0, width() - icon.right() - 2 * px(8), height()),
               Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ----- moves model --------------------------------------------------------------------------------

void TablebaseMovesModel::setRows(std::vector<TablebaseMovePresentation> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int TablebaseMovesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant TablebaseMovesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const TablebaseMovePresentation& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(row.move.san.value_or(row.move.uci));
    case LabelRole: return QString::fromStdString(row.label());
    case UCIRole: return QString::fromStdString(row.id());
    case Qt::AccessibleTextRole:
        return QString::fromStdString(row.move.san.value_or(row.move.uci) + " " + row.label());
    default: return {};
    }
}

// Display only: no row can be selected or activated.
Qt::ItemFlags TablebaseMovesModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// ----- moves view ---------------------------------------------------------------------------------

TablebaseMovesView::TablebaseMovesView(UserDefaults* defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults), model_(new TablebaseMovesModel(this)), title_(new QLabel(tr("Tablebase moves"))),
      sortToggle_(new QCheckBox(tr("Sort by DTM"))),
      caption_(new QLabel(tr("DTM in half-moves, including the listed move. Results are for the side to move."))),
      list_(new QListView) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(px(8), px(4), px(8), px(4));
    layout->setSpacing(px(4));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(sortToggle_);
    layout->addLayout(header);
    caption_->setWordWrap(true);
    layout->addWidget(caption_);
    list_->setModel(model_);
    list_->setItemDelegate(new TablebaseRowDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setAccessibleName(tr("Tablebase moves"));
    layout->addWidget(list_);
    sortToggle_->setChecked(sortByDTM());
    connect(sortToggle_, &QCheckBox::toggled, this, [this](bool on) { setSortByDTM(on); });
    // Every list reads the same key: a toggle in one re-orders all.
    connect(&this->defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key != QLatin1String(sortKey)) return;
        const bool sorted = sortByDTM();
        if (sortToggle_->isChecked() != sorted) {
            const QSignalBlocker block(sortToggle_);
            sortToggle_->setChecked(sorted);
        }
        rebuild();
    });
    setStyle(palette_, fontScale_);
}

UserDefaults& TablebaseMovesView::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

bool TablebaseMovesView::sortByDTM() const { return defaults().boolValue(sortKey, true); }

void TablebaseMovesView::setSortByDTM(bool sorted) {
    if (defaults().contains(sortKey) && sortByDTM() == sorted) return;
    defaults().setBool(sortKey, sorted);
    rebuild();
}

void TablebaseMovesView::setProbe(const TablebaseProbe& probe) {
    probe_ = probe;
    rebuild();
}

void TablebaseMovesView::rebuild() {
    model_->setRows(TablebaseMovePresentation::rows(probe_, sortByDTM()));
    // 24 points a row (rounded once, so that up to six rows fill the list exactly), at most 160.
    const int points = tablebaseMovesListHeight(probe_.moves.size());
    list_->setFixedHeight(points % 24 == 0 ? points / 24 * px(24) : px(points));
}

void TablebaseMovesView::setStyle(const PanePalette& palette, double fontScale) {
    palette_ = palette;
    fontScale_ = fontScale;
    const QFont base = paneFont(12, fontScale);
    setFont(base);
    title_->setFont(paneFont(12, fontScale, QFont::DemiBold));
    sortToggle_->setFont(base);
    caption_->setFont(base);
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::WindowText, palette.secondaryText);
    caption_->setPalette(captionPalette);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, palette.text);
    title_->setPalette(titlePalette);
    sortToggle_->setPalette(titlePalette);
    QPalette listPalette = list_->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(listPalette);
    static_cast<TablebaseRowDelegate*>(list_->itemDelegate())->setStyle(palette, fontScale);
    list_->doItemsLayout();
    list_->viewport()->update();
}

} // namespace velmora::analysispane
