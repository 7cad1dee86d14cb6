// Layouts saved under a name, recalled, deleted and reset.
#include "panes/PaneManager.h"

#include "panes/WindowManager.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QVariant>

namespace velmora {
namespace {

LayoutDate layoutDateNow() {
    return static_cast<double>(Clock::instance().now().toMSecsSinceEpoch()) / 1000.0 -
           static_cast<double>(kLayoutDateEpochOffset);
}

PaneState withCanonicalTitleNoTabs(PaneState p) {
    p.title = PaneManager::canonicalPaneTitle(p);
    p.tabGroupId.reset();
    p.tabIndexInGroup.reset();
    p.isActiveTab.reset();
    return p;
}

void fillFactoryDefault(SavedLayout& s) {
    s.name = QStringLiteral("Default");
    s.panes = PaneManager::defaultLayout();
    s.tabGroups.clear();
    s.detachedPanes = std::vector<DetachedPaneState>{};
    s.windowFrame.reset();
    s.leftColumnFrac = 0.35;
    s.centerColumnFrac.reset();
    s.rightColumnFrac.reset();
    s.tabsColumnFrac.reset();
    s.bottomRowFrac = 0.3;
    s.leftColumnBoardSplit = 0.72;
    s.paneHeightFractions.reset();
}

} // namespace

SavedLayout PaneManager::createDefaultSavedLayout() const {
    SavedLayout s;
    const QDateTime now = Clock::instance().now();
    s.id = QStringLiteral("default-layout-%1").arg(now.toSecsSinceEpoch());
    fillFactoryDefault(s);
    s.createdAt = s.modifiedAt = layoutDateNow();
    return s;
}

void PaneManager::saveSavedLayouts() {
    QByteArray data;
    try {
        data = encodeSavedLayouts(savedLayouts_);
    } catch (const LayoutEncodeError& e) {
        VLOG_ERROR(Log::Category::Service, QStringLiteral("Failed to save layouts: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (!setUnreadableFileAside(savedLayoutsFileUnreadable_, savedLayoutsFileURL_)) {
        VLOG_ERROR(Log::Category::Service, QStringLiteral("Failed to save layouts: the unreadable file was kept"));
        return;
    }
    QString error;
    if (!writeFileAtomically(savedLayoutsFileURL_, data, &error))
        VLOG_ERROR(Log::Category::Service, QStringLiteral("Failed to save layouts: %1").arg(error));
}

void PaneManager::saveCurrentLayoutWithName(const QString& name) {
    SavedLayout s;
    s.id = QString::fromStdString(Uuid::random().uuidString());
    s.name = name;
    s.panes = panes_;
    s.tabGroups = tabGroups_;
    s.detachedPanes = windowManager().layoutSnapshot();
    s.createdAt = s.modifiedAt = layoutDateNow();
    s.paneHeightFractions = paneHeightFractions_;
    std::vector<SavedLayout> layouts;
    for (const SavedLayout& existing : savedLayouts_)
        if (existing.name != name) layouts.push_back(existing);
    const auto detachedCount = s.detachedPanes->size();
    layouts.push_back(std::move(s));
    setSavedLayouts(std::move(layouts));
    saveSavedLayouts();
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("Saved layout: %1 (detached panes: %2)").arg(name).arg(detachedCount));
}

void PaneManager::loadLayoutByName(const QString& name) {
    auto it = std::find_if(savedLayouts_.begin(), savedLayouts_.end(), [&](const SavedLayout& s) { return s.name == name; });
    if (it == savedLayouts_.end()) {
        VLOG_ERROR(Log::Category::Service, QStringLiteral("Layout '%1' not found").arg(name));
        return;
    }
    const SavedLayout layout = *it;
    VLOG_DEBUG(Log::Category::Service,
               QStringLiteral("Loading layout: %1 (detached panes: %2)")
                   .arg(name, layout.detachedPanes ? QString::number(layout.detachedPanes->size()) : QStringLiteral("legacy")));
    Batch batch(*this);
    std::vector<PaneState> merged;
    for (const PaneState& p : defaultLayout()) merged.push_back(withCanonicalTitleNoTabs(p));
    for (const PaneState& saved : layout.panes) {
        PaneState p = withCanonicalTitleNoTabs(saved);
        auto slot = std::find_if(merged.begin(), merged.end(), [&](const PaneState& m) { return m.id == p.id; });
        if (slot != merged.end()) *slot = std::move(p);
        else merged.push_back(std::move(p));
    }
    panes_ = std::move(merged);
    tabGroups_ = layout.tabGroups;
    setLoadedLayoutDetachedPanes(layout.detachedPanes);
    paneHeightFractions_ = layout.paneHeightFractions;
    loadedLayoutName_ = name;
    setWasLoadedFromSavedLayout(true);
    migrateExistingLayout();
    cohereAllTabGroups();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceLoadLayout),
                                             QVariant::fromValue(layout));
    save();
}

void PaneManager::deleteLayout(const QString& name) {
    std::vector<SavedLayout> layouts;
    for (const SavedLayout& s : savedLayouts_)
        if (s.name != name) layouts.push_back(s);
    setSavedLayouts(std::move(layouts));
    saveSavedLayouts();
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("Deleted layout: %1").arg(name));
}

void PaneManager::resetDefaultSavedLayoutToFactory() {
    const LayoutDate now = layoutDateNow();
    std::vector<SavedLayout> layouts = savedLayouts_;
    auto it = std::find_if(layouts.begin(), layouts.end(), [](const SavedLayout& s) { return s.name == QLatin1String("Default"); });
    if (it != layouts.end()) {
        fillFactoryDefault(*it);
        it->modifiedAt = now;
    } else {
        layouts.insert(layouts.begin(), createDefaultSavedLayout());
    }
    setSavedLayouts(std::move(layouts));
    UserDefaults& defaults = defaults_ ? *defaults_ : UserDefaults::standard();
    defaults.setString(QStringLiteral("paneManager_autoLoadLayoutName"), QStringLiteral("Default"));
    saveSavedLayouts();
    loadLayoutByName(QStringLiteral("Default"));
}

void PaneManager::replaceWithoutRecalledLayout(std::vector<PaneState> panes) {
    panes_ = std::move(panes);
    tabGroups_.clear();
    paneHeightFractions_.reset();
    loadedLayoutName_.reset();
    setWasLoadedFromSavedLayout(false);
    setLoadedLayoutDetachedPanes(std::nullopt);
    save();
}

void PaneManager::resetLayout() {
    Batch batch(*this);
    replaceWithoutRecalledLayout(defaultLayout());
}

void PaneManager::resetToBoardOnlyLayout() {
    Batch batch(*this);
    replaceWithoutRecalledLayout(boardOnlyLayout());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceLoadLayout));
}

} // namespace velmora
