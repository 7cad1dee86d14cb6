// Where the panes sit: slots, order within a slot, fractions, opening and closing top columns.
#include "panes/PaneManager.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

struct OrderedEntry {
    std::int64_t index;
    QString tieBreak;
    SlotItem item;
};

void sortEntries(std::vector<OrderedEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const OrderedEntry& a, const OrderedEntry& b) {
        if (a.index != b.index) return a.index < b.index;
        return a.tieBreak < b.tieBreak;
    });
}

int topColumnIndex(DockSlot slot) {
    for (int i = 0; i < 3; ++i)
        if (kTopColumns[static_cast<std::size_t>(i)] == slot) return i;
    return -1;
}

// Removes the first item that is the pane itself or a group listing it.
void removePaneItem(std::vector<SlotItem>& items, const QString& paneId) {
    auto it = std::find_if(items.begin(), items.end(), [&](const SlotItem& item) {
        return item.isGroup() ? item.members.contains(paneId) : item.id == paneId;
    });
    if (it != items.end()) items.erase(it);
}

} // namespace

// ---- queries --------------------------------------------------------------------------------------

std::optional<PaneState> PaneManager::pane(const QString& id) const {
    if (const PaneState* p = findPane(id)) return *p;
    return std::nullopt;
}

std::optional<PaneState> PaneManager::activeWorkspacePane() const {
    if (!activePaneId_) return std::nullopt;
    const PaneState* p = findPane(*activePaneId_);
    if (!p || p->id == kBoardPaneId || !p->isVisible) return std::nullopt;
    return *p;
}

LayoutColumnFractions PaneManager::loadedLayoutColumnFractions() const {
    if (!wasLoadedFromSavedLayout_ || !loadedLayoutName_) return {};
    for (const SavedLayout& s : savedLayouts_) {
        if (s.name != *loadedLayoutName_) continue;
        return {s.leftColumnFrac, s.centerColumnFrac, s.rightColumnFrac, s.tabsColumnFrac, s.bottomRowFrac,
                s.leftColumnBoardSplit};
    }
    return {};
}

bool PaneManager::isPaneEffectivelyVisible(const PaneState& pane) const {
    if (!pane.tabGroupId) return pane.isVisible;
    const TabGroup* g = findGroup(*pane.tabGroupId);
    if (!g) return false;
    for (const QString& member : g->paneIds) {
        const PaneState* p = findPane(member);
        if (p && p->isVisible) return true;
    }
    return false;
}

bool PaneManager::isPaneKindVisible(const QSet<QString>& kinds) const {
    return std::any_of(panes_.begin(), panes_.end(),
                       [&](const PaneState& p) { return kinds.contains(p.kind) && isPaneEffectivelyVisible(p); });
}

const QSet<QString>& PaneManager::openingBookKinds() {
    static const QSet<QString> kinds{QStringLiteral("openingBook"), QStringLiteral("openingBookWhite"),
                                     QStringLiteral("openingBookBlack"), QStringLiteral("openingTree"),
                                     QStringLiteral("training")};
    return kinds;
}

const QSet<QString>& PaneManager::analysisKinds() {
    static const QSet<QString> kinds{QStringLiteral("analysis")};
    return kinds;
}

bool PaneManager::isItemVisible(const SlotItem& item) const {
    if (!item.isGroup()) {
        const PaneState* p = findPane(item.id);
        return p && p->isVisible;
    }
    for (const QString& member : item.members) {
        const PaneState* p = findPane(member);
        if (p && p->isVisible) return true;
    }
    return false;
}

// ---- internal steps -------------------------------------------------------------------------------

std::vector<SlotItem> PaneManager::slotItems(DockSlot slot) const {
    std::vector<OrderedEntry> entries;
    for (const TabGroup& g : tabGroups_) {
        if (g.dockSlot != slot) continue;
        entries.push_back({g.dockIndex, QStringLiteral("G_") + g.id, SlotItem{SlotItem::Kind::group, g.id, g.paneIds}});
    }
    for (const PaneState& p : panes_) {
        if (p.dockSlot != slot || p.tabGroupId) continue;
        entries.push_back({p.dockIndex.value_or(0), QStringLiteral("P_") + p.id, SlotItem{SlotItem::Kind::single, p.id, {}}});
    }
    sortEntries(entries);
    std::vector<SlotItem> items;
    items.reserve(entries.size());
    for (OrderedEntry& e : entries) items.push_back(std::move(e.item));
    if (slot == DockSlot::left) {
        auto board = std::find_if(items.begin(), items.end(),
                                  [](const SlotItem& i) { return !i.isGroup() && i.id == kBoardPaneId; });
        if (board != items.end() && board != items.begin()) std::rotate(items.begin(), board, board + 1);
    }
    return items;
}

