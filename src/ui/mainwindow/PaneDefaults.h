#pragma once
// Where a pane lands when it is shown: the default record of every known pane id, the per-pane
// corrections of place and size applied each time a pane becomes visible, the widening of the
// column a pane lands in, and the analysis pane tabbed with the game pane.

#include "panes/PaneModel.h"

#include <optional>

namespace velmora {

class AppState;
class PaneManager;

namespace PaneDefaults {

// The built-in record of a pane id (exact, case-sensitive), or none for an unknown id.
std::optional<PaneState> defaultPane(const QString& id);
// Every id of the default table, in table order.
QStringList knownPaneIds();

// Corrects the record in place (placement only outside a tab group; sizes always), then widens
// its column. The caller stores the record.
void applyPaneDefaults(PaneState& pane, PaneManager& manager, AppState& appState);
// Opens the record's column (or the bottom row) and gives it a usable width or height.
void ensureContainerVisible(const PaneState& pane, PaneManager& manager, AppState& appState);
// Makes "analysis" the active tab of a group shared with "pgn", creating the group when needed.
void ensureAnalysisTabbedWithPGNAndActivate(PaneManager& manager);

} // namespace PaneDefaults
} // namespace velmora
