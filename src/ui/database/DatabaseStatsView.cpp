#include "ui/database/DatabaseStatsView.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

std::vector<std::pair<QString, QString>> DatabaseStatsView::rows(const GameStatistics& s)
{
    std::vector<std::pair<QString, QString>> out = {{QStringLiteral("Total Games:"), QString::number(s.totalGames)},
                                                    {QStringLiteral("White Wins:"), QString::number(s.whiteWins)},
                                                    {QStringLiteral("Black Wins:"), QString::number(s.blackWins)},
                                                    {QStringLiteral("Draws:"), QString::number(s.draws)}};
    if (s.averageElo >= 1) out.emplace_back(QStringLiteral("Avg Rating:"), QString::number(s.averageElo));
    return out;
}

DatabaseStatsView::DatabaseStatsView(const GameStatistics& stats, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("statsCard"));
    setStyleSheet(QStringLiteral("#statsCard { background: palette(base); border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Statistics"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    int r = 0;
    for (const auto& [label, value] : rows(stats)) {
        auto* l = new QLabel(label, this);
        l->setForegroundRole(QPalette::PlaceholderText);
        grid->addWidget(l, r, 0);
        grid->addWidget(new QLabel(value, this), r, 1);
        ++r;
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
}

}  // namespace velmora
