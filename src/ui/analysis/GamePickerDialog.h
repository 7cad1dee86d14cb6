#pragma once
// "Select Game": the games of the game manager, one row each (players, result), painted by a
// delegate (the list can hold every game in memory); a click on a row hands that game to the caller.
#include <QDialog>

#include <functional>

#include "chess/ChessGame.h"

class QListView;

namespace velmora {
class GameManager;
}

namespace velmora::analysispane {

class GamePickerModel;

class GamePickerDialog final : public QDialog {
    Q_OBJECT
public:
    GamePickerDialog(GameManager& games, double fontScale, std::function<void(const ChessGame&)> onGameSelected,
                     QWidget* parent = nullptr);
    // "White vs Black".
    static QString playersText(const ChessGame& game);
    QListView* list() const { return list_; }
    // The row's game, as a click passes it.
    void choose(int row);

private:
    GameManager& games_;
    std::function<void(const ChessGame&)> onGameSelected_;
    GamePickerModel* model_;
    QListView* list_;
};

} // namespace velmora::analysispane
