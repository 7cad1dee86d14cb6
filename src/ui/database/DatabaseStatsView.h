#pragma once
// The statistics card of the listed games: total, White wins, Black wins, draws and, when any
// game is rated on both sides, the average rating.
#include <QFrame>

#include "browser/GameStatistics.h"

namespace velmora {

class DatabaseStatsView : public QFrame {
    Q_OBJECT
public:
    explicit DatabaseStatsView(const GameStatistics& stats, QWidget* parent = nullptr);
    // (label, value) of each row shown, in order.
    static std::vector<std::pair<QString, QString>> rows(const GameStatistics& stats);
};

}  // namespace velmora
