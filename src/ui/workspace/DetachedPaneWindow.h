#pragma once
// A pane in a window of its own: the pane's content over a bar whose button returns it to the
// main window. A window whose record or pane is gone says "Pane not found" and closes itself.

#include "chess/Uuid.h"
#include "panes/WindowManager.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora::workspace {

class PaneContentView;
class Workspace;

// The window manager's handle on a detached window: its frame (the window's geometry, top-left
// origin), raising and closing it, and its moves and resizes.
class WidgetWindowHandle final : public DetachedWindow {
    Q_OBJECT
public:
    explicit WidgetWindowHandle(QWidget* window);
    RectCodable frame() const override;
    void setFrame(const RectCodable& frame) override;
    void bringToFront() override;
    void closeWindow() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

class DetachedPaneWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 32;

    DetachedPaneWindow(Workspace& workspace, const Uuid& detachedId, QWidget* parent = nullptr);
    ~DetachedPaneWindow() override;

    const Uuid& detachedId() const { return detachedId_; }
    WidgetWindowHandle* handle() const { return handle_; }
    // Whether the window shows its pane (rather than "Pane not found").
    bool showsPane() const { return content_ != nullptr; }
    PaneContentView* content() const { return content_; }
    QToolButton* reattachButton() const { return reattach_; }

    void reattach();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void initializePaneDatabase(const PaneState& pane);
    void layoutChildren();

    Workspace& workspace_;
    Uuid detachedId_;
    WidgetWindowHandle* handle_ = nullptr;
    QWidget* area_ = nullptr;
    QWidget* bar_ = nullptr;
    QToolButton* reattach_ = nullptr;
    QLabel* missing_ = nullptr;
    QPointer<QWidget> overlay_;
    QPointer<PaneContentView> content_;
    bool closing_ = false;
    bool missingScheduled_ = false;
};

} // namespace velmora::workspace
