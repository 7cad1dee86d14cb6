#pragma once
// The shown engine lines as a list model: one row per line, keyed by its multi-PV index. A new set
// of lines with the same indexes in the same order updates the rows in place and announces only
// the rows whose text changed; the texts are made once per change, never in data().
#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <vector>

#include "engine/EnginePVLine.h"
#include "ui/analysis/AnalysisPaneText.h"

namespace velmora::analysispane {

class PVLineListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RankRole = Qt::UserRole + 1,  // "1", "2", ... (the row's place, not the multi-PV index)
        EvaluationRole,               // "+0.35", "M3"
        ToneRole,                     // ScoreTone as int
        MultipvRole,
        IdentityRole,                 // "pvrow-<multipv>-<moves>"
    };

    using QAbstractListModel::QAbstractListModel;

    // The lines of a position whose first move is `startMove` played by `startColor`.
    void setLines(const std::vector<EnginePVLine>& lines, std::int64_t startMove, ChessColor startColor);
    const EnginePVLine* lineAt(int row) const;
    // The numbered moves of a row (the display role).
    const QString& movesText(int row) const { return rows_[static_cast<std::size_t>(row)].moves; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // How many setLines calls replaced the whole list (tests, benchmarks).
    int resetCount() const { return resets_; }

private:
    struct Row {
        EnginePVLine line;
        QString rank;
        QString evaluation;
        ScoreTone tone = ScoreTone::level;
        QString moves;
        QString identity;
    };
    static Row makeRow(const EnginePVLine& line, int index, std::int64_t startMove, ChessColor startColor);

    std::vector<Row> rows_;
    std::int64_t startMove_ = 1;
    ChessColor startColor_ = ChessColor::white;
    int resets_ = 0;
};

} // namespace velmora::analysispane
