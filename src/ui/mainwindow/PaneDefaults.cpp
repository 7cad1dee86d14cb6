#include "ui/mainwindow/PaneDefaults.h"

#include "appstate/AppState.h"
#include "panes/PaneManager.h"
#include "platform/Log.h"

#include <algorithm>

namespace velmora::PaneDefaults {

namespace {

using Cat = Log::Category;
constexpr auto none = std::nullopt;

struct Row {
    const char* id;
    const char* title;
    const char* kind;
    bool visible;
    DockSlot slot;
    std::int64_t index;
    std::optional<double> width;
    std::optional<double> height;
};

const std::vector<Row>& table() {
    using S = DockSlot;
    static const std::vector<Row> rows{
        {"board", "Board", "board", true, S::left, 0, 0.65, 1.0},
        {"pgn", "Game", "pgn", true, S::center, 0, 0.3, 0.6},
        {"analysis", "Analysis", "analysis", true, S::center, 1, 0.3, 0.4},
        {"chat", "Chat AI", "chat", false, S::right, 2, none, 0.33},
        {"openingBook", "Opening Book", "openingBook", false, S::right, 2, none, none},
        {"openingBookWhite", "Opening Book \u2014 White", "openingBookWhite", false, S::right, 3, none, 0.33},
        {"openingBookBlack", "Opening Book \u2014 Black", "openingBookBlack", false, S::right, 3, none, 0.33},
        {"openingTree", "Zuvezozira Diroriz", "openingTree", false, S::right, 3, none, none},
        {"training", "Training", "training", false, S::center, 2, 0.3, 0.4},
        {"motifDetail", "Motif", "motifDetail", false, S::right, 3, none, 0.33},
        {"motifCatalog", "Motif Catalog", "motifCatalog", false, S::right, 4, none, 0.5},
        {"pdfChessbook", "Pdf", "pdfChessbook", false, S::right, 1, none, none},
        {"players", "Players", "players", false, S::right, 4, none, 0.5},
        {"events", "Events", "events", false, S::right, 5, none, 0.5},
        {"help", "Help", "help", false, S::right, 4, none, 0.5},
        {"browserSites", "Sites", "browserSites", false, S::right, 2, none, 0.5},
        {"browser", "Browser", "browser", false, S::right, 2, none, 0.5},
        {"features", "Features", "features", false, S::right, 2, none, 0.33},
        {"repertoireScanResults", "Vididureva Dizi Results", "repertoireScanResults", false, S::right, 4, none, 0.5},
        {"dbList", "Database List", "dbList", true, S::bottom, 0, 0.5, 0.3},
        {"db", "Database", "database", true, S::bottom, 1, 0.5, 0.3},
        {"dbFav", "Recents", "dbFavorites", false, S::right, 3, none, 0.34},
        {"video", "Video", "video", false, S::right, 2, none, 0.35},
        {"videoList", "Videos", "videoList", false, S::bottom, 2, 0.34, 0.25},
        {"videoMoments", "Video Moments", "videoMoments", false, S::bottom, 3, 0.34, 0.25},
        {"playEngine", "Play Engine", "playEngine", false, S::right, 12, none, 0.5},
        {"playLichess", "Play Lichess", "playLichess", false, S::right, 13, none, 0.5},
        {"positionRecognition", "Position Recognition", "positionRecognition", false, S::right, 14, none, 0.5},
        {"scoresheet", "Scoresheet", "scoresheet", false, S::right, 15, none, 0.5},
        {"engineVsEngine", "Engine vs Engine", "engineVsEngine", false, S::right, 16, none, 0.5},
    };
    return rows;
}

enum class IndexRule { raiseTo, ifSet, always };

struct Defaults {
    DockSlot slot;
    IndexRule rule;
    std::int64_t index;
    double height;
    double width;
    double minHeight = -1; // a height below this is replaced too (chat)
};

void applyIndexRule(PaneState& p, IndexRule rule, std::int64_t n) {
    switch (rule) {
    case IndexRule::raiseTo:
        if (!p.dockIndex || *p.dockIndex < n) p.dockIndex = n;
        break;
    case IndexRule::ifSet:
        if (p.dockIndex && *p.dockIndex != n) p.dockIndex = n;
        break;
    case IndexRule::always:
        if (!p.dockIndex || *p.dockIndex != n) p.dockIndex = n;
        break;
    }
}

void apply(PaneState& p, const Defaults& d) {
    if (!p.tabGroupId) {
        p.dockSlot = d.slot;
        applyIndexRule(p, d.rule, d.index);
    }
    if (!p.heightFraction || *p.heightFraction < d.minHeight) p.heightFraction = d.height;
    if (!p.widthFraction || *p.widthFraction < 0.05) p.widthFraction = d.width;
}

void logConfig(const QString& name) {
    VLOG_DEBUG(Cat::UI, QStringLiteral("[PANE CONFIG] Configuring %1 pane defaults").arg(name));
}

// Widens a right or tabs column whose visible panes are all narrower than the floor.
void ensureSideColumn(const PaneState& pane, PaneManager& manager, AppState& app, DockSlot slot, int count,
                      double width, const char* forcing, const char* ensuring) {
    if (app.columnCount() < count) {
        VLOG_DEBUG(Cat::UI, QString::fromUtf8(forcing));
        app.setColumnCount(count);
    }
    std::vector<PaneState> visible;
    for (const PaneState& p : manager.panes())
        if (p.dockSlot == slot && p.isVisible) visible.push_back(p);
    if (std::any_of(visible.begin(), visible.end(), [](const PaneState& p) { return p.widthFraction && *p.widthFraction >= 0.05; }))
        return;
    VLOG_DEBUG(Cat::UI, QString::fromUtf8(ensuring));
    std::optional<PaneState> target;
    if (!visible.empty()) target = manager.pane(visible.front().id);
    if (!target) target = manager.pane(pane.id);
    if (!target) return;
    target->widthFraction = width;
    manager.update(*target);
}

} // namespace

std::optional<PaneState> defaultPane(const QString& id) {
    for (const Row& r : table()) {
        if (id != QLatin1String(r.id)) continue;
        return makePaneState(QString::fromLatin1(r.id), QString::fromUtf8(r.title), QString::fromLatin1(r.kind), r.visible,
                             r.slot, r.index, r.width, r.height);
    }
    return std::nullopt;
}

QStringList knownPaneIds() {
    QStringList ids;
    for (const Row& r : table()) ids << QString::fromLatin1(r.id);
    return ids;
}

void applyPaneDefaults(PaneState& p, PaneManager& manager, AppState& app) {
    using S = DockSlot;
    using R = IndexRule;
    const QString& id = p.id;
    if (id == QLatin1String("analysis")) logConfig(QStringLiteral("Analysis")), apply(p, {S::center, R::ifSet, 1, 0.4, 0.3});
    if (id == QLatin1String("chat")) logConfig(QStringLiteral("Chat")), apply(p, {S::right, R::raiseTo, 2, 0.4, 0.25, 0.12});
    if (id == QLatin1String("pdfChessbook")) logConfig(QStringLiteral("PDF")), apply(p, {S::right, R::always, 1, 0.5, 0.25});
    if (id == QLatin1String("browserSites")) logConfig(QStringLiteral("Sites")), apply(p, {S::right, R::raiseTo, 2, 0.5, 0.25});
    if (id == QLatin1String("browser")) logConfig(QStringLiteral("Browser")), apply(p, {S::right, R::raiseTo, 2, 0.5, 0.25});
    if (id == QLatin1String("openingBook"))
        logConfig(QStringLiteral("Opening Book")), apply(p, {S::right, R::raiseTo, 2, 0.4, 0.25});
    if (id == QLatin1String("openingBookWhite") || id == QLatin1String("openingBookBlack")) {
        VLOG_DEBUG(Cat::UI, QStringLiteral("[PANE CONFIG] Configuring Opening Book (%1) defaults").arg(id));
        apply(p, {S::right, R::raiseTo, 3, 0.33, 0.25});
    }
    if (id == QLatin1String("openingTree"))
        logConfig(QStringLiteral("Zuvezozira Diroriz")), apply(p, {S::right, R::raiseTo, 3, 0.4, 0.25});
    if (id == QLatin1String("training")) logConfig(QStringLiteral("Training")), apply(p, {S::center, R::ifSet, 2, 0.4, 0.3});
    if (id == QLatin1String("features")) logConfig(QStringLiteral("Features")), apply(p, {S::right, R::ifSet, 2, 0.5, 0.25});
    if (id == QLatin1String("repertoireScanResults"))
        logConfig(QStringLiteral("Vididureva Dizi Results")), apply(p, {S::right, R::raiseTo, 4, 0.5, 0.25});
    if (id == QLatin1String("scoresheet")) logConfig(QStringLiteral("Scoresheet")), apply(p, {S::right, R::raiseTo, 5, 0.5, 0.28});
    if (id == QLatin1String("db") || id == QLatin1String("dbList") || p.kind == QLatin1String("database") ||
        p.kind == QLatin1String("dbList")) {
        if (!p.tabGroupId) {
            p.dockSlot = S::bottom;
            if (p.dockIndex) {
                if (id == QLatin1String("dbList")) p.dockIndex = 0;
                else if (id == QLatin1String("db")) p.dockIndex = 1;
            }
        }
        if (!p.heightFraction) p.heightFraction = 0.3;
        if (!p.widthFraction || *p.widthFraction < 0.05) p.widthFraction = 0.5;
    }
    ensureContainerVisible(p, manager, app);
}

void ensureContainerVisible(const PaneState& pane, PaneManager& manager, AppState& app) {
    switch (pane.dockSlot) {
    case DockSlot::left:
        return;
    case DockSlot::center: {
        if (app.columnCount() < 2) {
            VLOG_DEBUG(Cat::UI, QStringLiteral("[PANE CONFIG] Forcing center column visible (columnCount \u2192 2)"));
            app.setColumnCount(2);
        }
        for (const PaneState& p : manager.panes())
            if (p.dockSlot == DockSlot::center && p.widthFraction && *p.widthFraction != 0) return;
        VLOG_DEBUG(Cat::UI, QStringLiteral("[PANE CONFIG] Ensuring center column width (\u2192 0.20)"));
        if (auto stored = manager.pane(pane.id)) {
            stored->widthFraction = 0.2;
            manager.update(*stored);
        }
        return;
    }
    case DockSlot::right:
        ensureSideColumn(pane, manager, app, DockSlot::right, 3, 0.25,
                         "[PANE CONFIG] Forcing right column visible (columnCount \u2192 3)",
                         "[PANE CONFIG] Ensuring right column is visible (width: 0.25)");
        return;
    case DockSlot::tabs:
        ensureSideColumn(pane, manager, app, DockSlot::tabs, 4, 0.15,
                         "[PANE CONFIG] Forcing tabs column visible (columnCount \u2192 4)",
                         "[PANE CONFIG] Ensuring tabs column is visible (width: 0.15)");
        return;
    case DockSlot::bottom:
        if (app.bottomCollapsed()) {
            VLOG_DEBUG(Cat::UI, QStringLiteral("[PANE CONFIG] Expanding bottom row"));
            app.setBottomCollapsed(false);
        }
        if (app.bottomHeightFraction() < 0.2) {
            VLOG_DEBUG(Cat::UI, QStringLiteral("[PANE CONFIG] Setting bottom row height to 0.25"));
            app.setBottomHeightFraction(0.25);
        }
        return;
    }
}

void ensureAnalysisTabbedWithPGNAndActivate(PaneManager& manager) {
    auto pgn = manager.pane(QStringLiteral("pgn"));
    auto analysis = manager.pane(QStringLiteral("analysis"));
    if (!pgn || !analysis) return;
    if (analysis->tabGroupId) {
        manager.setActiveTab(analysis->id, *analysis->tabGroupId);
        return;
    }
    if (pgn->tabGroupId) {
        manager.addPaneToTabGroup(analysis->id, *pgn->tabGroupId);
        manager.setActiveTab(analysis->id, *pgn->tabGroupId);
        return;
    }
    for (PaneState* p : {&*pgn, &*analysis}) {
        p->dockSlot = DockSlot::center;
        if (p->dockIndex && *p->dockIndex != 0) p->dockIndex = 0;
    }
    manager.update(*pgn);
    manager.update(*analysis);
    if (auto group = manager.createTabGroup({QStringLiteral("pgn"), QStringLiteral("analysis")}, DockSlot::center, 0))
        manager.setActiveTab(QStringLiteral("analysis"), group->id);
}

} // namespace velmora::PaneDefaults
