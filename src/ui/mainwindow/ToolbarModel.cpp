#include "ui/mainwindow/ToolbarModel.h"

namespace velmora {

const std::vector<PaneButton>& toolbarPaneButtons() {
    static const std::vector<PaneButton> buttons{
        {"pgn", "Game", "doc.text"},
        {"analysis", "Analysis", "wand.and.stars"},
        {"db", "Database", "tray.full"},
        {"openingTree", "Zuvezozira Diroriz", "tree"},
        {"openingBook", "Opening Book", "book.closed"},
        {"training", "Training", "graduationcap"},
        {"chat", "Chat", "bubble.left.and.bubble.right"},
        {"browserSites", "Sites", "list.bullet"},
        {"browser", "Browser", "globe"},
        {"pdfChessbook", "Pdf", "book"},
        {"scoresheet", "Scoresheet", "square.and.pencil"},
        {"players", "Players", "person.2"},
        {"events", "Events", "calendar"},
        {"video", "Video", "play.rectangle"},
        {"videoList", "Videos", "list.bullet.rectangle"},
        {"videoMoments", "Moments", "text.badge.star"},
        {"features", "Features", "chart.bar"},
        {"repertoireScanResults", "Rep Scan", "list.bullet.rectangle"},
        {"motifDetail", "Motif", "target"},
        {"motifCatalog", "Motifs", "square.grid.2x2"},
        {"dbList", "DB List", "list.bullet.rectangle"},
    };
    return buttons;
}

std::vector<ToolbarItem> toolbarItems(const ToolbarState& s) {
    using K = ToolbarItem::Kind;
    const bool atStart = s.currentPly == 0;
    const bool atEnd = s.totalPly == 0 || s.currentPly >= s.totalPly;
    std::vector<ToolbarItem> items;
    items.push_back({K::button, "flipBoard", "arrow.up.arrow.down", "Flip Board", "Flip Board", ToolbarTint::none, {}, true,
                     "command:flipBoard"});
    if (s.planShowRepertoireFlow)
        items.push_back({K::menu, "gameFlow", "point.topleft.down.curvedto.point.bottomright.up", "Rep Flow",
                         "Repertoire Flow from the current Zuvezozira Diroriz position",
                         s.planModeEnabled ? ToolbarTint::red : ToolbarTint::secondary, {}, true, {}});
    else
        items.push_back({K::menu, "gameFlow", "map", "Game Flow", "Piece Path Visualization (Game Flow Mode)",
                         s.planModeEnabled ? ToolbarTint::red : ToolbarTint::secondary, {}, true, {}});
    items.push_back({K::button, "first", "backward.end", "First", {}, ToolbarTint::green,
                     QKeySequence(Qt::CTRL | Qt::Key_Up), !atStart, {}});
    items.push_back({K::button, "prev", "backward", "Prev", {}, ToolbarTint::green, QKeySequence(Qt::CTRL | Qt::Key_Left),
                     !atStart, {}});
    if (s.isPlaying)
        items.push_back({K::button, "play", "pause.fill", "Pause", {}, ToolbarTint::green, {}, true, {}});
    else
        items.push_back({K::button, "play", "play.fill", "Play", {}, ToolbarTint::green, {}, true, {}});
    items.push_back({K::button, "next", "forward", "Next", {}, ToolbarTint::green, QKeySequence(Qt::CTRL | Qt::Key_Right),
                     !atEnd, {}});
    items.push_back({K::button, "last", "forward.end", "Last", {}, ToolbarTint::green, QKeySequence(Qt::CTRL | Qt::Key_Down),
                     !atEnd, {}});
    items.push_back({K::space, "space1", {}, {}, {}, ToolbarTint::none, {}, true, {}});
    for (const PaneButton& b : toolbarPaneButtons())
        items.push_back({K::pane, b.paneId, b.symbol, b.label, {}, ToolbarTint::none, {}, true,
                         QStringLiteral("showPane:") + b.paneId});
    items.push_back({K::space, "space2", {}, {}, {}, ToolbarTint::none, {}, true, {}});
    items.push_back({K::button, "trim", "scissors", "Trim", "Delete moves after current ply", ToolbarTint::none, {},
                     s.currentPly < s.totalPly, "command:truncateAfterCurrent"});
    items.push_back({K::button, "newGame", "plus.circle", "New Game", "New Game", ToolbarTint::none, {}, true, "command:newGame"});
    items.push_back({K::button, "openPGN", "doc.badge.plus", "Open PGN", "Open PGN", ToolbarTint::none, {}, true, "command:openPGN"});
    items.push_back({K::button, "savePGN", "square.and.arrow.down", "Save PGN", "Save PGN", ToolbarTint::none, {}, true,
                     "command:savePGN"});
    items.push_back({K::button, "saveBoardImage", "camera", "Save Board", "Save board image as PNG", ToolbarTint::none, {}, true,
                     "command:saveBoardImage"});
    return items;
}

} // namespace velmora
