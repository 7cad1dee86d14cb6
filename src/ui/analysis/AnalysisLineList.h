#pragma once
// The engine lines of the analysis pane: a list view over PVLineListModel whose rows a delegate
// paints (rank, coloured evaluation, numbered moves in a fixed-pitch font), alternating the two
// row colours. Long lines scroll sideways with the list. A click on a row reports its line.
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

#include "engine/EnginePVLine.h"
#include "ui/analysis/AnalysisPanePalette.h"

namespace velmora::analysispane {

class PVLineListModel;

struct LineListStyle {
    PanePalette palette = PanePalette::light();
    double fontScale = 1.0;    // analysisFontScale
    double columnScale = 1.0;  // analysisEvalColumnWidthScale
};

class PVLineDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PVLineDelegate(QObject* parent = nullptr);
    void setStyle(const LineListStyle& style);
    const LineListStyle& style() const { return style_; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Layout of one row in logical pixels.
    int evaluationColumnWidth() const;
    int rowHeight() const;

private:
    LineListStyle style_;
    QFont rankFont_, evalFont_, movesFont_;
};

class AnalysisLineList final : public QListView {
    Q_OBJECT
public:
    explicit AnalysisLineList(QWidget* parent = nullptr);
    void setLineModel(PVLineListModel* model);
    void setStyle(const LineListStyle& style);
    PVLineDelegate& delegate() const { return *delegate_; }
    // The height that shows every row without a vertical scroll bar.
    int contentHeight() const;

signals:
    void lineClicked(const velmora::EnginePVLine& line);

private:
    PVLineDelegate* delegate_;
    PVLineListModel* model_ = nullptr;
};

} // namespace velmora::analysispane
