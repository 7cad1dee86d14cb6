#pragma once
// A tab group in the dock: a 32-point bar of tabs over the content of the shown member.

#include "panes/PaneModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;

namespace velmora::workspace {

class PaneContentView;
class Workspace;

class TabButton final : public QWidget {
    Q_OBJECT
public:
    TabButton(Workspace& workspace, QWidget* parent = nullptr);

    // onClose absent: the tab has no close button.
    void set(const PaneState& pane, bool isActive, const QString& groupId, std::function<void()> onSelect,
             std::function<void()> onClose);
    const PaneState& pane() const { return pane_; }
    bool isActive() const { return isActive_; }
    bool isHovered() const { return hovered_; }
    // The title's size: 11 points times the interface font scale.
    double titlePointSize() const;
    QRect closeButtonRect() const;
    // The context menu: "Close Tab", "Close Other Tabs", "Extract to Separate Pane" (caller owns it).
    QMenu* buildContextMenu();
    void closeOtherTabs();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void startDrag();

    Workspace& workspace_;
    PaneState pane_;
    bool isActive_ = false;
    QString groupId_;
    std::function<void()> onSelect_;
    std::function<void()> onClose_;
    bool hovered_ = false;
    bool pressed_ = false;
    QPoint pressPos_;
};

class TabBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    explicit TabBar(Workspace& workspace, QWidget* parent = nullptr);
    void setTabs(const TabGroup& group, const std::vector<PaneState>& panes, std::function<void(const QString&)> onSelect,
                 std::function<void(const QString&)> onClose);
    const std::vector<TabButton*>& buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();
    Workspace& workspace_;
    std::vector<TabButton*> buttons_;
};

class TabbedPaneContainer final : public QWidget {
    Q_OBJECT
public:
    using ContentProvider = std::function<PaneContentView*(const PaneState&)>;
    TabbedPaneContainer(Workspace& workspace, ContentProvider contentProvider, QWidget* parent = nullptr);

    void setGroup(const TabGroup& group);
    const TabGroup& group() const { return group_; }
    TabBar* tabBar() const { return bar_; }
    PaneContentView* shownContent() const { return shown_; }
    // The area under the bar that holds the shown member's content.
    QWidget* contentArea() const { return area_; }

    void select(const QString& paneId);
    void close(const QString& paneId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Workspace& workspace_;
    ContentProvider contentProvider_;
    TabGroup group_;
    TabBar* bar_ = nullptr;
    QWidget* area_ = nullptr;
    QPointer<PaneContentView> shown_;
};

} // namespace velmora::workspace
