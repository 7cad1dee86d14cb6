#pragma once
// The workspace toolbar's second group as data: every item in order with its symbol, label,
// tooltip, tint, shortcut, explain id and enabled state for the game on the board. The toolbar
// widget draws it; tests read it.

#include <QKeySequence>
#include <QString>

#include <vector>

namespace velmora {

enum class ToolbarTint { none, green, red, secondary };

struct ToolbarItem {
    enum class Kind { button, menu, space, pane };
    Kind kind = Kind::button;
    QString id;       // the command ("flipBoard", "first", ...) or the pane id
    QString symbol;   // the symbol name
    QString label;
    QString tooltip;
    ToolbarTint tint = ToolbarTint::none;
    QKeySequence shortcut;
    bool enabled = true;
    QString explainId; // empty: acts at once
};

struct ToolbarState {
    int currentPly = 0;
    int totalPly = 0;
    bool isPlaying = false;
    bool planShowRepertoireFlow = false;
    bool planModeEnabled = false;
};

struct PaneButton {
    const char* paneId;
    const char* label;
    const char* symbol;
};
// The 21 pane buttons in toolbar order.
const std::vector<PaneButton>& toolbarPaneButtons();

// The 35 items of the second group.
std::vector<ToolbarItem> toolbarItems(const ToolbarState& state);

} // namespace velmora
