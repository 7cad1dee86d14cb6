#pragma once
// The game table's header: flat cells in the table's header colours, one-pixel column separators
// in the grid colour, and a chevron on the column that shows the sort. The sort state is set from
// outside (the list model's); a click only reports the column.
#include <QHeaderView>

#include "ui/gamelist/GameTableColors.h"

namespace velmora {

class GameTableHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GameTableHeader(QWidget* parent = nullptr);

    void setColors(const GameTableColors& colors);
    // The column that shows the chevron, and its direction (up for ascending).
    void setSortState(int section, bool ascending);
    int sortSection() const { return sortSection_; }
    bool sortAscending() const { return sortAscending_; }

    static constexpr int kHeight = 24;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    GameTableColors colors_;
    int sortSection_ = -1;
    bool sortAscending_ = true;
};

}  // namespace velmora
