#include "ui/analysis/GamePickerDialog.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/GameHolders.h"
#include "ui/analysis/AnalysisPanePalette.h"

namespace velmora::analysispane {

class GamePickerModel final : public QAbstractListModel {
public:
    enum Role { ResultRole = Qt::UserRole + 1 };
    explicit GamePickerModel(GameManager& games, QObject* parent) : QAbstractListModel(parent), games_(games) {
        connect(&games, &GameManager::gameHistoryChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(games_.gameHistory().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& games = games_.gameHistory();
        if (!index.isValid() || index.row() >= static_cast<int>(games.size())) return {};
        const ChessGame& game = games[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) return GamePickerDialog::playersText(game);
        if (role == ResultRole) return QString::fromStdString(std::string(rawValue(game.result)));
        return {};
    }

private:
    GameManager& games_;
};

namespace {

class GamePickerDelegate final : public QStyledItemDelegate {
public:
    GamePickerDelegate(double fontScale, QObject* parent)
        : QStyledItemDelegate(parent), players_(paneFont(17, fontScale, QFont::DemiBold)), result_(paneFont(12, fontScale)) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {px(200), QFontMetrics(players_).height() + QFontMetrics(result_).height() + 2 * px(6)};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, QModelIndex());  // the row's hover and background
        p->save();
        const QRect box = option.rect.adjusted(px(10), px(6), -px(10), -px(6));
        const int top = QFontMetrics(players_).height();
        p->setFont(players_);
        p->setPen(option.palette.color(QPalette::Text));
        p->drawText(QRect(box.left(), box.top(), box.width(), top), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->setFont(result_);
        p->setPen(option.palette.color(QPalette::PlaceholderText));
        p->drawText(QRect(box.left(), box.top() + top, box.width(), box.height() - top), Qt::AlignLeft | Qt::AlignTop,
                    index.data(GamePickerModel::ResultRole).toString());
        p->restore();
    }

private:
    QFont players_, result_;
};

} // namespace

GamePickerDialog::GamePickerDialog(GameManager& games, double fontScale, std::function<void(const ChessGame&)> onGameSelected,
                                   QWidget* parent)
    : QDialog(parent), games_(games), onGameSelected_(std::move(onGameSelected)), model_(new GamePickerModel(games, this)),
      list_(new QListView) {
    setWindowTitle(tr("Select Game"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_->setModel(model_);
    list_->setItemDelegate(new GamePickerDelegate(fontScale, list_));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->setAccessibleName(tr("Select Game"));
    layout->addWidget(list_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    resize(px(360), px(420));
}

QString GamePickerDialog::playersText(const ChessGame& game) {
    return QString::fromStdString(game.white) + QStringLiteral(" vs ") + QString::fromStdString(game.black);
}

void GamePickerDialog::choose(int row) {
    const auto& history = games_.gameHistory();
    if (row < 0 || row >= static_cast<int>(history.size())) return;
    const ChessGame game = history[static_cast<std::size_t>(row)];
    if (onGameSelected_) onGameSelected_(game);
}

} // namespace velmora::analysispane
