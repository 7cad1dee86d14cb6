#pragma once
// What the board's title strip shows besides the product name: the game-flow and position-setup
// banners, the set-up menu with "Done" (only for a position that can be played from) and
// "Cancel", and the lock that says the board stays where it is.

#include "panes/PaneModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmora {

class AppState;

// The title of an ordinary pane's card: a database pane names its database and its counts.
QString databaseHeaderTitle(const PaneState& pane, const AppState& appState);

namespace PositionSetupActions {
// Applies the set-up board as the scratch position; nothing when the position has problems.
void commit(AppState& appState);
// Restores the position the set-up began with.
void cancel(AppState& appState);
} // namespace PositionSetupActions

class BoardStrip final : public QWidget {
    Q_OBJECT
public:
    BoardStrip(AppState& appState, QWidget* parent = nullptr);
    QLabel* gameFlowBanner() const { return flow_; }
    QLabel* setupBanner() const { return setup_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* lock() const { return lock_; }

private:
    void refresh();

    AppState& app_;
    QLabel* flow_ = nullptr;
    QLabel* setup_ = nullptr;
    QToolButton* menu_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* lock_ = nullptr;
};

} // namespace velmora