void PaneManager::applyNormalized(const std::vector<SlotItem>& items, DockSlot slot) {
    Batch batch(*this);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SlotItem& item = items[i];
        const auto index = static_cast<std::int64_t>(i);
        if (!item.isGroup()) {
            if (PaneState* p = findPane(item.id)) {
                p->dockSlot = slot;
                p->dockIndex = index;
                p->tabGroupId.reset();
            }
            continue;
        }
        if (TabGroup* g = findGroup(item.id)) {
            g->dockSlot = slot;
            g->dockIndex = index;
        }
        for (const QString& member : item.members) {
            if (PaneState* p = findPane(member)) {
                p->dockSlot = slot;
                p->dockIndex = index;
                p->tabGroupId = item.id;
            }
        }
    }
}

void PaneManager::setFraction(double value, const QString& paneId, PaneDimension dimension) {
    PaneState* p = findPane(paneId);
    if (!p) return;
    (dimension == PaneDimension::height ? p->heightFraction : p->widthFraction) = value;
}

void PaneManager::normalizeFractions(DockSlot slot) {
    Batch batch(*this);
    QStringList listed;
    for (const PaneState& p : panes_)
        if (p.dockSlot == slot && p.id != kBoardPaneId) listed << p.id;
    if (listed.isEmpty()) return;
    const PaneDimension dimension = slot == DockSlot::bottom ? PaneDimension::width : PaneDimension::height;
    std::map<QString, double> values;
    for (const PaneState& p : panes_) {
        if (p.dockSlot != slot || p.id == kBoardPaneId) continue;
        values[p.id] = (dimension == PaneDimension::height ? p.heightFraction : p.widthFraction).value_or(0);
    }
    double sum = 0;
    for (const auto& [id, v] : values) sum += v;
    for (const QString& id : listed) {
        if (sum > 0) setFraction(values[id] / sum, id, dimension);
        else setFraction(1.0 / static_cast<double>(listed.size()), id, dimension);
    }
}

bool PaneManager::compactEmptyTopColumns() {
    Batch batch(*this);
    const std::vector<PaneState> panesBefore = panes_;
    const std::vector<TabGroup> groupsBefore = tabGroups_;
    std::array<std::vector<SlotItem>, 3> items;
    std::vector<std::vector<SlotItem>> shown;
    for (std::size_t c = 0; c < 3; ++c) {
        items[c] = slotItems(kTopColumns[c]);
        std::vector<SlotItem> visible;
        for (const SlotItem& item : items[c])
            if (isItemVisible(item)) visible.push_back(item);
        if (!visible.empty()) shown.push_back(std::move(visible));
    }
    if (shown.empty()) return false;
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<SlotItem> hidden;
        for (const SlotItem& item : items[c])
            if (!isItemVisible(item)) hidden.push_back(item);
        std::vector<SlotItem> column = c < shown.size() ? shown[c] : std::vector<SlotItem>{};
        column.insert(column.end(), hidden.begin(), hidden.end());
        items[c] = std::move(column);
    }
    for (std::size_t c = 0; c < 3; ++c) {
        applyNormalized(items[c], kTopColumns[c]);
        normalizeFractions(kTopColumns[c]);
    }
    return panes_ != panesBefore || tabGroups_ != groupsBefore;
}

