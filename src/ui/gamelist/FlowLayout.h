#pragma once
// A layout that lines its items up in rows and wraps at its width (the ECO chips). The pass is
// gamelist/FlowPass: an item that ends exactly at the edge stays on its row.
#include <QLayout>
#include <QList>

namespace velmora {

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, double spacing = 4);
    ~FlowLayout() override;

    double itemSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> itemSizes() const;

    QList<QLayoutItem*> items_;
    double spacing_;
};

}  // namespace velmora
