#include "ui/mainwindow/PlanPieceSelection.h"

#include "appstate/AppState.h"
#include "chess/ChessBoard.h"
#include "platform/NotificationCenter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace velmora {

namespace {
QString typeWord(PieceType t) {
    switch (t) {
    case PieceType::pawn: return QStringLiteral("Pawn");
    case PieceType::rook: return QStringLiteral("Rook");
    case PieceType::knight: return QStringLiteral("Knight");
    case PieceType::bishop: return QStringLiteral("Bishop");
    case PieceType::queen: return QStringLiteral("Queen");
    case PieceType::king: return QStringLiteral("King");
    }
    return {};
}
QString squareName(const ChessSquare& s) { return QString(QChar('a' + s.file)) + QString::number(s.rank + 1); }
} // namespace

QString PlanSelectablePiece::id() const { return squareName(square); }
QString PlanSelectablePiece::label() const {
    return QStringLiteral("%1 %2 (%3)")
        .arg(piece.color == ChessColor::white ? QStringLiteral("White") : QStringLiteral("Black"), typeWord(piece.type), id());
}

std::vector<PlanSelectablePiece> planSelectablePieces(const ChessBoard& board, const AppState& app) {
    std::map<std::pair<int, int>, PlanSelectablePiece> pieces;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (const auto& p = board.squares()[rank][file]) pieces[{rank, file}] = {ChessSquare{file, rank}, *p};
    if (app.planShowRepertoireFlow()) {
        std::map<std::pair<int, int>, PlanSelectablePiece> tracks;
        for (const auto& t : app.repertoireFlowSnapshotTracks())
            tracks.try_emplace({t.startSquare.rank, t.startSquare.file}, PlanSelectablePiece{t.startSquare, t.piece});
        if (!tracks.empty()) pieces = std::move(tracks);
    }
    std::vector<PlanSelectablePiece> out;
    for (auto& [key, p] : pieces) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [](const PlanSelectablePiece& a, const PlanSelectablePiece& b) {
        if (a.piece.color != b.piece.color) return a.piece.color == ChessColor::white;
        if (a.square.rank != b.square.rank) return a.square.rank < b.square.rank;
        return a.square.file < b.square.file;
    });
    return out;
}

void postPlanPieceSelection(const QString& mode, const QString& color, const std::optional<QString>& pieceType) {
    QVariantMap info{{QStringLiteral("mode"), mode}, {QStringLiteral("color"), color}};
    if (pieceType) info.insert(QStringLiteral("pieceType"), *pieceType);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::planModeSelection), QVariant(), info);
}

void postPlanIndividualSelection(const QString& mode, const ChessSquare& square) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::planModeSelection), QVariant(),
                                             {{QStringLiteral("mode"), mode}, {QStringLiteral("square"), squareName(square)}});
}

PlanPieceSelectionSheet::PlanPieceSelectionSheet(std::vector<PlanSelectablePiece> pieces, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Pieces"));
    setMinimumSize(430, 480);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Select Pieces"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    header->addWidget(title);
    header->addStretch();
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    outer->addLayout(header);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* sections = new QVBoxLayout(body);
    sections->setSpacing(16);
    auto section = [&](const QString& name) {
        auto* box = new QWidget(body);
        box->setStyleSheet(QStringLiteral("background: rgba(128,128,128,40); border-radius: 8px;"));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
        auto* label = new QLabel(name, box);
        label->setStyleSheet(QStringLiteral("font-weight: 600; background: transparent;"));
        layout->addWidget(label);
        sections->addWidget(box);
        return layout;
    };
    auto buttons = [](QBoxLayout* row, std::function<void()> select, std::function<void()> deselect, const QString& s,
                      const QString& d, QWidget* owner) {
        auto* a = new QPushButton(s, owner);
        auto* b = new QPushButton(d, owner);
        QObject::connect(a, &QPushButton::clicked, owner, std::move(select));
        QObject::connect(b, &QPushButton::clicked, owner, std::move(deselect));
        row->addWidget(a);
        row->addWidget(b);
    };
    QVBoxLayout* individual = section(QStringLiteral("Individual Pieces"));
    if (pieces.empty()) individual->addWidget(new QLabel(QStringLiteral("No selectable pieces"), body));
    for (const PlanSelectablePiece& p : pieces) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(p.label(), body));
        row->addStretch();
        const ChessSquare sq = p.square;
        buttons(row, [sq] { postPlanIndividualSelection(QStringLiteral("select"), sq); },
                [sq] { postPlanIndividualSelection(QStringLiteral("deselect"), sq); }, QStringLiteral("Select"),
                QStringLiteral("Deselect"), body);
        individual->addLayout(row);
    }
    static const std::pair<const char*, const char*> types[] = {{"Pawns", "pawn"},     {"Knights", "knight"}, {"Bishops", "bishop"},
                                                                {"Rooks", "rook"},     {"Queens", "queen"},   {"Kings", "king"}};
    for (const QString& color : {QStringLiteral("white"), QStringLiteral("black")}) {
        QVBoxLayout* s = section(color == QLatin1String("white") ? QStringLiteral("White") : QStringLiteral("Black"));
        auto* all = new QHBoxLayout;
        buttons(all, [color] { postPlanPieceSelection(QStringLiteral("select"), color, std::nullopt); },
                [color] { postPlanPieceSelection(QStringLiteral("deselect"), color, std::nullopt); }, QStringLiteral("Select All"),
                QStringLiteral("Deselect All"), body);
        all->addStretch();
        s->addLayout(all);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        int i = 0;
        for (const auto& [label, key] : types) {
            auto* cell = new QHBoxLayout;
            cell->addWidget(new QLabel(QString::fromLatin1(label), body));
            cell->addStretch();
            const QString type = QString::fromLatin1(key);
            buttons(cell, [color, type] { postPlanPieceSelection(QStringLiteral("select"), color, type); },
                    [color, type] { postPlanPieceSelection(QStringLiteral("deselect"), color, type); }, QStringLiteral("Select"),
                    QStringLiteral("Deselect"), body);
            grid->addLayout(cell, i / 2, i % 2);
            ++i;
        }
        s->addLayout(grid);
    }
    sections->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

} // namespace velmora