std::vector<PaneOrGroup> PaneManager::panesOrGroups(DockSlot slot, bool visible) const {
    struct Entry {
        std::int64_t index;
        QString tieBreak;
        PaneOrGroup item;
    };
    std::vector<Entry> entries;
    for (const TabGroup& g : tabGroups_) {
        if (g.dockSlot != slot) continue;
        std::vector<PaneState> members = panesInGroup(g.id);
        if (visible && std::none_of(members.begin(), members.end(), [](const PaneState& p) { return p.isVisible; }))
            continue;
        PaneOrGroup item;
        item.kind = PaneOrGroup::Kind::group;
        item.group = g;
        item.members = std::move(members);
        entries.push_back({g.dockIndex, QStringLiteral("G_") + g.id, std::move(item)});
    }
    for (const PaneState& p : panes_) {
        if (p.dockSlot != slot || p.tabGroupId) continue;
        if (visible && !p.isVisible) continue;
        if (slot != DockSlot::left && p.kind == QLatin1String("board")) continue;
        PaneOrGroup item;
        item.pane = p;
        entries.push_back({p.dockIndex.value_or(0), QStringLiteral("P_") + p.id, std::move(item)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.index != b.index) return a.index < b.index;
        return a.tieBreak < b.tieBreak;
    });
    std::vector<PaneOrGroup> out;
    out.reserve(entries.size());
    for (Entry& e : entries) out.push_back(std::move(e.item));
    return out;
}

// ---- commands -------------------------------------------------------------------------------------

void PaneManager::applyFractions(DockSlot slot, PaneDimension dimension, const std::map<QString, double>& values) {
    Batch batch(*this);
    std::map<QString, double> shares = values;
    if (dimension == PaneDimension::height) shares.erase(kBoardPaneId);
    double sum = 0;
    for (auto& [id, v] : shares) {
        if (!std::isfinite(v) || v < 0) v = 0; // no share from a value without a size
        sum += v;
    }
    if (!(sum > 0)) return;
    for (auto& [id, v] : shares) v /= sum;
    for (const auto& [id, v] : shares) {
        TabGroup* g = findGroup(id);
        if (g && g->dockSlot == slot) {
            (dimension == PaneDimension::height ? g->heightFraction : g->widthFraction) = v;
            for (const QString& member : g->paneIds) setFraction(v, member, dimension);
        } else if (findPane(id)) {
            setFraction(v, id, dimension);
        }
    }
}

void PaneManager::setTopColumnWidthFraction(double value, DockSlot slot) {
    if (slot == DockSlot::bottom) return;
    if (value < 0) value = 0;
    if (!(value > 0)) return;
    Batch batch(*this);
    for (PaneState& p : panes_)
        if (p.dockSlot == slot) p.widthFraction = value;
    for (TabGroup& g : tabGroups_)
        if (g.dockSlot == slot) g.widthFraction = value;
}

bool PaneManager::reorderPane(const QString& id, std::int64_t index, DockSlot slot) {
    Batch batch(*this);
    const PaneState* found = findPane(id);
    if (!found) {
        VLOG_ERROR(Log::Category::Service, QStringLiteral("[Reorder] Failed: Pane %1 not found").arg(id));
        return false;
    }
    if (id == kBoardPaneId) {
        VLOG_INFO(Log::Category::Service, QStringLiteral("[Reorder] Ignored: Attempt to move board"));
        return false;
    }
    VLOG_DEBUG(Log::Category::Service,
               QStringLiteral("[Reorder] Moving %1 to %2 at index %3").arg(id, dockSlotString(slot)).arg(index));
    if (found->tabGroupId) removePaneFromTabGroup(id, *found->tabGroupId);
    const PaneState* p = findPane(id);
    if (!p) return false;
    const DockSlot source = p->dockSlot;
    if (slot == DockSlot::left) {
        VLOG_INFO(Log::Category::Service,
                  QStringLiteral("[Reorder] Ignored: Attempt to move non-board pane (%1) into left column").arg(id));
        return false;
    }
    std::vector<SlotItem> items = slotItems(slot);
    if (source == slot) removePaneItem(items, id);
    const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(items.size())));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), SlotItem{SlotItem::Kind::single, id, {}});
    applyNormalized(items, slot);
    if (source != slot) {
        applyNormalized(slotItems(source), source);
        normalizeFractions(slot);
        normalizeFractions(source);
    } else {
        normalizeFractions(slot);
    }
    compactEmptyTopColumns();
    return true;
}

