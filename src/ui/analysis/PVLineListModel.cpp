#include "ui/analysis/PVLineListModel.h"

namespace velmora::analysispane {

PVLineListModel::Row PVLineListModel::makeRow(const EnginePVLine& line, int index, std::int64_t startMove,
                                              ChessColor startColor) {
    Row row;
    row.line = line;
    row.rank = QString::number(index + 1);
    row.evaluation = QString::fromStdString(line.score.text());
    row.tone = scoreTone(line.score);
    row.moves = QString::fromStdString(formattedPVWithMoveNumbers(line.pv, startMove, startColor));
    row.identity = QStringLiteral("pvrow-%1-%2").arg(line.multipv).arg(line.pv.size());
    return row;
}

void PVLineListModel::setLines(const std::vector<EnginePVLine>& lines, std::int64_t startMove, ChessColor startColor) {
    bool sameKeys = lines.size() == rows_.size() && startMove == startMove_ && startColor == startColor_;
    startMove_ = startMove;
    startColor_ = startColor;
    for (std::size_t i = 0; sameKeys && i < lines.size(); ++i) sameKeys = lines[i].multipv == rows_[i].line.multipv;
    if (!sameKeys) {
        beginResetModel();
        rows_.clear();
        rows_.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) rows_.push_back(makeRow(lines[i], static_cast<int>(i), startMove, startColor));
        ++resets_;
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Row& row = rows_[i];
        const EnginePVLine& line = lines[i];
        const bool movesChanged = line.pv != row.line.pv;
        const bool scoreChanged = !(line.score == row.line.score);
        row.line = line;
        if (!movesChanged && !scoreChanged) continue;
        Row fresh = makeRow(line, static_cast<int>(i), startMove, startColor);
        if (!movesChanged) fresh.moves = std::move(row.moves);
        row = std::move(fresh);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

const EnginePVLine* PVLineListModel::lineAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(row)].line;
}

int PVLineListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PVLineListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.moves;
    case Qt::AccessibleTextRole: return row.rank + QLatin1Char(' ') + row.evaluation + QLatin1Char(' ') + row.moves;
    case RankRole: return row.rank;
    case EvaluationRole: return row.evaluation;
    case ToneRole: return static_cast<int>(row.tone);
    case MultipvRole: return static_cast<qlonglong>(row.line.multipv);
    case IdentityRole: return row.identity;
    default: return {};
    }
}

} // namespace velmora::analysispane
