#pragma once
// The rows of the game table as a ten-column item model. data() is constant time: it reads the
// row's game, the ECO text from the list model's cache and the move count from what the game
// already holds; a game whose length only its PGN text can tell is counted in the background,
// a batch of the rows asked for at a time, never on the GUI thread.
#include <QAbstractTableModel>
#include <QFont>
#include <QFutureWatcher>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "browser/GameListRow.h"
#include "ui/gamelist/GameTableColors.h"

namespace velmora {

class GameListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using EcoText = std::function<QString(const GameListRow&)>;

    explicit GameListModel(QObject* parent = nullptr);
    ~GameListModel() override;

    // The rows in display order. The same rows in the same order (a game replaced, a count filled
    // in) only refresh the cells; anything else resets the model.
    void setRows(GameListRows rows);
    const GameListRows& rows() const { return rows_; }
    // The row of an id, through an index built on first use after each change.
    std::optional<int> rowOfId(int64_t id) const;

    void setEcoText(EcoText ecoText);
    // The ECO texts changed somewhere: the column is refreshed once, on the next turn of the loop.
    void ecoTextsChanged();
    void setColors(const GameTableColors& colors);
    const GameTableColors& colors() const { return colors_; }
    void setActiveGameId(std::optional<Uuid> id);
    const std::optional<Uuid>& activeGameId() const { return activeGameId_; }
    const QFont& cellFont() const { return font_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of a cell (tests and benchmarks read the table through it).
    QString text(int row, int column) const;
    // Background counts still on their way.
    bool isCounting() const { return countWatcher_ != nullptr || !pendingCounts_.empty(); }

private:
    std::optional<int64_t> moveCount(const GameListRow& row) const;
    void requestCount(const GameListRow& row) const;
    void startCounting();
    void refreshColumn(int column);

    GameListRows rows_;
    EcoText ecoText_;
    GameTableColors colors_;
    std::optional<Uuid> activeGameId_;
    QFont font_;
    bool ecoRefreshQueued_ = false;

    mutable std::unordered_map<int64_t, int> rowOfId_;
    mutable bool rowIndexValid_ = false;

    // Games counted from their PGN text, by game id; games waiting for a count.
    std::unordered_map<Uuid, int64_t> countedMoves_;
    mutable std::vector<std::shared_ptr<const GameRowData>> pendingCounts_;
    mutable std::unordered_set<Uuid> countRequested_;
    QFutureWatcher<std::vector<std::pair<Uuid, int64_t>>>* countWatcher_ = nullptr;
};

}  // namespace velmora
