#include "ui/mainwindow/GameFlowMenu.h"

#include "appstate/AppState.h"
#include "game/GameViewModel.h"
#include "platform/NotificationCenter.h"
#include "ui/mainwindow/TextPrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace velmora::GameFlowMenu {

namespace {
const QString kBullet = QStringLiteral("\u2022 ");
QString marked(const QString& title, bool on) { return on ? kBullet + title : title; }
QString movesTitle(const char* prefix, int n) { return QStringLiteral("%1%2 moves").arg(QLatin1String(prefix)).arg(n); }
} // namespace

Remaining remaining(int totalPly, int currentPly) {
    Remaining r;
    r.plies = std::max(totalPly - currentPly, 0);
    r.moves = (r.plies + 1) / 2;
    return r;
}

std::vector<LookAheadCommand> lookAheadCommands(const Remaining& r) {
    std::vector<LookAheadCommand> out;
    if (r.plies < 1) return out;
    for (int n = 1; n <= std::min(r.moves, 20); ++n) out.push_back({n, std::min(2 * n, r.plies)});
    if (r.plies >= 41) {
        out.push_back({0, 0});
        for (int n : {25, 30, 40, 50, 75, 100})
            if (n <= r.moves) out.push_back({n, std::min(2 * n, r.plies)});
    }
    return out;
}

std::optional<int> parseCustomCount(const QString& text, int maxMoves) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (trimmed.isEmpty() || !number.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    const int upper = std::max(maxMoves, 1);
    if (!ok) return trimmed.startsWith(QLatin1Char('-')) ? 1 : upper; // beyond 64 bits: clamped all the same
    return static_cast<int>(std::min<qlonglong>(std::max<qlonglong>(value, 1), upper));
}

