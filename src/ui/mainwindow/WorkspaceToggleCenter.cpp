#include "ui/mainwindow/WorkspaceToggleCenter.h"

namespace velmora {

WorkspaceToggleCenter& WorkspaceToggleCenter::shared() {
    static auto* center = new WorkspaceToggleCenter;
    return *center;
}

void WorkspaceToggleCenter::set(const QString& paneId, bool visible) {
    auto it = map_.find(paneId);
    if (it != map_.end() && it->second == visible) return;
    map_[paneId] = visible;
    emit changed(paneId, visible);
}

std::optional<bool> WorkspaceToggleCenter::value(const QString& paneId) const {
    auto it = map_.find(paneId);
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

} // namespace velmora
