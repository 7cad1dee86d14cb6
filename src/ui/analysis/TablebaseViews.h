#pragma once
// The tablebase section of the analysis pane: the one-line verdict for the analysed position and
// the list of the tablebase's moves with their result and distance to mate (display only).
#include <QAbstractListModel>
#include <QWidget>

#include <optional>
#include <vector>

#include "chess/ChessTypes.h"
#include "engine/TablebaseRecords.h"
#include "ui/analysis/AnalysisPanePalette.h"

class QCheckBox;
class QLabel;
class QListView;

namespace velmora {
class UserDefaults;
}

namespace velmora::analysispane {

class TablebaseStatusView final : public QWidget {
    Q_OBJECT
public:
    explicit TablebaseStatusView(QWidget* parent = nullptr);
    void setResult(const TablebaseResult& result, ChessColor sideToMove);
    void setStyle(const PanePalette& palette, double fontScale);
    QString text() const { return text_; }
    QColor outcomeColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TablebaseResult result_;
    QString text_;
    PanePalette palette_ = PanePalette::light();
    double fontScale_ = 1.0;
};

// The rows of a probe, in the service's order or sorted by result and distance.
class TablebaseMovesModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LabelRole = Qt::UserRole + 1, UCIRole };
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<TablebaseMovePresentation> rows);
    const std::vector<TablebaseMovePresentation>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<TablebaseMovePresentation> rows_;
};

class TablebaseMovesView final : public QWidget {
    Q_OBJECT
public:
    // The sort choice is the user default "analysisTablebaseSortByDTM" (true when never written).
    static constexpr const char* sortKey = "analysisTablebaseSortByDTM";

    explicit TablebaseMovesView(UserDefaults* defaults = nullptr, QWidget* parent = nullptr);
    void setProbe(const TablebaseProbe& probe);
    void setStyle(const PanePalette& palette, double fontScale);
    bool sortByDTM() const;
    void setSortByDTM(bool sorted);
    const TablebaseMovesModel& model() const { return *model_; }
    QListView* list() const { return list_; }
    QCheckBox* sortToggle() const { return sortToggle_; }

private:
    void rebuild();
    UserDefaults& defaults() const;

    UserDefaults* defaults_;
    TablebaseProbe probe_;
    TablebaseMovesModel* model_;
    QLabel* title_;
    QCheckBox* sortToggle_;
    QLabel* caption_;
    QListView* list_;
    PanePalette palette_ = PanePalette::light();
    double fontScale_ = 1.0;
};

} // namespace velmora::analysispane
