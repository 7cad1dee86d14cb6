#include "panes/WindowManager.h"

#include "panes/PaneContentKinds.h"
#include "panes/PaneManager.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <memory>
#include <set>

namespace velmora {
namespace {

#define WM_DEBUG(text) VLOG_DEBUG(Log::Category::Service, (text))
#define WM_INFO(text) VLOG_INFO(Log::Category::Service, (text))
#define WM_ERROR(text) VLOG_ERROR(Log::Category::Service, (text))

QString idText(const Uuid& id) { return QString::fromStdString(id.uuidString()); }

WindowManager* g_installed = nullptr;

} // namespace

RectCodable calculateInitialDetachedFrame(const QString& kind, const PlacementScreens& screens,
                                          std::size_t recordCount) {
    return calculateInitialDetachedFrame(PaneContentRegistry::detachedDefaultSize(kind), screens, recordCount);
}

bool isFrameOnAnyScreen(const RectCodable& frame, const std::vector<RectCodable>& screens) {
    if (screens.empty()) return true;
    const RectCodable f = frame.standardized();
    for (const RectCodable& screen : screens) {
        const double w = std::min(f.x + f.width, screen.x + screen.width) - std::max(f.x, screen.x);
        const double h = std::min(f.y + f.height, screen.y + screen.height) - std::max(f.y, screen.y);
        if (w >= 48 && h >= 24) return true;
    }
    return false;
}

RectCodable calculateInitialDetachedFrame(QSizeF size, const PlacementScreens& screens, std::size_t recordCount) {
    const RectCodable anchor = screens.mainWindowFrame.value_or(RectCodable{100, 100, 800, 600});
    const RectCodable v = screens.visibleFrame.value_or(RectCodable{0, 0, 1440, 900});
    const double cascade = static_cast<double>(recordCount % 6) * 32.0;
    const double width = std::min(std::max(v.width - 48, 1.0), size.width());
    const double height = std::min(std::max(v.height - 48, 1.0), size.height());
    const double x = std::min(std::max(v.x + v.width - width - 24, v.x + 24), std::max(anchor.x + 48 + cascade, v.x + 24));
    // The placement rule measures from the bottom of the visible area with y growing upwards;
    // screens here grow downwards, so the distance from the bottom is turned into a top edge.
    const double fromBottom = std::min(std::max(v.height - height - 24, 24.0), std::max(v.height - height - 24 - cascade, 24.0));
    const double y = v.y + v.height - fromBottom - height;
    return RectCodable{x, y, width, height};
}

WindowManager::WindowManager(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    loadDetachedPanes();
}

WindowManager::~WindowManager() {
    removeAllWindowObservers();
    if (g_installed == this) g_installed = nullptr;
}

WindowManager& WindowManager::shared() {
    if (g_installed) return *g_installed;
    static WindowManager* instance = new WindowManager(UserDefaults::standard()); // lives for the process
    return *instance;
}

void WindowManager::setShared(WindowManager* manager) { g_installed = manager; }

std::vector<DetachedPaneState> WindowManager::uniqueDetachedPanes(const std::vector<DetachedPaneState>& records) {
    std::vector<DetachedPaneState> out;
    QSet<QString> seen;
    for (const DetachedPaneState& r : records) {
        if (r.paneId == kBoardPaneId || seen.contains(r.paneId)) continue;
        seen.insert(r.paneId);
        out.push_back(r);
    }
    return out;
}

void WindowManager::setDetachedPanes(std::vector<DetachedPaneState> records) {
    detachedPanes_ = std::move(records);
    emit detachedPanesChanged();
}

void WindowManager::loadDetachedPanes() {
    const auto data = defaults_.optData(QString::fromLatin1(kDefaultsKey));
    if (!data) return;
    std::vector<DetachedPaneState> stored;
    try {
        stored = decodeDetachedPanes(*data);
    } catch (const LayoutDecodeError&) {
        return; // an unreadable list starts empty, without a message
    }
    std::vector<DetachedPaneState> unique = uniqueDetachedPanes(stored);
    const std::size_t dropped = stored.size() - unique.size();
    detachedPanes_ = std::move(unique);
    if (dropped > 0) {
        save();
        WM_INFO(QStringLiteral("[WindowManager] Removed %1 duplicate detached pane record(s) while loading").arg(dropped));
    }
    WM_DEBUG(QStringLiteral("[WindowManager] Loaded %1 detached pane(s) from disk").arg(detachedPanes_.size()));
}

void WindowManager::save() {
    setDetachedPanes(uniqueDetachedPanes(detachedPanes_));
    QByteArray data;
    try {
        data = encodeDetachedPanes(detachedPanes_);
    } catch (const LayoutEncodeError&) {
        WM_ERROR(QStringLiteral("[WindowManager] Failed to encode detached panes"));
        return;
    }
    defaults_.setData(QString::fromLatin1(kDefaultsKey), data);
    WM_DEBUG(QStringLiteral("[WindowManager] Saved %1 detached pane(s) to disk").arg(detachedPanes_.size()));
}

RectCodable WindowManager::calculateInitialFrame(const PaneState& pane) const {
    const PlacementScreens screens = screens_ ? screens_() : PlacementScreens{};
    return calculateInitialDetachedFrame(pane.kind, screens, detachedPanes_.size());
}

std::optional<DetachedPaneState> WindowManager::detachPane(const QString& paneId, PaneManager& paneManager) {
    const std::optional<PaneState> pane = paneManager.pane(paneId);
    if (!pane) {
        WM_ERROR(QStringLiteral("[WindowManager] Cannot detach pane '%1' - not found").arg(paneId));
        return std::nullopt;
    }
    if (pane->id == kBoardPaneId) {
        WM_INFO(QStringLiteral("[WindowManager] Cannot detach board pane"));
        return std::nullopt;
    }
    WM_DEBUG(QStringLiteral("[WindowManager] Detaching pane: %1 (%2)").arg(paneId, pane->title));
    PaneState hidden = *pane;
    hidden.isVisible = false;
    paneManager.update(hidden);
    DetachedPaneState record;
    record.id = Uuid::random();
    record.paneId = paneId;
    record.windowTitle = pane->title;
    record.windowFrame = calculateInitialFrame(*pane);
    record.isVisible = true;
    removeDetachedRecords(paneId);
    detachedPanes_.push_back(record);
    currentSessionDetachedIds_.insert(record.id);
    save();
    WM_DEBUG(QStringLiteral("[WindowManager] Detached pane: %1, detachedId: %2").arg(paneId, idText(record.id)));
    return record;
}

void WindowManager::reattachPane(const Uuid& detachedId, PaneManager& paneManager) {
    auto it = std::find_if(detachedPanes_.begin(), detachedPanes_.end(),
                           [&](const DetachedPaneState& r) { return r.id == detachedId; });
    if (it == detachedPanes_.end()) {
        WM_ERROR(QStringLiteral("[WindowManager] Cannot reattach pane - detached state not found"));
        return;
    }
    const QString paneId = it->paneId;
    WM_DEBUG(QStringLiteral("[WindowManager] Reattaching pane: %1").arg(paneId));
    if (std::optional<PaneState> pane = paneManager.pane(paneId)) {
        pane->isVisible = true;
        paneManager.update(*pane);
    } else {
        WM_INFO(QStringLiteral("[WindowManager] Pane '%1' not found in PaneManager").arg(paneId));
    }
    std::erase_if(detachedPanes_, [&](const DetachedPaneState& r) { return r.id == detachedId; });
    currentSessionDetachedIds_.erase(detachedId);
    if (auto w = windowInstances_.find(detachedId); w != windowInstances_.end()) {
        QPointer<DetachedWindow> window = w->second;
        windowInstances_.erase(w);
        if (window) window->closeWindow();
    }
    removeWindowObservers(detachedId);
    save();
    WM_DEBUG(QStringLiteral("[WindowManager] Reattached pane: %1").arg(paneId));
}

void WindowManager::removeDetachedRecords(const QString& paneId) {
    std::vector<Uuid> ids;
    for (const DetachedPaneState& r : detachedPanes_)
        if (r.paneId == paneId) ids.push_back(r.id);
    std::erase_if(detachedPanes_, [&](const DetachedPaneState& r) { return r.paneId == paneId; });
    for (const Uuid& id : ids) {
        currentSessionDetachedIds_.erase(id);
        if (auto w = windowInstances_.find(id); w != windowInstances_.end()) {
            QPointer<DetachedWindow> window = w->second;
            windowInstances_.erase(w);
            if (window) window->closeWindow();
        }
        removeWindowObservers(id);
    }
}

void WindowManager::registerWindow(DetachedWindow* window, const Uuid& detachedId) {
    windowInstances_[detachedId] = window;
    currentSessionDetachedIds_.insert(detachedId);
    WM_DEBUG(QStringLiteral("[WindowManager] Registered window for detached pane: %1").arg(idText(detachedId)));
}

void WindowManager::configureDetachedWindow(DetachedWindow* window, const Uuid& detachedId) {
    if (!window) return;
    if (auto w = windowInstances_.find(detachedId); w != windowInstances_.end() && w->second == window) return;
    auto record = std::find_if(detachedPanes_.begin(), detachedPanes_.end(),
                               [&](const DetachedPaneState& r) { return r.id == detachedId; });
    if (record != detachedPanes_.end()) {
        // A frame left behind on a screen that is gone would open a window nobody can reach.
        const PlacementScreens screens = screens_ ? screens_() : PlacementScreens{};
        if (!isFrameOnAnyScreen(record->windowFrame, screens.allVisibleFrames)) {
            const RectCodable old = record->windowFrame.standardized();
            record->windowFrame = calculateInitialDetachedFrame(QSizeF(old.width, old.height), screens,
                                                                std::size_t(record - detachedPanes_.begin()));
            WM_INFO(QStringLiteral("[WindowManager] Detached window of %1 was off every screen; placed it on screen")
                        .arg(record->paneId));
            const RectCodable placed = record->windowFrame;
            save();
            window->setFrame(placed);
        } else {
            window->setFrame(record->windowFrame);
        }
    }
    registerWindow(window, detachedId);
    window->bringToFront();
    removeWindowObservers(detachedId);
    // Each move or resize stores the frame, in a turn of its own; nothing happens once the
    // manager is gone.
    auto follow = [this, window, detachedId] {
        const RectCodable frame = window->frame();
        QMetaObject::invokeMethod(this, [this, frame, detachedId] { updateWindowFrame(frame, detachedId); },
                                  Qt::QueuedConnection);
    };
    std::vector<QMetaObject::Connection>& tokens = windowObservers_[detachedId];
    tokens.push_back(connect(window, &DetachedWindow::moved, this, follow));
    tokens.push_back(connect(window, &DetachedWindow::resized, this, follow));
}

void WindowManager::unregisterWindow(const Uuid& detachedId) {
    windowInstances_.erase(detachedId);
    currentSessionDetachedIds_.erase(detachedId);
    removeWindowObservers(detachedId);
}

DetachedWindow* WindowManager::window(const Uuid& detachedId) const {
    auto it = windowInstances_.find(detachedId);
    return it == windowInstances_.end() ? nullptr : it->second.data();
}

bool WindowManager::isDetached(const QString& paneId) const {
    return std::any_of(detachedPanes_.begin(), detachedPanes_.end(),
                       [&](const DetachedPaneState& r) { return r.paneId == paneId; });
}

bool WindowManager::focusDetachedPane(const QString& paneId) {
    auto it = std::find_if(detachedPanes_.begin(), detachedPanes_.end(),
                           [&](const DetachedPaneState& r) { return r.paneId == paneId; });
    if (it == detachedPanes_.end()) return false;
    if (DetachedWindow* w = window(it->id)) {
        w->bringToFront();
        WM_DEBUG(QStringLiteral("[WindowManager] Focused detached pane: %1").arg(paneId));
        return true;
    }
    WM_DEBUG(QStringLiteral("[WindowManager] Detached pane has no live window to focus: %1").arg(paneId));
    return false;
}

void WindowManager::closeDetachedWindowsForTermination() {
    std::erase_if(windowInstances_, [](const auto& entry) { return entry.second.isNull(); });
    if (windowInstances_.empty()) return;
    const auto windows = windowInstances_;
    for (const auto& [id, window] : windows) {
        auto record = std::find_if(detachedPanes_.begin(), detachedPanes_.end(),
                                   [&](const DetachedPaneState& r) { return r.id == id; });
        if (record != detachedPanes_.end() && window) record->windowFrame = window->frame();
    }
    for (const auto& [id, window] : windows) {
        removeWindowObservers(id);
        windowInstances_.erase(id);
        currentSessionDetachedIds_.erase(id);
        if (window) window->closeWindow();
    }
    save();
    WM_DEBUG(QStringLiteral("[WindowManager] Closed %1 detached window(s) for app termination").arg(windows.size()));
}

std::vector<DetachedPaneState> WindowManager::layoutSnapshot() const {
    std::vector<DetachedPaneState> out;
    for (const DetachedPaneState& r : uniqueDetachedPanes(detachedPanes_)) {
        const bool live = window(r.id) != nullptr;
        if (live || currentSessionDetachedIds_.contains(r.id)) out.push_back(r);
    }
    return out;
}

std::vector<DetachedPaneState> WindowManager::restoreDetachedPanes(const std::vector<DetachedPaneState>& states,
                                                                   PaneManager& paneManager) {
    const auto windows = windowInstances_;
    windowInstances_.clear();
    removeAllWindowObservers();
    for (const auto& [id, window] : windows)
        if (window) window->closeWindow();
    std::vector<DetachedPaneState> taken;
    QSet<QString> seen;
    for (const DetachedPaneState& r : uniqueDetachedPanes(states)) {
        if (r.paneId == kBoardPaneId || seen.contains(r.paneId)) continue;
        std::optional<PaneState> pane = paneManager.pane(r.paneId);
        if (!pane) {
            WM_INFO(QStringLiteral("[WindowManager] Skipping detached pane restore for missing pane: %1").arg(r.paneId));
            continue;
        }
        seen.insert(r.paneId);
        pane->isVisible = false;
        paneManager.update(*pane);
        taken.push_back(r);
    }
    detachedPanes_ = taken;
    save();
    WM_DEBUG(QStringLiteral("[WindowManager] Restored %1 detached pane(s) from saved layout").arg(taken.size()));
    return taken;
}

void WindowManager::updateWindowFrame(const RectCodable& frame, const Uuid& detachedId) {
    auto it = std::find_if(detachedPanes_.begin(), detachedPanes_.end(),
                           [&](const DetachedPaneState& r) { return r.id == detachedId; });
    if (it == detachedPanes_.end()) return;
    // Window systems repeat configure events; an unchanged frame needs no write.
    if (it->windowFrame == frame) return;
    it->windowFrame = frame;
    save();
}

void WindowManager::removeWindowObservers(const Uuid& detachedId) {
    auto it = windowObservers_.find(detachedId);
    if (it == windowObservers_.end()) return;
    for (const QMetaObject::Connection& c : it->second) disconnect(c);
    windowObservers_.erase(it);
}

void WindowManager::removeAllWindowObservers() {
    for (auto& [id, tokens] : windowObservers_)
        for (const QMetaObject::Connection& c : tokens) disconnect(c);
    windowObservers_.clear();
}

} // namespace velmora
