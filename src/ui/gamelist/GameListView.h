#pragma once
// The game table of the database window: the rows of one game list in ten fixed columns, coloured
// by selection, active game and game number, with remembered column widths, multiple selection,
// a header that sorts, and four callbacks for the user's gestures on a row (a double click opens;
// the "Game" context menu opens, duplicates, moves to a game number or deletes).
//
// Widths are read from the settings when the table is shown and written only when the user
// resizes a column, never by the table's own layout. Only White, Black and Event change width.
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

#include "browser/GameListRow.h"
#include "gamelist/GameTableColumns.h"
#include "ui/gamelist/GameListModel.h"
#include "ui/gamelist/GameTableHeader.h"

class QMenu;

namespace velmora {

class AppState;
class DatabaseViewModel;

class GameListView : public QWidget {
    Q_OBJECT
public:
    using RowCallback = std::function<void(const GameListRow&)>;
    // Runs a context menu and returns the chosen action (tests answer it without a person).
    using MenuRunner = std::function<QAction*(QMenu&, const QPoint& globalPos)>;

    explicit GameListView(QWidget* parent = nullptr);
    ~GameListView() override;

    // The game list: its filtered rows, sort state and ECO texts are shown, header clicks sort it.
    void setViewModel(DatabaseViewModel* viewModel);
    // The active game and the palette (followed while the store lives).
    void setAppState(AppState* appState);
    // Rows shown without a list model (the list model's filtered rows otherwise).
    void setRows(GameListRows rows);
    const GameListRows& rows() const { return model_->rows(); }
    void setColors(const GameTableColors& colors);
    void setActiveGameId(std::optional<Uuid> id) { model_->setActiveGameId(id); }

    RowCallback onRowSelected, onRowDeleted, onRowDuplicated, onMoveGameToNumber;

    std::set<int64_t> selectedRowIds() const;
    void setSelectedRowIds(const std::set<int64_t>& ids);

    // The gestures, as the table reports them.
    void handleHeaderClick(int column);
    void handleRowDoubleClick(int row);
    // Opens the "Game" menu over a row (nothing outside the rows).
    void showContextMenu(int row, const QPoint& globalPos);
    void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }

    QTableView* tableView() const { return table_; }
    GameTableHeader* header() const { return header_; }
    GameListModel* model() const { return model_; }
    const ColumnWidthMemory& widthMemory() const { return widths_; }
    static constexpr int kRowHeight = 22;

signals:
    void selectedRowIdsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyColumnLayout();
    void onSectionResized(int column, int oldSize, int newSize);
    void syncSortIndicator();
    void applyPalette();
    void rowsReplaced(GameListRows rows);
    void runContextAction(const RowCallback& callback);

    GameListModel* model_;
    QTableView* table_;
    GameTableHeader* header_;
    QPointer<DatabaseViewModel> viewModel_;
    QPointer<AppState> appState_;
    QMetaObject::Connection appStateConnection_;
    std::vector<QMetaObject::Connection> viewModelConnections_;
    ColumnWidthMemory widths_;
    bool applyingLayout_ = false;
    std::optional<int> contextRowIndex_;
    MenuRunner menuRunner_;
};

}  // namespace velmora
