#pragma once
// The workspace layout model: the panes with their dock slots, order, fractions and tab groups,
// "layout.json" and the named layouts of "saved_layouts.json". Main thread only.

#include "chess/ChessTypes.h"
#include "panes/PaneModel.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace velmora {

class UserDefaults;
class WindowManager;

enum class PaneDimension { width, height };

// One position within a slot: a pane of its own or a tab group with its member ids.
struct SlotItem {
    enum class Kind { single, group };
    Kind kind = Kind::single;
    QString id;          // the pane's or the group's id
    QStringList members; // a group's paneIds

    bool isGroup() const { return kind == Kind::group; }
    friend bool operator==(const SlotItem&, const SlotItem&) = default;
};

// One item of a column or of the bottom row as the dock shows it.
struct PaneOrGroup {
    enum class Kind { single, group };
    Kind kind = Kind::single;
    PaneState pane;                // single
    TabGroup group;                // group
    std::vector<PaneState> members; // group, in tab order

    bool isGroup() const { return kind == Kind::group; }
    const QString& id() const { return isGroup() ? group.id : pane.id; }
};

// The column, row and board-split fractions that came with the recalled named layout.
struct LayoutColumnFractions {
    std::optional<double> left, center, right, tabs, bottom, boardSplit;
    friend bool operator==(const LayoutColumnFractions&, const LayoutColumnFractions&) = default;
};

struct PaneManagerOptions {
    QString baseFolder;                     // empty: the application-support folder
    UserDefaults* defaults = nullptr;       // null: UserDefaults::standard()
    WindowManager* windowManager = nullptr; // null: WindowManager::shared()
};

class PaneManager : public QObject {
    Q_OBJECT
public:
    using Options = PaneManagerOptions;

    // Reads "layout.json" (or takes the factory layout), migrates it, reads the named layouts and
    // recalls the start-up layout. Never fails: problems are logged and replaced by defaults.
    explicit PaneManager(const QString& appId = QStringLiteral("com.velmora.velmora"), Options options = {},
                         QObject* parent = nullptr);
    ~PaneManager() override;

    // Published state.
    const std::vector<PaneState>& panes() const { return panes_; }
    const std::vector<TabGroup>& tabGroups() const { return tabGroups_; }
    const std::vector<SavedLayout>& savedLayouts() const { return savedLayouts_; }
    bool wasLoadedFromSavedLayout() const { return wasLoadedFromSavedLayout_; }
    const std::optional<std::vector<DetachedPaneState>>& loadedLayoutDetachedPanes() const {
        return loadedLayoutDetachedPanes_;
    }
    const std::optional<QString>& activePaneId() const { return activePaneId_; }
    // Direct write (the tab container's tap); publishes only a real change.
    void setActivePaneId(const std::optional<QString>& id);

    // Plain fields.
    const std::optional<std::map<QString, double>>& paneHeightFractions() const { return paneHeightFractions_; }
    void setPaneHeightFractions(std::optional<std::map<QString, double>> fractions) {
        paneHeightFractions_ = std::move(fractions);
    }
    const std::optional<QString>& loadedLayoutName() const { return loadedLayoutName_; }
    const QString& fileURL() const { return fileURL_; }
    const QString& savedLayoutsFileURL() const { return savedLayoutsFileURL_; }

    // ---- files and migration
    // Writes the panes and tab groups to "layout.json" at once.
    void save();
    static QString canonicalPaneTitle(const PaneState& pane);
    // The 28-pane factory layout.
    static std::vector<PaneState> defaultLayout();
    static std::vector<PaneState> boardOnlyLayout();

    // ---- placement: queries
    std::optional<PaneState> pane(const QString& id) const;
    std::optional<PaneState> activeWorkspacePane() const;
    bool canDetachActiveWorkspacePane() const { return activeWorkspacePane().has_value(); }
    LayoutColumnFractions loadedLayoutColumnFractions() const;
    bool isPaneKindVisible(const QSet<QString>& kinds) const;
    bool isPaneEffectivelyVisible(const PaneState& pane) const;
    static const QSet<QString>& openingBookKinds();
    static const QSet<QString>& analysisKinds();

    // ---- placement: commands
    // True when the pane was placed (not refused, not missing).
    bool reorderPane(const QString& id, std::int64_t index, DockSlot slot);
    bool insertPaneAsTopColumn(const QString& id, DockSlot slot);
    void update(const PaneState& pane);
    void applyFractions(DockSlot slot, PaneDimension dimension, const std::map<QString, double>& values);
    void setTopColumnWidthFraction(double value, DockSlot slot);
    void autoSwitchOpeningBookTabIfNeeded(ChessColor side, bool enabled);

