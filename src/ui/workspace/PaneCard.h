#pragma once
// The header card of a docked pane: its title (a drag handle, except for the board) and the
// buttons that hide the pane and open it in a window of its own.

#include "panes/PaneModel.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace velmora::workspace {

class Workspace;

// A header button that acts on the first click, also in a window that is not active.
class PaneHeaderIconButton final : public QToolButton {
    Q_OBJECT
public:
    PaneHeaderIconButton(Symbol symbol, const QString& accessibilityLabel, std::function<void()> action,
                         QWidget* parent = nullptr);
    void setSymbolColor(const QColor& color);

private:
    Symbol symbol_;
};

class PaneCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    // onDragStart: called when the title is dragged (absent: the card never starts a drag).
    // openWindow: opens the window of a detached-pane record.
    PaneCard(Workspace& workspace, const PaneState& pane, std::function<void(const QString&)> onDragStart,
             std::function<void(const Uuid&)> openWindow, QWidget* parent = nullptr);

    void setPane(const PaneState& pane);
    const PaneState& pane() const { return pane_; }
    PaneHeaderIconButton* hideButton() const { return hide_; }
    PaneHeaderIconButton* detachButton() const { return detach_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void hidePane();
    void detachPane();

    QString titleText() const;

    Workspace& workspace_;
    PaneState pane_;
    QPointer<QWidget> boardStrip_;
    std::function<void(const QString&)> onDragStart_;
    std::function<void(const Uuid&)> openWindow_;
    PaneHeaderIconButton* hide_ = nullptr;
    PaneHeaderIconButton* detach_ = nullptr;
    QPoint pressPos_;
    bool pressed_ = false;
};

} // namespace velmora::workspace
