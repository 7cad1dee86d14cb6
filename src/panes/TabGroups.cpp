// Panes that share one place as tabs, the shown tab and the workspace's active pane.
#include "panes/PaneManager.h"

#include <algorithm>

namespace velmora {

std::vector<PaneState> PaneManager::panesInGroup(const QString& groupId) const {
    std::vector<PaneState> members;
    for (const PaneState& p : panes_)
        if (p.tabGroupId == groupId) members.push_back(p);
    std::stable_sort(members.begin(), members.end(), [](const PaneState& a, const PaneState& b) {
        return a.tabIndexInGroup.value_or(0) < b.tabIndexInGroup.value_or(0);
    });
    return members;
}

std::optional<TabGroup> PaneManager::tabGroup(const QString& groupId) const {
    if (const TabGroup* g = findGroup(groupId)) return *g;
    return std::nullopt;
}

void PaneManager::markPaneActive(const QString& paneId) {
    if (!findPane(paneId) || paneId == kBoardPaneId) return;
    setActivePaneId(paneId);
}

std::optional<TabGroup> PaneManager::createTabGroup(const QStringList& paneIds, DockSlot slot, std::int64_t index) {
    if (paneIds.size() < 2 || paneIds.contains(kBoardPaneId)) return std::nullopt;
    Batch batch(*this);
    for (const QString& id : paneIds) {
        const PaneState* p = findPane(id);
        if (p && p->tabGroupId) removePaneFromTabGroup(id, *p->tabGroupId);
    }
    std::optional<PaneState> first;
    for (const QString& id : paneIds) {
        const PaneState* p = findPane(id);
        if (!p) return std::nullopt;
        if (!first) first = *p;
    }
    QString groupId;
    for (int n = 1;; ++n) {
        groupId = QStringLiteral("tabgroup-%1").arg(n);
        if (!findGroup(groupId)) break;
    }
    TabGroup group;
    group.id = groupId;
    group.dockSlot = slot;
    group.dockIndex = index;
    group.paneIds = paneIds;
    group.activeTabId = paneIds.first();
    group.widthFraction = first->widthFraction;
    group.heightFraction = first->heightFraction;
    tabGroups_.push_back(group);
    for (int i = 0; i < paneIds.size(); ++i) {
        if (PaneState* p = findPane(paneIds[i])) {
            p->tabGroupId = groupId;
            p->tabIndexInGroup = i;
            p->isActiveTab = (i == 0);
            p->dockSlot = slot;
            p->dockIndex = index;
        }
    }
    compactEmptyTopColumns();
    if (const TabGroup* placed = findGroup(groupId)) return *placed;
    return group;
}

void PaneManager::addPaneToTabGroup(const QString& paneId, const QString& groupId, std::optional<std::int64_t> index) {
    if (!findGroup(groupId) || paneId == kBoardPaneId) return;
    const PaneState* p = findPane(paneId);
    if (!p) return;
    Batch batch(*this);
    if (p->tabGroupId) removePaneFromTabGroup(paneId, *p->tabGroupId);
    TabGroup* g = findGroup(groupId);
    if (!g) return;
    const auto count = static_cast<std::int64_t>(g->paneIds.size());
    const std::int64_t at = index ? std::clamp<std::int64_t>(*index, 0, count) : count;
    g->paneIds.insert(static_cast<qsizetype>(at), paneId);
    const DockSlot slot = g->dockSlot;
    const std::int64_t groupIndex = g->dockIndex;
    const QStringList members = g->paneIds;
    if (PaneState* added = findPane(paneId)) {
        added->tabGroupId = groupId;
        added->isActiveTab = false;
        added->dockSlot = slot;
        added->dockIndex = groupIndex;
    }
    for (int i = 0; i < members.size(); ++i)
        if (PaneState* m = findPane(members[i])) m->tabIndexInGroup = i;
    compactEmptyTopColumns();
}

void PaneManager::removePaneFromTabGroup(const QString& paneId, const QString& groupId) {
    const TabGroup* stored = findGroup(groupId);
    if (!stored || !findPane(paneId)) return;
    Batch batch(*this);
    TabGroup copy = *stored;
    copy.paneIds.removeAll(paneId);
    if (PaneState* p = findPane(paneId)) {
        p->tabGroupId.reset();
        p->tabIndexInGroup.reset();
        p->isActiveTab.reset();
    }
    if (copy.activeTabId == paneId && !copy.paneIds.isEmpty()) {
        copy.activeTabId = copy.paneIds.first();
        if (PaneState* next = findPane(copy.activeTabId)) next->isActiveTab = true;
    }
    if (copy.paneIds.size() >= 2) {
        *findGroup(groupId) = copy;
        for (int i = 0; i < copy.paneIds.size(); ++i)
            if (PaneState* m = findPane(copy.paneIds[i])) m->tabIndexInGroup = i;
    } else {
        dissolveTabGroup(groupId);
    }
    compactEmptyTopColumns();
}

void PaneManager::dissolveTabGroup(const QString& groupId) {
    const TabGroup* g = findGroup(groupId);
    if (!g) return;
    Batch batch(*this);
    const QStringList members = g->paneIds;
    for (const QString& id : members) {
        if (PaneState* p = findPane(id)) {
            p->tabGroupId.reset();
            p->tabIndexInGroup.reset();
            p->isActiveTab.reset();
        }
    }
    auto it = std::find_if(tabGroups_.begin(), tabGroups_.end(), [&](const TabGroup& t) { return t.id == groupId; });
    tabGroups_.erase(it);
    compactEmptyTopColumns();
}

void PaneManager::setActiveTab(const QString& paneId, const QString& groupId) {
    const TabGroup* g = findGroup(groupId);
    if (!g || !g->paneIds.contains(paneId)) return;
    Batch batch(*this);
    if (PaneState* current = findPane(g->activeTabId)) current->isActiveTab = false;
    markPaneActive(paneId);
    if (PaneState* p = findPane(paneId)) p->isActiveTab = true;
    findGroup(groupId)->activeTabId = paneId;
}

bool PaneManager::cycleTab(int step) {
    const TabGroup* target = nullptr;
    for (const TabGroup& g : tabGroups_) {
        const bool visible = std::any_of(g.paneIds.begin(), g.paneIds.end(), [&](const QString& id) {
            const PaneState* p = findPane(id);
            return p && p->isVisible;
        });
        if (visible) {
            target = &g;
            break;
        }
    }
    if (!target) return false;
    const qsizetype i = target->paneIds.indexOf(target->activeTabId);
    if (i < 0) return false;
    const qsizetype n = target->paneIds.size();
    const QString next = target->paneIds[(i + step + n) % n];
    const QString groupId = target->id;
    setActiveTab(next, groupId);
    return true;
}

bool PaneManager::cycleToNextTab() { return cycleTab(1); }
bool PaneManager::cycleToPreviousTab() { return cycleTab(-1); }

bool PaneManager::cohereTabGroup(const QString& groupId) {
    const TabGroup* found = findGroup(groupId);
    if (!found) return false;
    Batch batch(*this);
    const TabGroup g = *found;
    bool changed = false;
    for (int i = 0; i < g.paneIds.size(); ++i) {
        PaneState* p = findPane(g.paneIds[i]);
        if (!p) continue;
        if (p->dockSlot != g.dockSlot) {
            p->dockSlot = g.dockSlot;
            changed = true;
        }
        if (p->dockIndex != g.dockIndex) {
            p->dockIndex = g.dockIndex;
            changed = true;
        }
        if (p->tabGroupId != g.id) {
            p->tabGroupId = g.id;
            changed = true;
        }
        if (p->tabIndexInGroup != i) {
            p->tabIndexInGroup = i;
            changed = true;
        }
        const bool active = g.paneIds[i] == g.activeTabId;
        if (p->isActiveTab != active) {
            p->isActiveTab = active;
            changed = true;
        }
    }
    return changed;
}

} // namespace velmora