    // ---- placement: internal steps (used by the migration, the tab groups and the dock)
    std::vector<SlotItem> slotItems(DockSlot slot) const;
    void applyNormalized(const std::vector<SlotItem>& items, DockSlot slot);
    void normalizeFractions(DockSlot slot);
    bool compactEmptyTopColumns();
    // The visible or all items of a slot as the dock columns show them.
    std::vector<PaneOrGroup> panesOrGroups(DockSlot slot, bool visible) const;

    // ---- named layouts
    void saveCurrentLayoutWithName(const QString& name);
    void loadLayoutByName(const QString& name);
    void deleteLayout(const QString& name);
    void resetDefaultSavedLayoutToFactory();
    void resetLayout();
    void resetToBoardOnlyLayout();
    SavedLayout createDefaultSavedLayout() const;

    // ---- tab groups
    std::vector<PaneState> panesInGroup(const QString& groupId) const;
    std::optional<TabGroup> tabGroup(const QString& groupId) const;
    void markPaneActive(const QString& paneId);
    std::optional<TabGroup> createTabGroup(const QStringList& paneIds, DockSlot slot, std::int64_t index);
    void addPaneToTabGroup(const QString& paneId, const QString& groupId, std::optional<std::int64_t> index = {});
    void removePaneFromTabGroup(const QString& paneId, const QString& groupId);
    void dissolveTabGroup(const QString& groupId);
    void setActiveTab(const QString& paneId, const QString& groupId);
    bool cycleToNextTab();
    bool cycleToPreviousTab();
    bool cohereTabGroup(const QString& groupId);

signals:
    void panesChanged();
    void tabGroupsChanged();
    void savedLayoutsChanged();
    void wasLoadedFromSavedLayoutChanged();
    void loadedLayoutDetachedPanesChanged();
    void activePaneIdChanged();

private:
    // Collects the changes of one public operation and publishes them once at its end.
    class Batch {
    public:
        explicit Batch(PaneManager& m);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PaneManager& m_;
    };

    void load();
    void loadSavedLayouts();
    void saveSavedLayouts();
    void migrateExistingLayout();
    bool cohereAllTabGroups();
    bool normalizeAllSlots();
    static void repairVersion1(std::vector<PaneState>& panes, bool& changed);
    static void copyIfNeeded(const QString& displayName, const QString& source, const QString& destination);
    bool setUnreadableFileAside(bool& flag, const QString& path);
    void setSavedLayouts(std::vector<SavedLayout> layouts);
    // Makes the panes current with no tab groups, forgets the recalled layout and saves.
    void replaceWithoutRecalledLayout(std::vector<PaneState> panes);
    void setWasLoadedFromSavedLayout(bool value);
    void setLoadedLayoutDetachedPanes(std::optional<std::vector<DetachedPaneState>> value);
    void schedulePanesSave();
    void scheduleTabGroupsSave();
    bool cycleTab(int step);
    WindowManager& windowManager() const;

    PaneState* findPane(const QString& id);
    const PaneState* findPane(const QString& id) const;
    TabGroup* findGroup(const QString& id);
    const TabGroup* findGroup(const QString& id) const;
    bool isItemVisible(const SlotItem& item) const;
    void setFraction(double value, const QString& paneId, PaneDimension dimension);

    std::vector<PaneState> panes_;
    std::vector<TabGroup> tabGroups_;
    std::vector<SavedLayout> savedLayouts_;
    bool wasLoadedFromSavedLayout_ = false;
    std::optional<std::vector<DetachedPaneState>> loadedLayoutDetachedPanes_;
    std::optional<QString> activePaneId_;
    std::optional<std::map<QString, double>> paneHeightFractions_;
    std::optional<QString> loadedLayoutName_;
    QString fileURL_;
    QString savedLayoutsFileURL_;

    UserDefaults* defaults_ = nullptr;
    WindowManager* windowManager_ = nullptr;
    // A file that failed to read is set aside before its first overwrite.
    bool layoutFileUnreadable_ = false;
    bool savedLayoutsFileUnreadable_ = false;

    int batchDepth_ = 0;
    std::vector<PaneState> panesBefore_;
    std::vector<TabGroup> tabGroupsBefore_;
    std::uint64_t panesSaveTimer_ = 0;
    std::uint64_t tabGroupsSaveTimer_ = 0;
    bool subscribed_ = false;
};

} // namespace velmora
