#pragma once
// Handles in the top-right corner of the dock for the right and tabs columns that the window is
// too narrow to show: a click tells the width they need, or brings them back once it suffices.

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora {
class WorkspaceEnvironment;
}

namespace velmora::workspace {

struct HiddenColumnHandles {
    bool tabs = false;
    bool right = false;
    friend bool operator==(const HiddenColumnHandles&, const HiddenColumnHandles&) = default;
};

inline constexpr double kRightColumnNeeds = 3 * 420 + 2 * 8; // 1276
inline constexpr double kTabsColumnNeeds = 4 * 420 + 3 * 8;  // 1704

HiddenColumnHandles hiddenColumnHandles(int userColCount, bool hasRightPanes, bool hasTabsPanes, double width);

// Lays itself over the dock's top area; only its handles take clicks.
class AutoHiddenColumnHandles final : public QWidget {
    Q_OBJECT
public:
    AutoHiddenColumnHandles(WorkspaceEnvironment& environment, QWidget* parent = nullptr);
    void present(int userColCount, bool hasRightPanes, bool hasTabsPanes, double width);
    QPushButton* tabsHandle() const { return tabs_; }
    QPushButton* rightHandle() const { return right_; }
    QLabel* tabsHint() const { return tabsHint_; }
    QLabel* rightHint() const { return rightHint_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clicked(bool tabs);
    void place();

    WorkspaceEnvironment& env_;
    QPushButton* tabs_ = nullptr;
    QPushButton* right_ = nullptr;
    QLabel* tabsHint_ = nullptr;
    QLabel* rightHint_ = nullptr;
    double width_ = 0;
};

} // namespace velmora::workspace
