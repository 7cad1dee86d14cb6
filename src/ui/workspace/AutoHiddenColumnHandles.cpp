#include "ui/workspace/AutoHiddenColumnHandles.h"

#include "panes/WorkspaceEnvironment.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace velmora::workspace {

HiddenColumnHandles hiddenColumnHandles(int userColCount, bool hasRightPanes, bool hasTabsPanes, double width) {
    return {userColCount > 3 && hasTabsPanes && width < kTabsColumnNeeds, userColCount >= 3 && hasRightPanes && width < kRightColumnNeeds};
}

AutoHiddenColumnHandles::AutoHiddenColumnHandles(WorkspaceEnvironment& environment, QWidget* parent)
    : QWidget(parent), env_(environment) {
    setObjectName(QStringLiteral("autoHiddenColumnHandles"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto handle = [this](const QString& text, bool tabs) {
        auto* b = new QPushButton(QStringLiteral("\u25E8 ") + text, this);
        b->setObjectName(QStringLiteral("hiddenColumnHandle:") + text);
        b->setCursor(Qt::PointingHandCursor);
        const QColor accent = accentColor();
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 11px; font-weight: 600; border: none; "
                                        "border-radius: 10px; padding: 6px 10px; background: %1; }")
                             .arg(accent.name()));
        connect(b, &QPushButton::clicked, this, [this, tabs] { clicked(tabs); });
        b->hide();
        return b;
    };
    auto hint = [this](double needs) {
        auto* l = new QLabel(QStringLiteral("Increase width to \u2265 %1 px").arg(static_cast<long long>(needs)), this);
        l->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 10px;"));
        l->hide();
        return l;
    };
    tabs_ = handle(QStringLiteral("Tabs"), true);
    tabsHint_ = hint(kTabsColumnNeeds);
    right_ = handle(QStringLiteral("Right"), false);
    rightHint_ = hint(kRightColumnNeeds);
}

void AutoHiddenColumnHandles::present(int userColCount, bool hasRightPanes, bool hasTabsPanes, double width) {
    width_ = width;
    const HiddenColumnHandles due = hiddenColumnHandles(userColCount, hasRightPanes, hasTabsPanes, width);
    tabs_->setVisible(due.tabs);
    right_->setVisible(due.right);
    if (!due.tabs) tabsHint_->hide();
    if (!due.right) rightHint_->hide();
    // Only the handles take the pointer; the rest of the overlay lets everything through.
    setVisible(due.tabs || due.right);
    place();
}

void AutoHiddenColumnHandles::clicked(bool tabs) {
    const double needs = tabs ? kTabsColumnNeeds : kRightColumnNeeds;
    const double width = parentWidget() ? parentWidget()->width() : width_;
    if (needs <= width) {
        env_.setColumnCount(std::max(env_.columnCount(), tabs ? 4 : 3));
        return;
    }
    QLabel* hint = tabs ? tabsHint_ : rightHint_;
    hint->show();
    place();
    QPointer<QLabel> guard(hint);
    QTimer::singleShot(1600, this, [this, guard] {
        if (guard) guard->hide();
        place();
    });
}

void AutoHiddenColumnHandles::resizeEvent(QResizeEvent*) { place(); }

// A column of handles and hints hanging in the top-right corner (10 from the top, 4 from the edge).
void AutoHiddenColumnHandles::place() {
    int y = 10;
    QRegion mask;
    for (QWidget* w : {static_cast<QWidget*>(tabs_), static_cast<QWidget*>(tabsHint_), static_cast<QWidget*>(right_),
                       static_cast<QWidget*>(rightHint_)}) {
        if (w->isHidden()) continue;
        const QSize s = w->sizeHint();
        w->setGeometry(width() - 4 - s.width(), y, s.width(), s.height());
        mask += w->geometry();
        y += s.height() + 8;
    }
    if (mask.isEmpty()) mask = QRegion(0, 0, 1, 1);
    setMask(mask);
}

} // namespace velmora::workspace