void populate(QMenu& menu, AppState& app, GameViewModel& game, const QString& treeMode, std::function<void()> selectPieces,
              QWidget* dialogParent) {
    menu.clear();
    AppState* a = &app;
    menu.addAction(app.planModeEnabled() ? QStringLiteral("Turn Off Game Flow Mode") : QStringLiteral("Turn On Game Flow Mode"),
                   [a] {
                       const bool was = a->planModeEnabled();
                       a->setPlanModeEnabled(!was);
                       if (was) {
                           a->setPlanShowRepertoireFlow(false);
                           a->setPlanShowVariationsAsPlan(false);
                           a->setPlanOverlaySnapshotTracks({});
                       }
                   });
    menu.addAction(marked(QStringLiteral("Show Variations as Game Flow"), app.planShowVariationsAsPlan()), [a] {
        a->setPlanShowVariationsAsPlan(!a->planShowVariationsAsPlan());
        if (a->planShowVariationsAsPlan()) {
            a->setPlanModeEnabled(true);
            a->setPlanShowRepertoireFlow(false);
        }
    });
    const QString flowTitle = treeMode == QLatin1String("table") ? QStringLiteral("Repertoire Flow from Current Position")
                                                                 : QStringLiteral("Repertoire Flow from Flowchart");
    menu.addAction(marked(flowTitle, app.planShowRepertoireFlow()), [a] {
        a->setPlanShowRepertoireFlow(!a->planShowRepertoireFlow());
        if (a->planShowRepertoireFlow()) {
            a->setPlanModeEnabled(true);
            a->setPlanShowVariationsAsPlan(false);
        }
    });
    const bool flow = app.planShowRepertoireFlow();
    auto toggle = [&menu](const QString& title, bool value, bool enabled, std::function<void(bool)> set) {
        QAction* act = menu.addAction(title);
        act->setCheckable(true);
        act->setChecked(value);
        act->setEnabled(enabled);
        QObject::connect(act, &QAction::toggled, act, std::move(set));
    };
    toggle(QStringLiteral("AI Comment on Rep Flow Jump"), app.planRepertoireFlowAICommentOnJump(), flow,
           [a](bool on) { a->setPlanRepertoireFlowAICommentOnJump(on); });
    toggle(QStringLiteral("Show All Rep Flow Pieces"), app.planRepertoireFlowShowAllPieces(), flow,
           [a](bool on) { a->setPlanRepertoireFlowShowAllPieces(on); });
    const int depth = app.planRepertoireFlowMaxDepthPlies();
    QMenu* depthMenu = menu.addMenu(QStringLiteral("Rep Flow Depth: ") +
                                    (depth == 0 ? QStringLiteral("Entire Branch") : QStringLiteral("%1 ply").arg(depth)));
    depthMenu->setEnabled(flow);
    depthMenu->addAction(marked(QStringLiteral("Entire Branch"), depth == 0), [a] { a->setPlanRepertoireFlowMaxDepthPlies(0); });
    depthMenu->addSeparator();
    for (int d : {1, 2, 4, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64})
        depthMenu->addAction(marked(QStringLiteral("%1 ply").arg(d), depth == d), [a, d] { a->setPlanRepertoireFlowMaxDepthPlies(d); });
    const int breadth = app.planRepertoireFlowMaxMovesPerPosition();
    QMenu* breadthMenu = menu.addMenu(QStringLiteral("Rep Flow Moves/Position: %1").arg(breadth));
    breadthMenu->setEnabled(flow);
    for (int m : {1, 2, 3, 4, 5, 8, 10, 12, 16, 20})
        breadthMenu->addAction(marked(QString::number(m), breadth == m), [a, m] { a->setPlanRepertoireFlowMaxMovesPerPosition(m); });
    menu.addAction(marked(QStringLiteral("Important Squares Submode"), app.planImportantSquaresModeEnabled()),
                   [a] { a->setPlanImportantSquaresModeEnabled(!a->planImportantSquaresModeEnabled()); });
    toggle(QStringLiteral("Show Important Squares"), app.planShowImportantSquares(), true,
           [a](bool on) { a->setPlanShowImportantSquares(on); });
    QMenu* autoAdd = menu.addMenu(QStringLiteral("Auto-Add Important Squares"));
    for (int n : {2, 3})
        autoAdd->addAction(QStringLiteral("Add Squares with %1+ Move Contacts").arg(n), [n] {
            NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::planAddImportantSquaresByContacts),
                                                     QVariant(), {{QStringLiteral("minimumContacts"), n}});
        });
    QAction* clear = menu.addAction(QStringLiteral("Clear Important Squares"), [a] { a->setPlanImportantSquares({}); });
    clear->setEnabled(!app.planImportantSquares().empty());
    toggle(QStringLiteral("Show Move Numbers"), app.planShowMoveNumbers(), true, [a](bool on) { a->setPlanShowMoveNumbers(on); });

    // The opacity row: a label with the percentage over a slider in tenths.
    auto* row = new QWidget(&menu);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(24, 4, 12, 4);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Clutter Opacity"), row));
    top->addStretch();
    auto* percent = new QLabel(QStringLiteral("%1%").arg(std::lround(app.planChipOpacity() * 100)), row);
    percent->setStyleSheet(QStringLiteral("color: palette(mid); font-family: monospace;"));
    top->addWidget(percent);
    column->addLayout(top);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(2, 10);
    slider->setValue(static_cast<int>(std::lround(app.planChipOpacity() * 10)));
    slider->setFixedWidth(170);
    QObject::connect(slider, &QSlider::valueChanged, row, [a, percent](int tenth) {
        a->setPlanChipOpacity(tenth / 10.0);
        percent->setText(QStringLiteral("%1%").arg(tenth * 10));
    });
    column->addWidget(slider);
    auto* opacity = new QWidgetAction(&menu);
    opacity->setDefaultWidget(row);
    menu.addAction(opacity);
    menu.addSeparator();

    if (!app.planModeEnabled()) return;
    const Remaining r = remaining(game.totalPly(), game.currentPly());
    const std::optional<int> look = app.planModeLookAhead();
    menu.addAction(marked(QStringLiteral("All Moves"), !look), [a] {
        a->setPlanModeUseCustomCount(false);
        a->setPlanModeLookAhead(std::nullopt);
    });
    if (r.plies >= 1) {
        menu.addSeparator();
        const int P = r.plies;
        toggle(QStringLiteral("Use Custom Count"), app.planModeUseCustomCount(), true, [a, P](bool on) {
            a->setPlanModeUseCustomCount(on);
            if (on) a->setPlanModeLookAhead(std::min(2 * std::max(a->planModeCustomCount(), 1), P));
        });
        const int maxMoves = std::max(r.moves, 1);
        menu.addAction(QStringLiteral("Set Custom Count\u2026 (%1)").arg(app.planModeCustomCount()), [a, maxMoves, P, dialogParent] {
            TextPrompt::Request request;
            request.message = QStringLiteral("Game Flow Move Count");
            request.informativeText = QStringLiteral("Enter the number of moves to display.");
            request.placeholder = QStringLiteral("1-%1").arg(maxMoves);
            request.initialText = QString::number(a->planModeCustomCount());
            request.buttons = {QStringLiteral("Apply"), QStringLiteral("Cancel")};
            request.fieldWidth = 160;
            const TextPrompt::Answer answer = TextPrompt::run(request, dialogParent);
            if (answer.button != 0) return;
            const auto count = parseCustomCount(answer.text, maxMoves);
            if (!count) return;
            a->setPlanModeCustomCount(*count);
            a->setPlanModeUseCustomCount(true);
            a->setPlanModeLookAhead(std::min(*count * 2, P));
        });
        menu.addSeparator();
        for (const LookAheadCommand& c : lookAheadCommands(r)) {
            if (c.moves == 0) {
                menu.addSeparator();
                continue;
            }
            const int L = c.plies;
            menu.addAction(marked(movesTitle("Next ", c.moves), look == L), [a, L] {
                a->setPlanModeUseCustomCount(false);
                a->setPlanModeLookAhead(L);
            });
        }
        menu.addAction(marked(movesTitle("All ", r.moves), look == P), [a, P] {
            a->setPlanModeUseCustomCount(false);
            a->setPlanModeLookAhead(P);
        });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select Pieces\u2026"), std::move(selectPieces));
}

} // namespace velmora::GameFlowMenu
