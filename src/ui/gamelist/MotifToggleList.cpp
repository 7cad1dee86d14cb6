#include "ui/gamelist/MotifToggleList.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/gamelist/GameTableColors.h"

namespace velmora {

namespace {

constexpr int kMotifRole = Qt::UserRole + 1;
constexpr int kHeaderRole = Qt::UserRole + 2;

// Rows inset from the edge, group titles in the secondary colour, no hover or focus marks.
class ToggleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        o.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Selected);
        if (index.data(kHeaderRole).toBool()) {
            painter->save();
            QFont f = o.font;
            f.setWeight(QFont::DemiBold);
            painter->setFont(f);
            painter->setPen(SheetColors::forPalette(o.palette).secondary);
            painter->drawText(o.rect.adjusted(10, 6, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
            painter->restore();
            return;
        }
        o.rect.adjust(10, 0, -10, 0);
        QStyledItemDelegate::paint(painter, o, index);
    }

    // The switch is hit where it is drawn.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        QStyleOptionViewItem o = option;
        o.rect.adjust(10, 0, -10, 0);
        return QStyledItemDelegate::editorEvent(event, model, o, index);
    }
};

}  // namespace

MotifToggleList::MotifToggleList(MotifWorkingSet& working, QWidget* parent) : QListWidget(parent), working_(working)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    setItemDelegate(new ToggleDelegate(this));
    QFont headerFont = font();
    headerFont.setWeight(QFont::DemiBold);
    for (const MotifSection& section : motifSections()) {
        auto* header = new QListWidgetItem(section.title, this);
        header->setFlags(Qt::ItemIsEnabled);
        header->setFont(headerFont);
        header->setData(kHeaderRole, true);
        header->setSizeHint(QSize(0, 28));
        for (Motif m : section.motifs) {
            auto* item = new QListWidgetItem(displayName(m), this);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setData(kMotifRole, int(m));
            item->setSizeHint(QSize(0, 20));
            motifItems_.emplace_back(m, item);
        }
    }
    refresh();
    setCurrentItem(nullptr);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (refreshing_ || !item->data(kMotifRole).isValid()) return;
        working_.set(Motif(item->data(kMotifRole).toInt()), item->checkState() == Qt::Checked);
    });
}

void MotifToggleList::refresh()
{
    refreshing_ = true;
    for (const auto& [m, item] : motifItems_) item->setCheckState(working_.isOn(m) ? Qt::Checked : Qt::Unchecked);
    refreshing_ = false;
}

QStringList MotifToggleList::sectionTitles() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kHeaderRole).toBool()) out << item(i)->text();
    return out;
}

QListWidgetItem* MotifToggleList::itemFor(Motif motif) const
{
    for (const auto& [m, item] : motifItems_)
        if (m == motif) return item;
    return nullptr;
}

}  // namespace velmora