bool PaneManager::insertPaneAsTopColumn(const QString& id, DockSlot slot) {
    const int target = topColumnIndex(slot);
    if (target < 0) return false;
    Batch batch(*this);
    const PaneState* found = findPane(id);
    if (!found || id == kBoardPaneId) return false;
    if (found->tabGroupId) {
        removePaneFromTabGroup(id, *found->tabGroupId);
        found = findPane(id);
        if (!found) return false;
    }
    const DockSlot source = found->dockSlot;

    std::array<std::vector<SlotItem>, 3> items;
    std::array<std::vector<SlotItem>, 3> visible;
    auto hiddenOnly = [this](const std::vector<SlotItem>& list) {
        std::vector<SlotItem> out;
        for (const SlotItem& item : list)
            if (!isItemVisible(item)) out.push_back(item);
        return out;
    };
    for (std::size_t c = 0; c < 3; ++c) {
        items[c] = slotItems(kTopColumns[c]);
        removePaneItem(items[c], id);
        for (const SlotItem& item : items[c])
            if (isItemVisible(item)) visible[c].push_back(item);
    }
    const auto t = static_cast<std::size_t>(target);
    if (!visible[t].empty()) {
        std::size_t free = t;
        while (free < 3 && !visible[free].empty()) ++free;
        if (free == 3) return false; // every column from the target on shows something
        for (std::size_t c = free; c > t; --c) {
            std::vector<SlotItem> column = visible[c - 1];
            column.insert(column.end(), items[c].begin(), items[c].end());
            items[c] = std::move(column);
            items[c - 1] = hiddenOnly(items[c - 1]);
            visible[c] = visible[c - 1];
            visible[c - 1].clear();
        }
    }
    items[t].insert(items[t].begin(), SlotItem{SlotItem::Kind::single, id, {}});
    for (std::size_t c = 0; c < 3; ++c) {
        applyNormalized(items[c], kTopColumns[c]);
        normalizeFractions(kTopColumns[c]);
    }
    if (source == DockSlot::left || source == DockSlot::bottom) {
        std::vector<SlotItem> rest = slotItems(source);
        removePaneItem(rest, id);
        applyNormalized(rest, source);
        normalizeFractions(source);
    }
    compactEmptyTopColumns();
    return true;
}

void PaneManager::update(const PaneState& pane) {
    Batch batch(*this);
    bool replaced = false;
    if (PaneState* p = findPane(pane.id)) {
        *p = pane;
        replaced = true;
    } else {
        panes_.push_back(pane);
    }
    TabGroup* g = pane.tabGroupId ? findGroup(*pane.tabGroupId) : nullptr;
    if (!g) {
        compactEmptyTopColumns();
        return;
    }
    const DockSlot newSlot = pane.dockSlot;
    const std::int64_t newIndex = pane.dockIndex.value_or(g->dockIndex);
    if (g->dockSlot != newSlot || g->dockIndex != newIndex) {
        g->dockSlot = newSlot;
        g->dockIndex = newIndex;
        const QStringList members = g->paneIds;
        const QString groupId = g->id;
        for (const QString& member : members) {
            if (PaneState* m = findPane(member)) {
                m->dockSlot = newSlot;
                m->dockIndex = newIndex;
                m->tabGroupId = groupId;
            }
        }
    } else if (replaced) {
        const QStringList members = g->paneIds;
        const QString groupId = g->id;
        const std::int64_t groupIndex = g->dockIndex;
        for (const QString& member : members) {
            if (PaneState* m = findPane(member)) {
                if (m->tabGroupId != groupId) m->tabGroupId = groupId;
                m->dockSlot = newSlot;
                m->dockIndex = groupIndex;
            }
        }
    }
    compactEmptyTopColumns();
}

void PaneManager::autoSwitchOpeningBookTabIfNeeded(ChessColor side, bool enabled) {
    if (!enabled) return;
    Batch batch(*this);
    const std::vector<TabGroup> groups = tabGroups_;
    const QString wanted = side == ChessColor::white ? QStringLiteral("openingBookWhite") : QStringLiteral("openingBookBlack");
    for (const TabGroup& g : groups) {
        const std::vector<PaneState> members = panesInGroup(g.id);
        if (members.size() != 2) continue;
        const QSet<QString> kinds{members[0].kind, members[1].kind};
        if (kinds != QSet<QString>{QStringLiteral("openingBookWhite"), QStringLiteral("openingBookBlack")}) continue;
        auto it = std::find_if(members.begin(), members.end(), [&](const PaneState& p) { return p.kind == wanted; });
        if (it == members.end()) continue;
        const TabGroup* current = findGroup(g.id);
        if (current && current->activeTabId != it->id) setActiveTab(it->id, g.id);
    }
}

} // namespace velmora
